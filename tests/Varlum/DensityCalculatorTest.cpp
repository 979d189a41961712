/*
 * Checks the density calculations against synthetic spectra whose results can be worked out by
 * hand. Helpers build a spectrum from 10 nm bands, the test passes it to a static
 * DensityCalculator call, and both the returned flag and the output arguments are compared.
 * Relative densities also depend on the paper white held by DensityService, which is shared by the
 * whole process, so the tests that need one set it before they calculate. The state before a paper
 * white exists is examined in a separate process.
 */
#include "Varlum/Internals/DensityCalculator.h"

#include "Varlum/DensityService.h"
#include "Varlum/HvMeasureConditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Varlum::Internals {
namespace {

constexpr float kFailure = DensityCalculator::kDensityFailure;
// About 0.30103. It is the absolute density of reflectance 0.5 and also the relative density of a
// sample that reflects half as much as the paper.
const float kHalf = -std::log10(0.5f);

// 380 nm gives band 0, 600 nm gives 22 and 730 nm gives 35. The division truncates, so a
// wavelength between two bands falls into the lower one.
int Band(int xWavelength)
{
    return (xWavelength - 380) / 10;
}

// With equal reflectance in every band the shape of a filter cancels out, leaving one expected
// density for all channels.
HvSpectrum Flat(float xValue)
{
    return HvSpectrum(std::vector<float>(HvSpectrum::kNumberOfValues, xValue));
}

// A flat spectrum with some bands, given by wavelength, replaced.
HvSpectrum FlatWith(float xValue, std::initializer_list<std::pair<int, float>> xBands)
{
    std::vector<float> values(HvSpectrum::kNumberOfValues, xValue);
    for (const auto& [wavelength, value] : xBands)
        values.at(Band(wavelength)) = value;
    return HvSpectrum(values);
}

// Zero except from xFirst to xLast nm, where it is xValue.
HvSpectrum Window(int xFirst, int xLast, float xValue)
{
    std::vector<float> values(HvSpectrum::kNumberOfValues, 0.0f);
    // Both ends are included, so 500 to 560 fills seven bands. The step has to match the band
    // width, or bands in between would stay zero.
    for (int wavelength = xFirst; wavelength <= xLast; wavelength += 10)
        values.at(Band(wavelength)) = xValue;
    return HvSpectrum(values);
}

HvDensity Densities(float xVisual, float xCyan, float xMagenta, float xYellow)
{
    // Index 0 is the visual channel and 1 to 3 are cyan, magenta and yellow, the order in which
    // the calculator fills its result.
    HvDensity densities;
    densities[0] = xVisual;
    densities[1] = xCyan;
    densities[2] = xMagenta;
    densities[3] = xYellow;
    return densities;
}

// The colour weights sum to about 1 and the visual weights to about 100, so channel 0 agrees with
// the others only when that scale is taken out. The tolerance leaves room for weight sums that
// miss their nominal value by about one part in a million.
TEST(DensityCalculatorTest, HalfReflectanceReadsTheSameDensityInEveryChannelOfEveryStandard)
{
    for (const HvDensityStdTYPE standard :
        {HvDensityStdTYPE::DIN, HvDensityStdTYPE::DINNB, HvDensityStdTYPE::ANSIA, HvDensityStdTYPE::ANSIE,
            HvDensityStdTYPE::ANSII, HvDensityStdTYPE::ANSIT, HvDensityStdTYPE::SPI}) {
        HvDensity densities;
        ASSERT_TRUE(
            DensityCalculator::GetDensityVector(Flat(0.5f), standard, HvWhiteBaseTYPE::Absolute, densities));
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel) {
            EXPECT_NEAR(densities[channel], 0.30103f, 2e-6f) << static_cast<int>(standard) << " " << channel;
            EXPECT_FALSE(densities.HasFailed(channel));
        }
    }
}

