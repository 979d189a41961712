/*
 * Computes light spectra from state that two setters leave behind: a fitted dark line per pixel,
 * and the bright records with their integration time and dark-pixel level. Both setters must have
 * succeeded once, in either order, before GetSpectras can combine their results. The dark line is
 * evaluated only when spectra are requested, so one dark calibration serves bright records of
 * differing integration times. Each setter finishes its checks before it assigns a member, so
 * rejected input leaves the earlier state usable.
 */
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorNonReflectance.h"

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorError.h"
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorKeys.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <algorithm>
#include <cstddef>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Varlum::HvSpectrum;

namespace {

// Spectra are given per second of integration; integration times are in milliseconds.
constexpr double kMillisecondsPerSecond = 1000.0;

} // namespace

// The base is built first: if its coefficient read throws, mOwnNode is never created.
CalculatorNonReflectance::CalculatorNonReflectance(Properties* xParent)
    : Calculator(xParent)
    , mOwnNode(xParent, CalculatorKeys::NonReflectanceNode)
{
}

void CalculatorNonReflectance::SetActive(bool xActive)
{
    // Only mOwnNode is switched; GetSpectras starts its lookups from the base's node.
    Properties::SetEnabled(&mOwnNode, xActive);
}

void CalculatorNonReflectance::SetDarkSamples(const RawSamples_ptr& xDark1, double xTime1,
    const RawSamples_ptr& xDark2, double xTime2, double xDarkPixelLevel)
{
    // GetMeanSample would reject the same input, but testing here lets the message say which of
    // the two record sets is at fault.
    if (!xDark1)
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: null pointer 1", Here());
    if (xDark1->empty())
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: empty vector 1", Here());
    if (!xDark2)
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: null pointer 2", Here());
    if (xDark2->empty())
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: empty vector 2", Here());
    // Written as "not above" so that a time that is not a number fails too.
    if (!(xTime1 > 0.0))
        throw VeskException(CalculatorError::IntegrationTime, "Integration time 1 must be > 0", Here());
    if (!(xTime2 > 0.0))
        throw VeskException(CalculatorError::IntegrationTime, "Integration time 2 must be > 0", Here());
    const bool equalTimes = xTime1 == xTime2;
    // The option is looked up only when the times are equal, so a calibration with two different
    // times does not depend on it.
    if (equalTimes
        && GetProperties()->GetValue<std::string>(CalculatorKeys::CalibrateAmbientOnRobot)
            != CalculatorKeys::Yes)
        throw VeskException(
            CalculatorError::IntegrationTime, "Integration time 1 and 2 must not be equal", Here());

    const RawVector mean1 = GetMeanSample(xDark1);
    const RawVector mean2 = GetMeanSample(xDark2);
    std::vector<double> offsets;
    std::vector<double> slopes;
    offsets.reserve(kSensorPixelCount);
    slopes.reserve(kSensorPixelCount);
    for (std::size_t k = 0; k < kSensorPixelCount; ++k) {
        // Stays 0 for equal times, which avoids a division by zero; the offset then becomes mean2
        // and mean1 has no influence.
        double slope = 0.0;
        if (!equalTimes)
            slope = (mean2(k) - mean1(k)) / (xTime2 - xTime1);
        // Example: means of 110 at 10 ms and 130 at 20 ms give the slope 2 and the offset 130 - 20
        // * 2 = 90, so a bright time of 15 ms predicts 120.
        offsets.push_back(mean2(k) - xTime2 * slope);
        slopes.push_back(slope);
    }
    mDarkOffsets = std::move(offsets);
    mDarkSlopes = std::move(slopes);
    mDarkPixelLevelDark = xDarkPixelLevel;
}

void CalculatorNonReflectance::SetBrightSamples(RawSamples_ptr xRecords, double xTime, double xDarkPixelLevel)
{
    if (!xRecords)
        throw VeskException(CalculatorError::NoBrightSamples, "No bright samples: null pointer", Here());
    if (xRecords->empty())
        throw VeskException(CalculatorError::NoBrightSamples, "No bright samples: empty vector", Here());
    if (!(xTime > 0.0))
        throw VeskException(CalculatorError::IntegrationTime, "Integration time must be > 0", Here());
    // The records are read only when GetSpectras runs, and again on each further call.
    mBrightSamples = std::move(xRecords);
    mBrightIntegrationTime = xTime;
    mDarkPixelLevelBright = xDarkPixelLevel;
}

RawVector CalculatorNonReflectance::GetDarkModel() const
{
    // The slopes are empty until SetDarkSamples first succeeds and hold one entry per pixel
    // afterwards, so their size serves as the calibrated flag. The offsets are replaced together
    // with them.
    if (mDarkSlopes.size() != kSensorPixelCount)
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: empty vector", Here());
    RawVector model;
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        model(k) = mBrightIntegrationTime * mDarkSlopes[k] + mDarkOffsets[k];
    return model;
}

std::vector<HvSpectrum> CalculatorNonReflectance::GetSpectras(const std::string& xReferenceKey)
{
    if (!mBrightSamples)
        throw VeskException(CalculatorError::NoBrightSamples, "No bright samples: null pointer", Here());
    const Properties& node = *GetProperties();
    const auto emission = ReadMatrix<CalibrationMatrix>(node, CalculatorKeys::EmissionMatrix);
    const auto straylight = ReadMatrix<StraylightMatrix>(node, CalculatorKeys::StrayLightMatrix);
    const std::vector<double> values = ReadValues(node, xReferenceKey, kSpectralBandCount);
    SpectrumVector reference;
    std::copy(values.begin(), values.end(), reference.begin());
    // One integration time covers all bright records, so the model is needed once. Computed ahead
    // of the publishing block, a missing dark calibration throws with nothing published.
    const RawVector dark = GetDarkModel();

    if (IsPublishingRawValues()) {
        Properties& target = *GetProperties();
        target.AddProperty<RawVector>(CalculatorKeys::DarkRawSamples, dark, false);
        target.AddProperty<RawSamples_ptr>(CalculatorKeys::BrightRawSamples, mBrightSamples, false);
        target.AddProperty<double>(CalculatorKeys::DarkPixelValueDark, mDarkPixelLevelDark, false);
        target.AddProperty<double>(CalculatorKeys::DarkPixelValueBright, mDarkPixelLevelBright, false);
    }

    // One shift for all pixels: a dark-pixel level of 100 at calibration and 103 now gives 3, so a
    // raw value of 500 over a modelled dark of 120 leaves 377. This must come off before
    // linearising, because the polynomial is not linear in its input.
    const double drift = mDarkPixelLevelBright - mDarkPixelLevelDark;
    std::vector<HvSpectrum> spectra;
    spectra.reserve(mBrightSamples->size());
    for (const RawSampleDataType& record : *mBrightSamples) {
        const RawVector raw = ToRawVector(record);
        RawVector pixels;
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            pixels(k) = (raw(k) - dark(k)) - drift;
        const SpectrumVector bands
            = CorrectStrayLight(MapToBands(LinearizeVector(pixels), emission), straylight);
        SpectrumVector light;
        // Example: a band times reference of 2 at 50 ms becomes 1000 * (2 / 50) = 40. The divisor
        // is above 0, since SetBrightSamples stores the time together with the records and refuses
        // any other.
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            light(j) = kMillisecondsPerSecond * ((bands(j) * reference(j)) / mBrightIntegrationTime);
        spectra.push_back(ToSpectrum(light));
    }
    return spectra;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
