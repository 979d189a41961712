#include "DeviceDriver/Vesk/src/HighLevel/Calculator.h"

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorError.h"
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorKeys.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <algorithm>
#include <cstddef>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Varlum::HvSpectrum;

Calculator::Calculator(Properties* xParent)
    : mProperties(std::make_shared<Properties>(xParent, CalculatorKeys::Node))
{
    // Through the parent, not the new node: the coefficients belong to the instrument's group.
    const std::vector<double> coefficients
        = ReadValues(*xParent, CalculatorKeys::LinearizationLowGain, kCoefficientCount);
    std::copy(coefficients.begin(), coefficients.end(), mCoefficients.begin());
}

RawVector Calculator::LinearizeVector(const RawVector& xPixels) const
{
    RawVector result;
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        result(k) = Linearize(xPixels(k));
    return result;
}

RawVector Calculator::ToRawVector(const RawSampleDataType& xRecord) const
{
    RawVector result;
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        result(k) = static_cast<double>(xRecord.GetWord(RawSampleDataType::kFirstPixelWord + k));
    return result;
}

RawVector Calculator::GetMeanSample(const RawSamples_ptr& xSamples) const
{
    if (!xSamples)
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: null pointer", Here());
    if (xSamples->empty())
        throw VeskException(CalculatorError::NoDarkSamples, "No dark samples: empty vector", Here());
    // Record by record keeps each pixel's sum in record order and reads the records only once.
    std::array<double, kSensorPixelCount> sums {};
    for (const RawSampleDataType& record : *xSamples)
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            sums[k] += static_cast<double>(record.GetWord(RawSampleDataType::kFirstPixelWord + k));
    const double count = static_cast<double>(xSamples->size());
    RawVector mean;
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        mean(k) = sums[k] / count;
    return mean;
}

HvSpectrum Calculator::ToSpectrum(const SpectrumVector& xBands) const
{
    // Filled in place: a spectrum of default conditions, as from its 36 values, without a list on the
    // heap for each record.
    HvSpectrum spectrum;
    for (std::size_t j = 0; j < kSpectralBandCount; ++j)
        spectrum[static_cast<int>(j)] = static_cast<float>(xBands(j));
    return spectrum;
}

SpectrumVector Calculator::MapToBands(const RawVector& xPixels, const CalibrationMatrix& xMatrix)
{
    // Pixel by pixel over the rows keeps every band's sum in the order of k and walks the
    // row-major matrix once, in storage order.
    // The matrix has its full shape (ReadMatrix sees to that), so its rows lie kSpectralBandCount
    // apart in storage.
    const double* row = &xMatrix.data()[0];
    std::array<double, kSpectralBandCount> sums {};
    for (std::size_t k = 0; k < kSensorPixelCount; ++k, row += kSpectralBandCount) {
        const double pixel = xPixels(k);
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            sums[j] += pixel * row[j];
    }
    SpectrumVector result;
    std::copy(sums.begin(), sums.end(), result.begin());
    return result;
}

SpectrumVector Calculator::CorrectStrayLight(const SpectrumVector& xBands, const StraylightMatrix& xMatrix)
{
    const double* row = &xMatrix.data()[0];
    std::array<double, kSpectralBandCount> sums {};
    for (std::size_t i = 0; i < kSpectralBandCount; ++i, row += kSpectralBandCount) {
        const double band = xBands(i);
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            sums[j] += band * row[j];
    }
    SpectrumVector result;
    std::copy(sums.begin(), sums.end(), result.begin());
    return result;
}

bool Calculator::IsPublishingRawValues() const
{
    return mProperties->HasProperty(CalculatorKeys::GetRawValuesAsProperties)
        && mProperties->GetValue<std::string>(CalculatorKeys::GetRawValuesAsProperties)
        == CalculatorKeys::Yes;
}

std::vector<double> Calculator::ReadValues(
    const Properties& xSource, const std::string& xKey, std::size_t xCount)
{
    const auto values = xSource.GetValue<std::vector<float>>(xKey);
    if (values.size() < xCount)
        ThrowTooFewValues(xKey, values.size(), xCount);
    return std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(xCount));
}

void Calculator::ThrowTooFewValues(const std::string& xKey, std::size_t xHave, std::size_t xNeed)
{
    throw VeskException(CalculatorError::ArgumentCount,
        LowLevel::MessageText("Calibration value \"%1%\" holds %2% values, %3% needed", xKey, xHave, xNeed),
        Here());
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
