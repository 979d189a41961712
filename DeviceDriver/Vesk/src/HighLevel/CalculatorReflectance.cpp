/*
 * Computes reflectances in two phases that share one fitted white line per band.
 * SetWhiteReferenceSpectras must succeed before GetSpectras; it passes the white records through
 * Signal and fits each band over temperature with LinearRegression. GetSpectras passes its own
 * records through the same Signal, so both sides of the later division have had identical
 * processing, and divides by what GetWhiteReferenceAt predicts. The matrices and the tile's
 * reflectance are fixed at construction, while the raw-value option is looked up on each call.
 */
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorReflectance.h"

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorError.h"
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorKeys.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Varlum::HvSpectrum;

namespace {

const char* const kLogCategory = "Vesk.HighLevel.CalculatorReflectance";

// Tells the log that a measurement gave reflectances that are not numbers. They are returned as
// computed; the log must not turn them into a failure.
void LogNotFinite(std::size_t xRecords, std::size_t xTotal, std::size_t xFirstRecord, std::size_t xFirstBand)
{
    try {
        Utilities::InterfaceLogger logger(kLogCategory);
        // Record and band numbers in this text count from 0.
        logger.Log(LowLevel::MessageText("Reflectance not finite in %1% of %2% records, first in record %3% "
                                         "band %4%: no white signal there?",
            xRecords, xTotal, xFirstRecord, xFirstBand));
    } catch (...) {
    }
}

} // namespace

// ReadMatrix lets only the full shape through, which MapToBands and CorrectStrayLight rely on when
// they walk the storage by pointer. If a read throws here, the finished base is destroyed again
// and gives up its hold on the node.
CalculatorReflectance::CalculatorReflectance(Properties* xParent)
    : Calculator(xParent)
    , mReflectanceMatrix(ReadMatrix<CalibrationMatrix>(*xParent, CalculatorKeys::ReflectanceMatrix))
    , mStraylightMatrix(ReadMatrix<StraylightMatrix>(*xParent, CalculatorKeys::StrayLightMatrix))
{
    const std::vector<double> reference
        = ReadValues(*xParent, CalculatorKeys::ReflectanceReference, kSpectralBandCount);
    // ReadValues returns exactly 36 values, dropping any surplus, so the copy cannot run past the
    // vector.
    std::copy(reference.begin(), reference.end(), mReflectanceReference.begin());
    // GetWhiteReferenceAt can be called before a calibration and does not test for one; only
    // mHasWhiteReference tells whether these members hold a fitted line.
    mWhiteSlopes.clear();
    mWhiteOffsets.clear();
}

void CalculatorReflectance::CheckSamples(const RawSamples_ptr& xDark, const RawSamples_ptr& xBright,
    const Ostrel::Utilities::Exceptions::SourcePointType& xCaller)
{
    // Null goes before empty because empty() dereferences the pointer. Once this returns, both
    // sets hold at least one record, so the callers can take a mean and a minimum without further
    // tests.
    if (!xDark)
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: null pointer", xCaller.Text());
    if (xDark->empty())
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: empty vector", xCaller.Text());
    if (!xBright)
        throw VeskException(
            CalculatorError::NoBrightSamples, "No bright samples: null pointer", xCaller.Text());
    if (xBright->empty())
        throw VeskException(
            CalculatorError::NoBrightSamples, "No bright samples: empty vector", xCaller.Text());
}

SpectrumVector CalculatorReflectance::Signal(
    const RawSampleDataType& xRecord, const RawVector& xMeanDark) const
{
    const RawVector raw = ToRawVector(xRecord);
    // Holds the record with the mean dark already taken off, not a dark signal. Values below 0 are
    // passed on unclamped.
    RawVector dark;
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        dark(k) = raw(k) - xMeanDark(k);
    return CorrectStrayLight(MapToBands(LinearizeVector(dark), mReflectanceMatrix), mStraylightMatrix);
}

void CalculatorReflectance::SetWhiteReferenceSpectras(
    const RawSamples_ptr& xDark, const RawSamples_ptr& xBright)
{
    CheckSamples(xDark, xBright, HerePoint());
    const RawVector meanDark = GetMeanSample(xDark);

    const std::size_t count = xBright->size();
    // The signals of all records are kept because the fit below runs per band across the records.
    // Entry i here and in temperatures belongs to the same record.
    std::vector<SpectrumVector> signals;
    signals.reserve(count);
    std::vector<unsigned short> temperatures;
    temperatures.reserve(count);
    for (const RawSampleDataType& record : *xBright) {
        signals.push_back(Signal(record, meanDark));
        temperatures.push_back(record.GetWord(RawSampleDataType::kTemperatureWord));
    }
    const auto [coldest, warmest] = std::minmax_element(temperatures.begin(), temperatures.end());
    // LinearRegression would accept equal temperatures and return a flat line, so without this
    // test a calibration of several records could lose its temperature dependence unnoticed. A
    // single record is let through to that flat line.
    if (count >= 2 && *coldest == *warmest)
        throw VeskException(
            CalculatorError::WhiteReference, "Same temperature in all bright samples", Here());

    // Fitted apart from the stored reference, so that nothing changes unless every band succeeds.
    SpectrumVector slopes;
    SpectrumVector offsets;
    // One buffer, overwritten for each band.
    std::vector<double> band(count);
    for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
        for (std::size_t i = 0; i < count; ++i)
            band[i] = signals[i](j);
        std::tie(slopes(j), offsets(j)) = LinearRegression(temperatures, band);
    }
    mWhiteSlopes = slopes;
    mWhiteOffsets = offsets;
    mHasWhiteReference = true;

    if (IsPublishingRawValues()) {
        Properties& node = *GetProperties();
        node.AddProperty<SpectrumVector>(CalculatorKeys::WhiteCalibrationSlopes, mWhiteSlopes, false);
        node.AddProperty<SpectrumVector>(CalculatorKeys::WhiteCalibrationOffsets, mWhiteOffsets, false);
        node.AddProperty<RawSamples_ptr>(CalculatorKeys::DarkRawSamples, xDark, false);
        node.AddProperty<RawSamples_ptr>(CalculatorKeys::BrightRawSamples, xBright, false);
    }
}

