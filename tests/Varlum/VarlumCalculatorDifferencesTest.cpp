/*
 * Checks the colour-difference functions of VarlumCalculator from three sides: against Little CMS
 * on seeded colours, against published or hand-worked figures, and against each other, where a
 * form that takes spectra must equal the form that takes L*a*b* values. Small helpers turn one
 * colour into the types both libraries accept, so both work from the same input. The first
 * argument is the reference, which matters because CIE94, CMC and FMC-II weight by it. The last
 * test runs in a child process, because a paper white set earlier could change its result.
 */
#include "Varlum/Internals/VarlumCalculator.h"

#include "Varlum/DensityService.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace Ostrel::Varlum::Internals {
namespace {

// Compared with EXPECT_EQ below, which works only because the failure value is an ordinary number:
// a NaN would equal nothing, itself included.
constexpr float kFailure = VarlumCalculator::kDeltaEFailure;

HvLab Lab(float xL, float xA, float xB)
{
    HvLab lab;
    lab[0] = xL;
    lab[1] = xA;
    lab[2] = xB;
    return lab;
}

cmsCIELab CmsLab(const HvLab& xLab)
{
    return {xLab[0], xLab[1], xLab[2]};
}

std::string Text(const HvLab& xLab)
{
    return "(" + std::to_string(xLab[0]) + ", " + std::to_string(xLab[1]) + ", " + std::to_string(xLab[2])
        + ")";
}

// Seeded colours over the whole L*a*b* range, lightness kept off CMC's knee at 16 and off black.
std::vector<HvLab> RandomColours(std::size_t xCount)
{
    // The seed is fixed and the generator local, so each call starts the same sequence and a
    // shorter list is the beginning of a longer one. The standard lays down the engine's output
    // but not the distributions', so another standard library may yield other colours.
    std::mt19937 generator(20260429);
    std::uniform_real_distribution<float> lightness(1.0f, 100.0f);
    std::uniform_real_distribution<float> opponent(-128.0f, 127.0f);
    std::vector<HvLab> colours;
    while (colours.size() < xCount) {
        // The three draws are function arguments, whose order of evaluation the language leaves
        // open, so compilers may hand the same draws to different components.
        const HvLab lab = Lab(lightness(generator), opponent(generator), opponent(generator));
        // CMC's lightness weight jumps at 16, from 0.511 to 0.040975 · 16 / (1 + 0.01765 · 16) ≈
        // 0.5112. With a lightness difference of 50 that alone can move the result by about 0.04,
        // far over the tolerance of 1e-3, if the two libraries put 16 on different sides. Dropped
        // colours are replaced by further draws, so the count still reaches xCount.
        if (std::fabs(lab[0] - 16.0f) > 1e-3f)
            colours.push_back(lab);
    }
    return colours;
}

TEST(VarlumCalculatorDifferencesTest, CielabCmcAndCiede2000AgreeWithLittleCmsOnRandomColours)
{
    const std::vector<HvLab> colours = RandomColours(4000);
    for (std::size_t i = 0; i + 1 < colours.size(); i += 2) {
        const HvLab& reference = colours[i];
        const HvLab& sample = colours[i + 1];
        const cmsCIELab r = CmsLab(reference);
        const cmsCIELab s = CmsLab(sample);
        SCOPED_TRACE(Text(reference) + " against " + Text(sample));
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_CIELAB(reference, sample), cmsDeltaE(&r, &s), 1e-3);
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(reference, sample, 2.0f, 1.0f),
            cmsCMCdeltaE(&r, &s, 2.0, 1.0), 1e-3);
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(reference, sample, 1.0f, 1.0f),
            cmsCMCdeltaE(&r, &s, 1.0, 1.0), 1e-3);
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_2000(reference, sample, 1.0f, 1.0f, 1.0f),
            cmsCIE2000DeltaE(&r, &s, 1.0, 1.0, 1.0), 1e-3);
        // Three different weights show a mix-up of kL, kC and kH that equal ones would hide.
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_2000(reference, sample, 2.0f, 1.5f, 0.5f),
            cmsCIE2000DeltaE(&r, &s, 2.0, 1.5, 0.5), 1e-3);
    }
}

