/*
 * Puts low-gain linearisation coefficients into a bare property set, builds a Calculator on it and
 * checks its per-pixel results against values worked out by hand. The coefficients must be in the
 * set before the constructor runs, because construction reads them and fails without them. The
 * tests that are not about coefficients take an identity cubic from the fixture, so raw values
 * come through unchanged. Records are built in memory, word by word; no device or transport takes
 * part.
 */
#include "DeviceDriver/Vesk/src/HighLevel/Calculator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/DeviceDriver/Vesk/HighLevel/CalculatorTestSupport.h"

// The per-pixel steps shared by both calculators.

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using Testing::ExpectVeskError;
using Testing::MakeRecord;
using Testing::MakeSamples;

class CalculatorBase : public ::testing::Test {
protected:
    Calculator Make(const std::vector<float>& xCoefficients = {0, 0, 1, 0})
    {
        // The cubic test calls this once per case on the same set, so it relies on a second add
        // under the same name replacing the first value.
        instrument.AddProperty<std::vector<float>>("LinearizationLowGain", xCoefficients, true);
        return Calculator(&instrument);
    }

    Calculator::Properties instrument {nullptr, "LowLevelInterface"};
};

struct LinearizeCase {
    std::vector<float> coefficients;
    double x;
    double expected;
};

TEST_F(CalculatorBase, LinearizeIsTheCubicOfTheFirstFourCoefficientsFromTheHighestPower)
{
    const LinearizeCase cases[] = {
        {{0, 0, 1, 0}, 1234.5, 1234.5}, // identity
        {{0, 0, 1, 0}, -7.25, -7.25}, {{0, 0, 0, 5}, 99.0, 5.0}, // constant
        {{1, 2, 3, 4}, 2.0, 26.0}, // 8 + 8 + 6 + 4
        {{0, 1, 0, 0}, 3.0, 9.0}, // c1 belongs to x squared
        {{0, 0, 2, 1, 100}, 3.0, 7.0}, // a fifth value is not used
    };
    for (const LinearizeCase& c : cases) {
        const Calculator calculator = Make(c.coefficients);
        EXPECT_DOUBLE_EQ(calculator.Linearize(c.x), c.expected) << "x = " << c.x;
        RawVector pixels;
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            pixels(k) = c.x + static_cast<double>(k);
        const RawVector linear = calculator.LinearizeVector(pixels);
        // The scalar result has just been checked, so it serves as the reference, and the match
        // must be exact. Neighbouring pixels differ by 1, which exposes a shifted index in all
        // cases but the constant one.
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            ASSERT_EQ(linear(k), calculator.Linearize(pixels(k))) << "pixel " << k;
    }
}

TEST_F(CalculatorBase, CoefficientsAreReadOnceThroughTheParentsGroup)
{
    // The instrument's value is found from a set that joined its group.
    Calculator::Properties handler(&instrument, "Handler");
    instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0, 0, 3, 0}, true);
    const Calculator calculator(&handler);
    // Changed after construction: 3 * 2 = 6 is still expected, where a fresh read would give 5 * 2
    // = 10.
    instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0, 0, 5, 0}, true);
    EXPECT_EQ(calculator.Linearize(2.0), 6.0);
    EXPECT_EQ(calculator.GetProperties()->GetName(), "Calculator");
}

TEST_F(CalculatorBase, MissingOrTooFewCoefficientsFailTheConstruction)
{
    ExpectVeskError([&] { Calculator calculator(&instrument); }, 0x10002);
    // Too few values has its own error number, apart from a missing property. Four is a minimum,
    // not an exact count, since the cubic test passes five.
    instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0, 1, 0}, true);
    ExpectVeskError([&] { Calculator calculator(&instrument); }, 0x2003,
        "Calibration value \"LinearizationLowGain\" holds 3 values, 4 needed");
}

TEST_F(CalculatorBase, MeanSampleAveragesEachPixelOverTheRecords)
{
    const Calculator calculator = Make();
    const RawVector single
        = calculator.GetMeanSample(MakeSamples({MakeRecord([](std::size_t k) { return 3 * k; })}));
    // The mean of 1 and 2 must stay 1.5; an integer division would give 1.
    const RawVector pair = calculator.GetMeanSample(
        MakeSamples({MakeRecord([](std::size_t) { return 1; }), MakeRecord([](std::size_t) { return 2; })}));
    // Three full-scale records add up to 196605, which no longer fits 16 bits, so the sum needs a
    // wider type.
    const RawVector full
        = calculator.GetMeanSample(MakeSamples({MakeRecord([](std::size_t) { return 65535; }),
            MakeRecord([](std::size_t) { return 65535; }), MakeRecord([](std::size_t) { return 65535; })}));
    for (std::size_t k = 0; k < kSensorPixelCount; ++k) {
        EXPECT_EQ(single(k), 3.0 * static_cast<double>(k));
        EXPECT_EQ(pair(k), 1.5);
        EXPECT_EQ(full(k), 65535.0);
    }
}

TEST_F(CalculatorBase, MeanSampleOfNoRecordsNamesWhatIsMissing)
{
    const Calculator calculator = Make();
    ExpectVeskError([&] { calculator.GetMeanSample(nullptr); }, 0x2001, "No dark samples: null pointer");
    ExpectVeskError(
        [&] { calculator.GetMeanSample(MakeSamples({})); }, 0x2001, "No dark samples: empty vector");
}

TEST_F(CalculatorBase, RawVectorTakesOnlyThePixelWords)
{
    const Calculator calculator = Make();
    RawSampleDataType record {};
    for (std::size_t word = 0; word < RawSampleDataType::kWordCount; ++word)
        record.SetWord(word, 7);
    // The 7s stay in the words around the pixels, so a wrong start or stride brings them into the
    // result. The last pixel is 65535, which a signed 16-bit reading would turn into -1.
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        record.SetWord(RawSampleDataType::kFirstPixelWord + k, static_cast<uint16_t>(k == 127 ? 65535 : k));
    const RawVector pixels = calculator.ToRawVector(record);
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        EXPECT_EQ(pixels(k), k == 127 ? 65535.0 : static_cast<double>(k));
}

TEST_F(CalculatorBase, SpectrumHoldsTheBandsAsFloatsInBandOrder)
{
    const Calculator calculator = Make();
    SpectrumVector bands;
    for (std::size_t j = 0; j < kSpectralBandCount; ++j)
        bands(j) = 0.1 * static_cast<double>(j) + 1e-12;
    // Copied into a local vector, because the spectrum is a temporary that ends with this
    // statement.
    const std::vector<float> values = calculator.ToSpectrum(bands).GetValues();
    ASSERT_EQ(values.size(), kSpectralBandCount);
    for (std::size_t j = 0; j < kSpectralBandCount; ++j)
        EXPECT_EQ(values[j], static_cast<float>(bands(j)));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