std::vector<HvSpectrum> CalculatorReflectance::GetSpectras(
    const RawSamples_ptr& xDark, const RawSamples_ptr& xBright)
{
    CheckSamples(xDark, xBright, HerePoint());
    // Tested after the records, so missing input is reported first even when there is no
    // calibration.
    if (!mHasWhiteReference)
        throw VeskException(CalculatorError::WhiteReference, "No white reference: not calibrated", Here());
    const RawVector meanDark = GetMeanSample(xDark);

    if (IsPublishingRawValues()) {
        Properties& node = *GetProperties();
        node.AddProperty<RawSamples_ptr>(CalculatorKeys::DarkRawSamples, xDark, false);
        node.AddProperty<RawSamples_ptr>(CalculatorKeys::BrightRawSamples, xBright, false);
    }

    std::vector<HvSpectrum> spectra;
    spectra.reserve(xBright->size());
    std::size_t notFinite = 0;
    std::size_t firstRecord = 0;
    std::size_t firstBand = 0;
    for (const RawSampleDataType& record : *xBright) {
        // Predicted per record, not per measurement, so a temperature change between records is
        // followed.
        const SpectrumVector white = GetWhiteReferenceAt(record.GetWord(RawSampleDataType::kTemperatureWord));
        const SpectrumVector signal = Signal(record, meanDark);
        SpectrumVector reflectance;
        bool finite = true;
        for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
            // Example: a signal of 40 over a white signal of 80, with a tile reflectance of 0.9,
            // gives 0.45.
            reflectance(j) = signal(j) / white(j) * mReflectanceReference(j);
            finite = finite && std::isfinite(reflectance(j));
        }
        // The counter rises only for records with a non-finite band, and the body runs only for
        // the first of them. The record is not yet appended, so spectra.size() is its index.
        if (!finite && notFinite++ == 0) {
            firstRecord = spectra.size();
            // Needs no upper bound: finite is false, so at least one band stops the loop.
            for (firstBand = 0; std::isfinite(reflectance(firstBand)); ++firstBand) { }
        }
        spectra.push_back(ToSpectrum(reflectance));
    }
    if (notFinite != 0)
        LogNotFinite(notFinite, spectra.size(), firstRecord, firstBand);
    return spectra;
}

std::pair<double, double> CalculatorReflectance::LinearRegression(
    const std::vector<unsigned short>& xX, const std::vector<double>& xY) const
{
    if (xX.size() != xY.size())
        throw VeskException(CalculatorError::ArgumentCount, "Number of arguments must be equal", Here());
    // Keeps n above 0 for the divisions and the iterators below dereferenceable.
    if (xX.empty())
        throw VeskException(CalculatorError::ArgumentCount, "Number of arguments must be above 0", Here());

    const double n = static_cast<double>(xX.size());
    double sumX = 0.0;
    double sumY = 0.0;
    double sumXY = 0.0;
    double sumXX = 0.0;
    for (std::size_t i = 0; i < xX.size(); ++i) {
        const double x = static_cast<double>(xX[i]);
        sumX += x;
        sumY += xY[i];
        sumXY += x * xY[i];
        // Formed in 32 bits: 65535 squared still fits, exactly.
        sumXX += static_cast<double>(static_cast<uint32_t>(xX[i]) * static_cast<uint32_t>(xX[i]));
    }
    const double meanX = sumX / n;
    const double meanY = sumY / n;

    // Without spread in x the line is undetermined; a flat line through the mean keeps the white
    // reference of a single record (or of one temperature) finite.
    const auto [lowest, highest] = std::minmax_element(xX.begin(), xX.end());
    if (*lowest == *highest)
        return {0.0, meanY};

    // Example: the points (1, 3), (2, 5), (3, 7) give sumXY 34, sumXX 14 and means 2 and 5, so the
    // slope is (34 - 30) / (14 - 12) = 2 and the offset 5 - 2 * 2 = 1. The divisor is 0 in exact
    // arithmetic only when all x are equal, which has returned above.
    const double slope = (sumXY - meanY * (n * meanX)) / (sumXX - (n * meanX) * meanX);
    return {slope, meanY - meanX * slope};
}

SpectrumVector CalculatorReflectance::GetWhiteReferenceAt(unsigned short xTemperature) const
{
    const double temperature = static_cast<double>(xTemperature);
    SpectrumVector white;
    // Temperatures outside the calibrated range are extrapolated, not clamped. Example: the slope
    // 0.5 and the offset 100 give 1600 at the temperature word 3000.
    for (std::size_t j = 0; j < kSpectralBandCount; ++j)
        white(j) = temperature * mWhiteSlopes(j) + mWhiteOffsets(j);
    return white;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