TEST(VarlumCalculatorDifferencesTest, SmallDifferencesAgreeWithLittleCms)
{
    // Near pairs are where single precision and the hue terms matter most.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> step(-2.0f, 2.0f);
    for (const HvLab& reference : RandomColours(1000)) {
        // The step is not clamped: a reference at lightness 1 can give a sample at -1. CMC takes
        // its weights from the reference alone, so its knee at 16 does no harm when a sample lands
        // on it.
        const HvLab sample = Lab(
            reference[0] + step(generator), reference[1] + step(generator), reference[2] + step(generator));
        const cmsCIELab r = CmsLab(reference);
        const cmsCIELab s = CmsLab(sample);
        SCOPED_TRACE(Text(reference) + " against " + Text(sample));
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(reference, sample, 2.0f, 1.0f),
            cmsCMCdeltaE(&r, &s, 2.0, 1.0), 1e-3);
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_2000(reference, sample, 1.0f, 1.0f, 1.0f),
            cmsCIE2000DeltaE(&r, &s, 1.0, 1.0, 1.0), 1e-3);
    }
}

TEST(VarlumCalculatorDifferencesTest, Ciede2000MatchesThePublishedTestPairs)
{
    // Sharma, Wu and Dalal (2005), Color Res. Appl. 30(1): hue wrap, the 180 degree ambiguity and
    // the rotation term. Little CMS is held to the same figures. The pair whose hues lie exactly 180 degrees
    // apart on either side of 0 is left out: its mean hue is ambiguous, and the last bit of the two hue
    // angles decides between 7.1792 and 7.2195.
    struct Pair {
        HvLab reference;
        HvLab sample;
        double expected;
    };
    // Do not round these inputs. In the rows that give 7.1792 and 7.2195, b* of the sample moves
    // only from 0.0009 to 0.0011, but that takes the pair past exactly opposite hues and the mean
    // hue to the other side of the circle.
    const std::vector<Pair> pairs = {
        {Lab(50.0f, 2.6772f, -79.7751f), Lab(50.0f, 0.0f, -82.7485f), 2.0425},
        {Lab(50.0f, 3.1571f, -77.2803f), Lab(50.0f, 0.0f, -82.7485f), 2.8615},
        {Lab(50.0f, 2.8361f, -74.0200f), Lab(50.0f, 0.0f, -82.7485f), 3.4412},
        {Lab(50.0f, -1.3802f, -84.2814f), Lab(50.0f, 0.0f, -82.7485f), 1.0000},
        {Lab(50.0f, -1.1848f, -84.8006f), Lab(50.0f, 0.0f, -82.7485f), 1.0000},
        {Lab(50.0f, -0.9009f, -85.5211f), Lab(50.0f, 0.0f, -82.7485f), 1.0000},
        {Lab(50.0f, 0.0f, 0.0f), Lab(50.0f, -1.0f, 2.0f), 2.3669},
        {Lab(50.0f, -1.0f, 2.0f), Lab(50.0f, 0.0f, 0.0f), 2.3669},
        {Lab(50.0f, 2.49f, -0.001f), Lab(50.0f, -2.49f, 0.0009f), 7.1792},
        {Lab(50.0f, 2.49f, -0.001f), Lab(50.0f, -2.49f, 0.0011f), 7.2195},
        {Lab(50.0f, 2.49f, -0.001f), Lab(50.0f, -2.49f, 0.0012f), 7.2195},
        {Lab(50.0f, -0.001f, 2.49f), Lab(50.0f, 0.0009f, -2.49f), 4.8045},
        {Lab(50.0f, -0.001f, 2.49f), Lab(50.0f, 0.001f, -2.49f), 4.8045},
        {Lab(50.0f, -0.001f, 2.49f), Lab(50.0f, 0.0011f, -2.49f), 4.7461},
        {Lab(50.0f, 2.5f, 0.0f), Lab(50.0f, 0.0f, -2.5f), 4.3065},
        {Lab(50.0f, 2.5f, 0.0f), Lab(73.0f, 25.0f, -18.0f), 27.1492},
        {Lab(50.0f, 2.5f, 0.0f), Lab(61.0f, -5.0f, 29.0f), 22.8977},
        {Lab(50.0f, 2.5f, 0.0f), Lab(56.0f, -27.0f, -3.0f), 31.9030},
        {Lab(50.0f, 2.5f, 0.0f), Lab(58.0f, 24.0f, 15.0f), 19.4535},
        {Lab(50.0f, 2.5f, 0.0f), Lab(50.0f, 3.1736f, 0.5854f), 1.0000},
        {Lab(50.0f, 2.5f, 0.0f), Lab(50.0f, 3.2972f, 0.0f), 1.0000},
        {Lab(50.0f, 2.5f, 0.0f), Lab(50.0f, 1.8634f, 0.5757f), 1.0000},
        {Lab(50.0f, 2.5f, 0.0f), Lab(50.0f, 3.2592f, 0.335f), 1.0000},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(Text(pair.reference) + " against " + Text(pair.sample));
        const cmsCIELab r = CmsLab(pair.reference);
        const cmsCIELab s = CmsLab(pair.sample);
        // Holding Little CMS to the table first tells a mistyped row, where both libraries fail,
        // from an error in the calculator, where only the next two checks do. The figures have
        // four decimals, so 1e-4 is twice their largest rounding error of 0.00005.
        EXPECT_NEAR(cmsCIE2000DeltaE(&r, &s, 1.0, 1.0, 1.0), pair.expected, 1e-4);
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_2000(pair.reference, pair.sample, 1.0f, 1.0f, 1.0f),
            pair.expected, 1e-4);
        // CIEDE2000 weights by the means of both colours, so swapping them must not change the
        // result, unlike in CMC and CIE94.
        EXPECT_NEAR(VarlumCalculator::GetDeltaE_2000(pair.sample, pair.reference, 1.0f, 1.0f, 1.0f),
            pair.expected, 1e-4);
    }
}

