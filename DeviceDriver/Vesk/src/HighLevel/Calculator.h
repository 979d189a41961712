// The common base of the two calculators that turn raw sensor records into 36-band spectra: the
// sensor's linearisation polynomial, the calculator's property node "Calculator", and the per-pixel
// steps both share (pixel words as doubles, the mean record, linearisation, the band products, the
// conversion to a spectrum).
//
// Always the first base of a derived calculator, which is held and destroyed as its own type; it
// has no virtual operations. Not synchronised: a calculator is used by the one thread that runs its
// handler's calibration or measurement.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "Varlum/HvSpectrum.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class Calculator {
public:
    using Properties = Utilities::Configuration::Properties;

    /// Number of linearisation coefficients used, c0 to c3.
    static constexpr std::size_t kCoefficientCount = 4;

    /// Creates the node "Calculator" as a child of xParent (which must not be null), then reads
    /// "LinearizationLowGain" through xParent once; later changes of it do not reach this object.
    /// The property store's errors pass through (0x10003 for a parent in no group, 0x10002 when the
    /// coefficients are nowhere); fewer than four coefficients throw 0x2003.
    explicit Calculator(Properties* xParent);

    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    /// The node through which the calculator reads its calibration values and options and publishes
    /// its raw values.
    std::shared_ptr<Properties> GetProperties() const { return mProperties; }

    /// c0 x^3 + c1 x^2 + c2 x + c3 by Horner's scheme, in double precision. No guard: extreme
    /// coefficients give infinite or undefined values.
    double Linearize(double xValue) const
    {
        double value = mCoefficients[0] * xValue;
        value = (value + mCoefficients[1]) * xValue;
        value = (value + mCoefficients[2]) * xValue;
        return mCoefficients[3] + value;
    }

    /// Linearize applied to each of the 128 pixels.
    RawVector LinearizeVector(const RawVector& xPixels) const;

    /// The 128 pixel words (words 6 to 133) of xRecord as doubles.
    RawVector ToRawVector(const RawSampleDataType& xRecord) const;

    /// Per pixel, the mean of the pixel words of all records, summed in record order. Throws 0x2001
    /// "No dark samples: null pointer" or "No dark samples: empty vector", whatever the records are.
    RawVector GetMeanSample(const RawSamples_ptr& xSamples) const;

    /// The 36 band values narrowed to float, as a spectrum with default measure conditions.
    Varlum::HvSpectrum ToSpectrum(const SpectrumVector& xBands) const;

protected:
    /// The row vector xPixels times xMatrix: band j is the sum over pixels k, from 0.0 in the order
    /// of k, of xPixels[k] * xMatrix(k, j).
    static SpectrumVector MapToBands(const RawVector& xPixels, const CalibrationMatrix& xMatrix);
    /// The row vector xBands times xMatrix, summed in the order of the rows.
    static SpectrumVector CorrectStrayLight(const SpectrumVector& xBands, const StraylightMatrix& xMatrix);

    /// Whether the node finds "GetRawValuesAsProperties" and its text is exactly "yes".
    bool IsPublishingRawValues() const;

    /// The first xCount values of the float list xKey, found through xSource, widened to double.
    /// Fewer values throw 0x2003; the property store's errors pass through.
    static std::vector<double> ReadValues(
        const Properties& xSource, const std::string& xKey, std::size_t xCount);
    /// Matrix xKey found through xSource. One of another shape than Matrix's bounds throws 0x2003;
    /// the property store's errors pass through.
    template <typename Matrix> static Matrix ReadMatrix(const Properties& xSource, const std::string& xKey);

private:
    static void ThrowTooFewValues(const std::string& xKey, std::size_t xHave, std::size_t xNeed);

    // The node first: a failing coefficient read must release it again.
    std::shared_ptr<Properties> mProperties;
    // "LinearizationLowGain", widened once.
    std::array<double, kCoefficientCount> mCoefficients {};
};

template <typename Matrix> Matrix Calculator::ReadMatrix(const Properties& xSource, const std::string& xKey)
{
    Matrix matrix = xSource.GetValue<Matrix>(xKey);
    constexpr std::size_t rows = Matrix::max_size1;
    constexpr std::size_t columns = Matrix::max_size2;
    if (matrix.size1() != rows || matrix.size2() != columns)
        ThrowTooFewValues(xKey, matrix.size1() * matrix.size2(), rows * columns);
    return matrix;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