// GetDensityVector returns true here although all four channels failed: its result does not vouch
// for single channels, and HasFailed has to be asked for each one. GetDensity does report the
// failure in its return value.
TEST(DensityCalculatorTest, ABlackSpectrumReadsTheMarkerInEveryChannelAndNoDensity)
{
    const HvSpectrum black = Flat(0.0f);
    HvDensity densities;
    ASSERT_TRUE(DensityCalculator::GetDensityVector(
        black, HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Absolute, densities));
    // The visual channel fails with a value of its own, so comparing with kFailure alone would
    // miss it.
    EXPECT_FLOAT_EQ(densities[0], 11.99f);
    for (std::uint16_t channel = 1; channel < kDensityChannelCount; ++channel)
        EXPECT_EQ(densities[channel], kFailure);
    for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel)
        EXPECT_TRUE(densities.HasFailed(channel));

    // The automatic choice takes the visual channel, whose 11.99 is no measurement.
    for (const bool automatic : {true, false}) {
        float density = 0.0f;
        // The channel is input and output at once. A failed call leaves Undefined in it, so it is
        // set afresh for each pass.
        auto channel = HvDensFilterTYPE::Visual;
        EXPECT_FALSE(DensityCalculator::GetDensity(
            black, HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Absolute, density, channel, automatic));
        EXPECT_EQ(density, kFailure);
        EXPECT_EQ(channel, HvDensFilterTYPE::Undefined);
    }
}

// The DIN green filter weighs 500 to 560 nm, exactly the lit window, and so reads 0.5 or 0.30103.
// The red filter starts at 590 nm, where its weighted sum is 0 and has no logarithm.
TEST(DensityCalculatorTest, AChannelWithoutLightFailsWhileTheOthersAreMeasured)
{
    // Light only in the green band: red and blue filters see nothing.
    const HvSpectrum green = Window(500, 560, 0.5f);
    float density = 0.0f;
    auto channel = HvDensFilterTYPE::Magenta;
    EXPECT_TRUE(DensityCalculator::GetDensity(
        green, HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Absolute, density, channel, false));
    EXPECT_NEAR(density, kHalf, 2e-6f);
    // With the automatic choice off, the value passed in selects the channel to read.
    channel = HvDensFilterTYPE::Cyan;
    EXPECT_FALSE(DensityCalculator::GetDensity(
        green, HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Absolute, density, channel, false));
    EXPECT_EQ(density, kFailure);
}

// Reflectance 0.25 has density 0.60206 and the paper 0.30103, which leaves 0.30103. Automatic
// behaves like Paper once a paper white is set.
TEST(DensityCalculatorTest, RelativeDensitiesSubtractThePaper)
{
    DensityService::SetPaperWhite(Flat(0.5f));
    for (const HvWhiteBaseTYPE whiteBase : {HvWhiteBaseTYPE::Paper, HvWhiteBaseTYPE::Automatic}) {
        HvDensity same;
        ASSERT_TRUE(
            DensityCalculator::GetDensityVector(Flat(0.5f), HvDensityStdTYPE::ANSIT, whiteBase, same));
        HvDensity darker;
        ASSERT_TRUE(
            DensityCalculator::GetDensityVector(Flat(0.25f), HvDensityStdTYPE::ANSIT, whiteBase, darker));
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel) {
            // Exact equality holds because sample and paper go through the same arithmetic and a
            // float less itself is 0.
            EXPECT_EQ(same[channel], 0.0f);
            EXPECT_NEAR(darker[channel], kHalf, 2e-6f);
        }
    }
}

// The paper is lit from 400 to 560 nm, so the DIN red filter from 590 nm up reads nothing from it,
// while green sees 0.8. Magenta is then 0.39794 less 0.09691, or 0.30103. The vector call still
// returns true and flags cyan alone, whereas the single-channel call for cyan returns false.
TEST(DensityCalculatorTest, ARelativeDensityFailsWhereThePaperChannelHasNoLight)
{
    // A valid paper white that the red filter cannot see.
    DensityService::SetPaperWhite(Window(400, 560, 0.8f));
    HvDensity densities;
    ASSERT_TRUE(DensityCalculator::GetDensityVector(
        Flat(0.4f), HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Paper, densities));
    EXPECT_TRUE(densities.HasFailed(1));
    EXPECT_FALSE(densities.HasFailed(2));

    float density = 0.0f;
    auto channel = HvDensFilterTYPE::Cyan;
    EXPECT_FALSE(DensityCalculator::GetDensity(
        Flat(0.4f), HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Paper, density, channel, false));
    EXPECT_EQ(density, kFailure);
    channel = HvDensFilterTYPE::Magenta;
    EXPECT_TRUE(DensityCalculator::GetDensity(
        Flat(0.4f), HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Paper, density, channel, false));
    EXPECT_NEAR(density, kHalf, 2e-6f);
}