TEST(VarlumCalculatorDifferencesTest, EqualColoursDifferByNothingInEveryFormula)
{
    // Neutral colours and black have zero chroma and so no defined hue, and black has zero
    // lightness too: cases where a formula could divide zero by zero and return NaN instead of 0.
    for (const HvLab& colour : {Lab(50.0f, 10.0f, -20.0f), Lab(0.0f, 0.0f, 0.0f), Lab(70.0f, 0.0f, 0.0f)}) {
        EXPECT_EQ(VarlumCalculator::GetDeltaE_CIELAB(colour, colour), 0.0f);
        EXPECT_EQ(VarlumCalculator::GetDeltaE_94(colour, colour, 1.0f, 1.0f, 1.0f), 0.0f);
        EXPECT_EQ(VarlumCalculator::GetDeltaE_CMC(colour, colour, 2.0f, 1.0f), 0.0f);
        EXPECT_EQ(VarlumCalculator::GetDeltaE_2000(colour, colour, 1.0f, 1.0f, 1.0f), 0.0f);
    }
    EXPECT_EQ(VarlumCalculator::GetDeltaE_CIELAB(Lab(50.0f, 10.0f, 10.0f), Lab(50.0f, 13.0f, 14.0f)), 5.0f);
}

// ΔH has the size 2·√(C1·C2)·sin(Δh/2), here 2 · 10 · sin 45° = √200, and the sign of the shorter
// way round. 90 − 360 is −270, which is +90 by the shorter arc, so first against second comes out
// positive and the swapped call negative.
TEST(VarlumCalculatorDifferencesTest, TheDifferenceVectorSignsHueByTheShorterArcFromSecondToFirst)
{
    HvLab first = Lab(50.0f, 0.0f, 10.0f); // hue 90
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.Observer", "TenDegree");
    first.SetMeasureConditions(conditions);
    const HvLab second = Lab(50.0f, 10.0f, 0.0f); // hue 360

    HvColorVector delta;
    delta[3] = 3.0f;
    ASSERT_TRUE(VarlumCalculator::GetVector_DeltaCIELCH_ab(first, second, delta));
    EXPECT_EQ(delta[0], 0.0f);
    EXPECT_EQ(delta[1], 0.0f);
    EXPECT_NEAR(delta[2], std::sqrt(200.0f), 1e-5f);
    EXPECT_EQ(delta[3], 3.0f);
    EXPECT_EQ(delta.GetMeasureConditions(), conditions);

    ASSERT_TRUE(VarlumCalculator::GetVector_DeltaCIELCH_ab(second, first, delta));
    EXPECT_NEAR(delta[2], -std::sqrt(200.0f), 1e-5f);

    // Lightness and chroma differences are first minus second as well.
    ASSERT_TRUE(
        VarlumCalculator::GetVector_DeltaCIELCH_ab(Lab(60.0f, 30.0f, 40.0f), Lab(50.0f, 6.0f, 8.0f), delta));
    EXPECT_EQ(delta[0], 10.0f);
    // The chromas are √(30² + 40²) = 50 and √(6² + 8²) = 10. (30, 40) is five times (6, 8), so the
    // hues are equal and ΔH vanishes.
    EXPECT_NEAR(delta[1], 40.0f, 1e-5f);
    EXPECT_NEAR(delta[2], 0.0f, 2e-3f);
}

