// A forward model of the instrument's optics and sensor, written apart from the calculators so that
// they can be checked against the truth: light per band leaks into the other bands (stray light),
// falls on three pixels per band with uneven gains, passes the sensor's non-linearity, gains the
// dark signal and is rounded to 16-bit counts. The calibration values that such an instrument would
// carry (linearisation, pixel-to-band matrix, stray-light correction) are derived here in closed
// form from the model, not from the calculators.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

using BandArray = std::array<double, kSpectralBandCount>;
using PixelArray = std::array<double, kSensorPixelCount>;

class SensorModel {
public:
    /// Pixels lit by each band; pixels outside 2 to 109 see no light.
    static constexpr std::size_t kPixelsPerBand = 3;
    static constexpr std::size_t kFirstLitPixel = 2;
    /// Fraction of all light that stray light spreads over the bands, weighted by kStrayWeight.
    static constexpr double kStrayFraction = 0.002;

    SensorModel()
    {
        for (std::size_t k = 0; k < kSensorPixelCount; ++k) {
            mGain[k] = 0.8 + 0.04 * static_cast<double>((k * 37) % 11);
            mDark[k] = 400.0 + static_cast<double>((k * 13) % 17);
        }
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            mStrayWeight[j] = 1.0 + static_cast<double>(j) / 35.0;
    }

    /// The sensor's linearisation as the instrument stores it: c0 x^3 + c1 x^2 + c2 x + c3 turns
    /// dark-corrected counts x into a signal proportional to the light.
    std::vector<float> Coefficients() const
    {
        return {mCoefficients[0], mCoefficients[1], mCoefficients[2], mCoefficients[3]};
    }

    /// Pixel k of band j weighted by the inverse of its gain, shared by the band's pixels, so that
    /// the linear pixel signals times this matrix give back each band's light.
    CalibrationMatrix PixelToBandMatrix() const
    {
        CalibrationMatrix matrix(kSensorPixelCount, kSpectralBandCount);
        matrix.clear();
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            for (std::size_t p = 0; p < kPixelsPerBand; ++p) {
                const std::size_t k = PixelOf(j, p);
                matrix(k, j) = 1.0 / (static_cast<double>(kPixelsPerBand) * mGain[k]);
            }
        return matrix;
    }

    /// The inverse of the stray-light leakage I + f 1 w^T, by the Sherman-Morrison formula.
    StraylightMatrix StrayLightCorrection() const
    {
        double weightSum = 0.0;
        for (double weight : mStrayWeight)
            weightSum += weight;
        const double scale = kStrayFraction / (1.0 + kStrayFraction * weightSum);
        StraylightMatrix matrix(kSpectralBandCount, kSpectralBandCount);
        for (std::size_t i = 0; i < kSpectralBandCount; ++i)
            for (std::size_t j = 0; j < kSpectralBandCount; ++j)
                matrix(i, j) = (i == j ? 1.0 : 0.0) - scale * mStrayWeight[j];
        return matrix;
    }

    /// The dark level of pixel k, in counts.
    double Dark(std::size_t xPixel) const { return mDark[xPixel]; }

    /// A record of the band light xLight (in linear counts), on top of the per-pixel dark counts
    /// xDark, at temperature word xTemperature.
    RawSampleDataType Record(const BandArray& xLight, const PixelArray& xDark, uint16_t xTemperature) const
    {
        double total = 0.0;
        for (double light : xLight)
            total += light;
        PixelArray linear {};
        for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
            const double withStray = xLight[j] + kStrayFraction * mStrayWeight[j] * total;
            for (std::size_t p = 0; p < kPixelsPerBand; ++p) {
                const std::size_t k = PixelOf(j, p);
                linear[k] = mGain[k] * withStray;
            }
        }
        RawSampleDataType record {};
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            record.SetWord(
                RawSampleDataType::kFirstPixelWord + k, Counts(xDark[k] + SensorCounts(linear[k])));
        record.SetWord(RawSampleDataType::kTemperatureWord, xTemperature);
        return record;
    }

    /// The model's own dark levels, moved by xShift counts.
    PixelArray DarkLevels(double xShift = 0.0) const
    {
        PixelArray dark {};
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            dark[k] = mDark[k] + xShift;
        return dark;
    }

    /// A dark record: the levels xDark, each moved by a small deterministic noise of -1, 0 or +1.
    static RawSampleDataType DarkRecord(const PixelArray& xDark, std::size_t xSeed, uint16_t xTemperature)
    {
        RawSampleDataType record {};
        for (std::size_t k = 0; k < kSensorPixelCount; ++k) {
            const double noise = static_cast<double>((k + xSeed) % 3) - 1.0;
            record.SetWord(RawSampleDataType::kFirstPixelWord + k, Counts(xDark[k] + noise));
        }
        record.SetWord(RawSampleDataType::kTemperatureWord, xTemperature);
        return record;
    }

private:
    static std::size_t PixelOf(std::size_t xBand, std::size_t xIndex)
    {
        return kFirstLitPixel + kPixelsPerBand * xBand + xIndex;
    }

    static uint16_t Counts(double xValue) { return static_cast<uint16_t>(std::lround(xValue)); }

    /// The counts x for which the linearisation gives xLinear: the sensor's non-linearity is the
    /// inverse of the stored polynomial. Newton's method; the polynomial rises steadily over the
    /// sensor's range.
    double SensorCounts(double xLinear) const
    {
        const double c0 = mCoefficients[0];
        const double c1 = mCoefficients[1];
        const double c2 = mCoefficients[2];
        const double c3 = mCoefficients[3];
        double x = xLinear;
        for (int step = 0; step < 50; ++step) {
            const double value = ((c0 * x + c1) * x + c2) * x + c3 - xLinear;
            const double slope = (3.0 * c0 * x + 2.0 * c1) * x + c2;
            x -= value / slope;
        }
        return x;
    }

    // Rises steadily from 0 to 65535 counts (its slope stays between 0.96 and 1.05).
    std::array<float, 4> mCoefficients {1.5e-11f, -2.0e-6f, 1.05f, 0.0f};
    PixelArray mGain {};
    PixelArray mDark {};
    BandArray mStrayWeight {};
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