// On false the vector still holds absolute densities, here 0.30103 for cyan. A caller that ignores
// the result would take them for relative ones. GetDensity keeps nothing and writes the marker.
TEST(DensityCalculatorTest, AnInvalidPaperWhiteFailsRelativeDensitiesAndKeepsTheAbsoluteOnes)
{
    DensityService::SetPaperWhite(Flat(0.0f));
    HvDensity densities;
    EXPECT_FALSE(DensityCalculator::GetDensityVector(
        Flat(0.5f), HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Paper, densities));
    EXPECT_NEAR(densities[1], kHalf, 2e-6f);

    float density = 0.0f;
    auto channel = HvDensFilterTYPE::Cyan;
    EXPECT_FALSE(DensityCalculator::GetDensity(
        Flat(0.5f), HvDensityStdTYPE::DIN, HvWhiteBaseTYPE::Paper, density, channel, true));
    EXPECT_EQ(density, kFailure);
    EXPECT_EQ(channel, HvDensFilterTYPE::Undefined);
}

TEST(DensityCalculatorTest, TheAutomaticChannelIsTheLargestUnlessTheColourIsNeutralOrPaper)
{
    struct Case {
        HvDensity densities;
        HvDensFilterTYPE expected;
    };
    // Cyan leads in the second and third rows with 1.0, but the smallest colour density is 0.8 of
    // it in one, which counts as neutral, and 0.3 in the other. The fourth row has a clear leader
    // at 0.009, yet densities this small are treated as paper. In the fifth the visual density
    // itself is the largest. NaN compares false with everything, and the choice then ends at
    // Visual.
    const std::vector<Case> cases = {
        {Densities(1.2f, 1.5f, 0.4f, 0.2f), HvDensFilterTYPE::Cyan},
        {Densities(0.5f, 1.0f, 0.9f, 0.8f), HvDensFilterTYPE::Visual}, // ratio 0.8
        {Densities(0.5f, 1.0f, 0.9f, 0.3f), HvDensFilterTYPE::Cyan},
        {Densities(0.005f, 0.009f, 0.002f, 0.001f), HvDensFilterTYPE::Visual},
        {Densities(0.5f, 0.3f, 0.1f, 0.05f), HvDensFilterTYPE::Visual},
        {Densities(0.1f, 0.2f, 0.9f, 0.1f), HvDensFilterTYPE::Magenta},
        {Densities(0.1f, 0.2f, 0.9f, 0.9f), HvDensFilterTYPE::Magenta}, // ties keep the lower channel
        {Densities(0.1f, 0.2f, 0.1f, 1.3f), HvDensFilterTYPE::Yellow},
        {Densities(NAN, NAN, NAN, NAN), HvDensFilterTYPE::Visual},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DensityCalculator::GetDensityFilter(c.densities), c.expected)
            << c.densities[0] << " " << c.densities[1] << " " << c.densities[2] << " " << c.densities[3];
}

// The visual density at index 0 takes no part, so the caller's array needs room for three values.
// The second input is in ascending order and has to be reversed completely.
TEST(DensityCalculatorTest, ColourDensitiesSortLargestFirst)
{
    float sorted[3];
    DensityCalculator::SortColorDensities(Densities(0.0f, 0.3f, 0.5f, 0.4f), sorted);
    EXPECT_EQ(std::vector<float>(sorted, sorted + 3), (std::vector<float> {0.5f, 0.4f, 0.3f}));
    DensityCalculator::SortColorDensities(Densities(0.0f, 0.1f, 0.2f, 0.3f), sorted);
    EXPECT_EQ(std::vector<float>(sorted, sorted + 3), (std::vector<float> {0.3f, 0.2f, 0.1f}));
}