// CIE94 takes SC and SH from the first colour alone, so it is not symmetric: the same two colours,
// 10 apart in chroma, give 10 / 3.25 ≈ 3.08 one way and 10 / 3.7 ≈ 2.70 the other.
TEST(VarlumCalculatorDifferencesTest, Cie94WeightsByTheReferenceChroma)
{
    // Reference chroma 50: SC = 1 + 0.045 · 50 = 3.25 and SH = 1 + 0.015 · 50 = 1.75.
    const HvLab reference = Lab(50.0f, 30.0f, 40.0f);
    EXPECT_NEAR(
        VarlumCalculator::GetDeltaE_94(reference, Lab(45.0f, 30.0f, 40.0f), 1.0f, 1.0f, 1.0f), 5.0f, 1e-5f);
    EXPECT_NEAR(
        VarlumCalculator::GetDeltaE_94(reference, Lab(45.0f, 30.0f, 40.0f), 2.0f, 1.0f, 1.0f), 2.5f, 1e-5f);
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_94(reference, Lab(50.0f, 36.0f, 48.0f), 1.0f, 1.0f, 1.0f),
        10.0f / 3.25f, 1e-5f);
    // Same chroma, hue turned by 2·atan(3/4) − 90 degrees: ΔH = ΔE*ab = √200.
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_94(reference, Lab(50.0f, 40.0f, 30.0f), 1.0f, 1.0f, 1.0f),
        std::sqrt(200.0f) / 1.75f, 1e-4f);
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_94(reference, Lab(50.0f, 40.0f, 30.0f), 1.0f, 1.0f, 2.0f),
        std::sqrt(200.0f) / 3.5f, 1e-4f);
    // The other way round the reference has chroma 60: SC = 3.7.
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_94(Lab(50.0f, 36.0f, 48.0f), reference, 1.0f, 1.0f, 1.0f),
        10.0f / 3.7f, 1e-5f);
}