// The maximum comes from one band without a filter: 0.1 at 600 nm gives 1.0. The 0.01 at the ends
// would give 2.0 if they were searched. Among equal minima the band closest to 550 nm wins, so 560
// beats 500, while 520 and 580 are both 30 nm away and the shorter is kept. A darkest band of 0
// still returns true, with the marker as density and its wavelength reported.
TEST(DensityCalculatorTest, MaxDensityReadsTheDarkestBandBetween410And700Nanometres)
{
    struct Case {
        std::string name;
        HvSpectrum spectrum;
        float density;
        int wavelength;
    };
    const std::vector<Case> cases = {
        {"unique minimum", FlatWith(0.5f, {{600, 0.1f}}), 1.0f, 600},
        {"ends ignored",
            FlatWith(0.5f, {{380, 0.01f}, {390, 0.01f}, {710, 0.01f}, {720, 0.01f}, {600, 0.1f}}), 1.0f, 600},
        {"equal distance keeps the shorter", FlatWith(0.5f, {{520, 0.1f}, {580, 0.1f}}), 1.0f, 520},
        {"nearer 550 wins", FlatWith(0.5f, {{500, 0.1f}, {560, 0.1f}}), 1.0f, 560},
        {"not positive", FlatWith(0.5f, {{450, 0.0f}}), kFailure, 450},
    };
    for (const Case& c : cases) {
        float density = 0.0f;
        std::uint16_t wavelength = 0;
        EXPECT_TRUE(
            DensityCalculator::GetMaxDensity(c.spectrum, HvWhiteBaseTYPE::Absolute, density, wavelength))
            << c.name;
        EXPECT_FLOAT_EQ(density, c.density) << c.name;
        EXPECT_EQ(wavelength, c.wavelength) << c.name;
    }
}

// The sample is divided by the paper band by band: 0.05 over 0.5 is 0.1, hence density 1.0 at 600
// nm. The second paper has light up to 400 nm, just short of the search that begins at 410 nm.
TEST(DensityCalculatorTest, RelativeMaxDensityFailsWhenThePaperLeavesNothingToRead)
{
    float density = 0.0f;
    std::uint16_t wavelength = 0;
    DensityService::SetPaperWhite(Flat(0.5f));
    EXPECT_TRUE(DensityCalculator::GetMaxDensity(
        FlatWith(0.5f, {{600, 0.05f}}), HvWhiteBaseTYPE::Paper, density, wavelength));
    EXPECT_FLOAT_EQ(density, 1.0f);
    EXPECT_EQ(wavelength, 600);

    // Zeros, and light only outside the range searched: every quotient is infinite.
    for (const HvSpectrum& paper : {Flat(0.0f), Window(380, 400, 0.9f)}) {
        DensityService::SetPaperWhite(paper);
        EXPECT_FALSE(
            DensityCalculator::GetMaxDensity(Flat(0.5f), HvWhiteBaseTYPE::Paper, density, wavelength));
        EXPECT_EQ(density, kFailure);
    }
}

TEST(DensityCalculatorTest, WithoutAPaperWhiteRelativeDensitiesFailAndTheMaximumStaysAbsolute)
{
    // The paper white, once set, stays for the process: look at the state before it in a new one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed expectation inside the child would not reach the parent, so the outcomes are
    // gathered in one flag and handed over as the exit code. GetMaxDensity returns false but
    // leaves the absolute maximum, 1.0 at 600 nm, whereas GetDensity leaves the marker and
    // Undefined.
    EXPECT_EXIT(
        {
            float density = 0.0f;
            auto channel = HvDensFilterTYPE::Cyan;
            bool right = !DensityCalculator::GetDensity(Flat(0.5f), HvDensityStdTYPE::DIN,
                             HvWhiteBaseTYPE::Paper, density, channel, false)
                && density == kFailure && channel == HvDensFilterTYPE::Undefined;
            std::uint16_t wavelength = 0;
            right = right
                && !DensityCalculator::GetMaxDensity(
                    FlatWith(0.5f, {{600, 0.1f}}), HvWhiteBaseTYPE::Automatic, density, wavelength)
                && std::fabs(density - 1.0f) < 1e-6f && wavelength == 600;
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DensityCalculatorTest, CorrectionsAreNeutralOnceConditionsExist)
{
    const HvMeasureConditions conditions;
    // Every physical-filter code, the unassigned 6 to 9 and the code 0 included.
    for (int32_t filter = 0; filter < 13; ++filter) {
        for (int32_t standard = 0; standard < 8; ++standard) {
            for (int32_t channel = 0; channel < 4; ++channel) {
                const auto f = static_cast<HvPhysicalFilterTYPE>(filter);
                const auto s = static_cast<HvDensityStdTYPE>(standard);
                EXPECT_EQ(DensityCalculator::GetSlope(f, s, channel), 1.0F) << filter << "/" << standard;
                EXPECT_EQ(DensityCalculator::GetOffset(f, s, channel), 0.0F) << filter << "/" << standard;
            }
        }
    }
}

} // namespace
} // namespace Ostrel::Varlum::Internals