// At exactly 16 the constant 0.511 must still hold. The formula for lighter colours would give 1 /
// 0.51123 ≈ 1.9561 instead of 1 / 0.511 ≈ 1.9569, a gap that the tolerance of 1e-5 tells apart.
TEST(VarlumCalculatorDifferencesTest, CmcKeepsItsDarkLightnessWeightUpToSixteen)
{
    // Neutral references: only the lightness weight acts.
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(Lab(16.0f, 0.0f, 0.0f), Lab(17.0f, 0.0f, 0.0f), 1.0f, 1.0f),
        1.0f / 0.511f, 1e-5f);
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(Lab(16.5f, 0.0f, 0.0f), Lab(17.5f, 0.0f, 0.0f), 1.0f, 1.0f),
        (1.0f + 0.01765f * 16.5f) / (0.040975f * 16.5f), 1e-5f);
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(Lab(10.0f, 0.0f, 0.0f), Lab(11.0f, 0.0f, 0.0f), 2.0f, 1.0f),
        1.0f / (2.0f * 0.511f), 1e-5f);
    // A neutral chroma difference is weighted by SC = 0.638.
    EXPECT_NEAR(VarlumCalculator::GetDeltaE_CMC(Lab(50.0f, 0.0f, 0.0f), Lab(50.0f, 0.0f, 1.0f), 2.0f, 1.0f),
        1.0f / 0.638f, 1e-4f);
}

TEST(VarlumCalculatorDifferencesTest, ZeroWeightsAndHuesThatAreNoNumbersGiveTheFailureValue)
{
    const HvLab reference = Lab(50.0f, 10.0f, 10.0f);
    const HvLab sample = Lab(52.0f, 11.0f, 9.0f);
    // Each weight is zero in turn. Negative zero compares equal to zero, so a guard written as a
    // comparison catches it, while one that looked at the bits would let it through.
    for (const auto& [kL, kC, kH] : std::vector<std::tuple<float, float, float>> {
             {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -0.0f, 1.0f}}) {
        EXPECT_EQ(VarlumCalculator::GetDeltaE_94(reference, sample, kL, kC, kH), kFailure);
        EXPECT_EQ(VarlumCalculator::GetDeltaE_2000(reference, sample, kL, kC, kH), kFailure);
    }
    EXPECT_EQ(
        VarlumCalculator::GetDeltaE_2000(reference, Lab(50.0f, NAN, 10.0f), 1.0f, 1.0f, 1.0f), kFailure);
    // A weight that is no number passes the guard.
    EXPECT_TRUE(std::isnan(VarlumCalculator::GetDeltaE_2000(reference, sample, NAN, 1.0f, 1.0f)));
}

// Spectra and conditions for the spectral forms.
HvSpectrum Spectrum(float xBase, float xSlope)
{
    std::vector<float> values;
    values.reserve(HvSpectrum::kNumberOfValues);
    // The ramp turns about band 17, which gets xBase: Spectrum(0.5f, 0.02f) starts at 0.5 − 17 ·
    // 0.02 = 0.16. Values are not clamped, and Spectrum(0.8f, -0.02f) starts at 1.14.
    for (int band = 0; band < HvSpectrum::kNumberOfValues; ++band)
        values.push_back(xBase + xSlope * static_cast<float>(band - 17));
    return HvSpectrum(values);
}

HvMeasureConditions Absolute()
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.WhiteBase", "Absolute");
    conditions.SetMeasureCondition("Colorimetric.Illumination", "D50");
    return conditions;
}

HvLab LabOf(const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions)
{
    HvLab lab;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one. After a failure the caller goes on with whatever lab holds.
    EXPECT_TRUE(VarlumCalculator::GetVector_CIELab(xSpectrum, xConditions, lab));
    return lab;
}

// Exact equality is intended: the spectral forms must convert under the given conditions and then
// do the same arithmetic as the L*a*b* forms, with no step that rounds differently.
TEST(VarlumCalculatorDifferencesTest, SpectralFormsAreTheLabFormsOfTheSpectraLabValues)
{
    const HvMeasureConditions conditions = Absolute();
    const HvSpectrum reference = Spectrum(0.5f, 0.02f);
    const HvSpectrum sample = Spectrum(0.45f, -0.01f);
    const HvLab r = LabOf(reference, conditions);
    const HvLab s = LabOf(sample, conditions);
    EXPECT_EQ(VarlumCalculator::GetDeltaE_CIELAB(reference, sample, conditions),
        VarlumCalculator::GetDeltaE_CIELAB(r, s));
    EXPECT_EQ(VarlumCalculator::GetDeltaE_94(reference, sample, conditions, 1.0f, 2.0f, 3.0f),
        VarlumCalculator::GetDeltaE_94(r, s, 1.0f, 2.0f, 3.0f));
    EXPECT_EQ(VarlumCalculator::GetDeltaE_CMC(reference, sample, conditions, 2.0f, 1.0f),
        VarlumCalculator::GetDeltaE_CMC(r, s, 2.0f, 1.0f));
    EXPECT_EQ(VarlumCalculator::GetDeltaE_2000(reference, sample, conditions, 1.0f, 1.0f, 1.0f),
        VarlumCalculator::GetDeltaE_2000(r, s, 1.0f, 1.0f, 1.0f));
    EXPECT_GT(VarlumCalculator::GetDeltaE_2000(reference, sample, conditions, 1.0f, 1.0f, 1.0f), 1.0f);
}

// FMC-II as Chickering published it: ΔE = √(ΔC² + ΔL²), ΔC = K1·√(ΔCrg² + ΔCyb²), ΔL = K2·ΔL1, with the
// MacAdam ellipse semi-axes a and b of the reference, all in double precision.
double PublishedFmcII(const HvColorVector& xReference, const HvColorVector& xSample)
{
    const auto p = [](const HvColorVector& v) { return 0.724 * v[0] + 0.382 * v[1] - 0.098 * v[2]; };
    const auto q = [](const HvColorVector& v) { return -0.48 * v[0] + 1.37 * v[1] + 0.1276 * v[2]; };
    const auto s = [](const HvColorVector& v) { return 0.686 * v[2]; };
    const double y = xReference[1];
    const double p1 = p(xReference);
    const double q1 = q(xReference);
    const double s1 = s(xReference);
    const double dp = p(xSample) - p1;
    const double dq = q(xSample) - q1;
    const double ds = s(xSample) - s1;
    const double r2 = p1 * p1 + q1 * q1;
    // P and Q both zero would make this 0 / 0, so a black reference must not be passed in; the
    // test checks that case against the failure value instead.
    const double a = std::sqrt(
        17.3e-6 * r2 * r2 / (1.0 + 2.73 * p1 * p1 * q1 * q1 / (std::pow(p1, 4) + std::pow(q1, 4))));
    const double b = std::sqrt(3.098e-4 * (s1 * s1 + 0.2015 * y * y));
    // Both factors are polynomials in the Y of the reference alone; at Y = 100 k1 is about 2.151
    // and k2 about 0.921.
    const double k1 = 0.55669 + 0.049434 * y - 0.82575e-3 * y * y + 0.79172e-5 * std::pow(y, 3)
        - 0.30087e-7 * std::pow(y, 4);
    const double k2 = 0.17548 + 0.027556 * y - 0.57262e-3 * y * y + 0.63893e-5 * std::pow(y, 3)
        - 0.26731e-7 * std::pow(y, 4);
    // For a sample that is the reference scaled by 1 + t, dp, dq and ds are t times p1, q1 and s1.
    // Then redGreen is 0, the two parts of yellowBlue cancel, and only lightness is left, 0.279 ·
    // t · r2 / a.
    const double redGreen = (q1 * dp - p1 * dq) / a;
    const double yellowBlue = s1 * (p1 * dp + q1 * dq) / (b * r2) - ds / b;
    const double lightness = 0.279 * (p1 * dp + q1 * dq) / a;
    return std::hypot(k1 * std::hypot(redGreen, yellowBlue), k2 * lightness);
}

TEST(VarlumCalculatorDifferencesTest, FmcIIFollowsThePublishedFormulaWeightedByTheReference)
{
    const HvMeasureConditions conditions = Absolute();
    const std::vector<HvSpectrum> spectra
        = {Spectrum(0.5f, 0.02f), Spectrum(0.45f, -0.01f), Spectrum(0.2f, 0.005f), Spectrum(0.8f, -0.02f)};
    for (const HvSpectrum& reference : spectra) {
        // All 16 ordered pairs are run, including each spectrum against itself. There the expected
        // value is 0 and the relative tolerance vanishes, which is why 1e-6 is added to it.
        for (const HvSpectrum& sample : spectra) {
            HvColorVector r;
            HvColorVector s;
            ASSERT_TRUE(VarlumCalculator::GetVector_CIEXYZ(reference, conditions, r));
            ASSERT_TRUE(VarlumCalculator::GetVector_CIEXYZ(sample, conditions, s));
            const double expected = PublishedFmcII(r, s);
            EXPECT_NEAR(VarlumCalculator::GetDeltaE_FMCII(reference, sample, conditions), expected,
                1e-4 * expected + 1e-6);
        }
    }
    EXPECT_NE(VarlumCalculator::GetDeltaE_FMCII(spectra[0], spectra[1], conditions),
        VarlumCalculator::GetDeltaE_FMCII(spectra[1], spectra[0], conditions));
    // A black reference has P = Q = 0 and thus an ellipse of no size to divide by.
    EXPECT_EQ(VarlumCalculator::GetDeltaE_FMCII(Spectrum(0.0f, 0.0f), spectra[0], conditions), kFailure);
}

TEST(VarlumCalculatorDifferencesTest, CieluvDifferenceIsDominatedByLightnessAsTheChromaticityEntersUnscaled)
{
    const HvMeasureConditions conditions = Absolute();
    const HvSpectrum reference = Spectrum(0.5f, 0.02f);
    const HvSpectrum sample = Spectrum(0.3f, -0.01f);
    // Only the size of this difference counts for the bounds below: the result must exceed it, as
    // the chromaticity still adds something, but by less than 0.1.
    const float lightness = LabOf(reference, conditions)[0] - LabOf(sample, conditions)[0];
    const float difference = VarlumCalculator::GetDeltaE_CIELUV(reference, sample, conditions);
    EXPECT_GT(difference, std::fabs(lightness));
    EXPECT_LT(difference, std::fabs(lightness) + 0.1f);
    EXPECT_EQ(VarlumCalculator::GetDeltaE_CIELUV(reference, reference, conditions), 0.0f);
}

TEST(VarlumCalculatorDifferencesTest, SpectraThatCannotBeConvertedGiveTheFailureValue)
{
    // Relative values need a paper white, and once set it stays for the process: ask in a new one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code alone: 0 if all seven functions returned the failure
    // value, otherwise 1, without telling which one differed. Keep one object per declaration,
    // since a comma outside parentheses would split the macro's arguments.
    EXPECT_EXIT(
        {
            HvMeasureConditions paper;
            paper.SetMeasureCondition("Colorimetric.WhiteBase", "Paper");
            const HvSpectrum a = Spectrum(0.5f, 0.02f);
            const HvSpectrum b = Spectrum(0.4f, 0.0f);
            const bool right = VarlumCalculator::GetDeltaE_CIELAB(a, b, paper) == kFailure
                && VarlumCalculator::GetDeltaE_94(a, b, paper, 1.0f, 1.0f, 1.0f) == kFailure
                && VarlumCalculator::GetDeltaE_CMC(a, b, paper, 2.0f, 1.0f) == kFailure
                && VarlumCalculator::GetDeltaE_2000(a, b, paper, 1.0f, 1.0f, 1.0f) == kFailure
                && VarlumCalculator::GetDeltaE_FMCII(a, b, paper) == kFailure
                && VarlumCalculator::GetDeltaE_CIELUV(a, b, paper) == kFailure
                && VarlumCalculator::GetDeltaE_kv(a, b, paper) == kFailure;
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Ostrel::Varlum::Internals
