/*
 * Checks the colour conversions of VarlumCalculator against Little CMS, against formulas repeated
 * in the tests and against figures computed apart from the library. Short builders make the
 * conditions, spectra and tagged vectors; a conversion starts from a spectrum with the conditions
 * asked for, or from a vector that carries its own, and writes into an output vector. It returns
 * false and leaves that vector alone when it cannot be done, for instance when a paper white is
 * asked for and none is set. That paper white is state shared through BaseCalculator, so the tests
 * run in a fixture that clears it.
 */
#include "Varlum/Internals/VarlumCalculator.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Utilities/Tools/SmartPointer.h"
#include "Varlum/Internals/BaseCalculator.h"
#include "Varlum/Internals/HvSample.h"
#include "Varlum/Internals/HvXYZ.h"

namespace Ostrel::Varlum::Internals {
namespace {

using Utilities::Tools::SmartPointer;

constexpr int kBands = HvSpectrum::kNumberOfValues;

// Takes the conditions by value, so the caller's set stays as it was. Calls can be nested to set
// several keys; the inner one is applied first.
HvMeasureConditions With(
    const std::string& xKey, const std::string& xValue, HvMeasureConditions xConditions = {})
{
    xConditions.SetMeasureCondition(xKey, xValue);
    return xConditions;
}

// The conditions given here belong to the spectrum itself and are separate from those passed to a
// conversion. They decide, for example, whether the values count as emitted light.
HvSpectrum Flat(float xValue, const HvMeasureConditions& xConditions = {})
{
    return HvSpectrum(std::vector<float>(kBands, xValue), xConditions);
}

// A smooth reflectance that rises towards the red.
HvSpectrum Reddish()
{
    std::vector<float> values(kBands);
    // A logistic curve centred on band 22: there the value is 0.05 + 0.8 / 2 = 0.45. It starts
    // near 0.05 at band 0 and reaches about 0.849 at band 35.
    for (int i = 0; i < kBands; ++i)
        values[i] = 0.05f + 0.8f / (1.0f + std::exp(static_cast<float>(22 - i) / 2.0f));
    return HvSpectrum(values);
}

HvColorVector Vector(float xFirst, float xSecond, float xThird, const std::string& xSpace,
    HvMeasureConditions xConditions = {})
{
    // Set after the caller's conditions, so xSpace wins over a space named there. Conversions that
    // start from a vector rely on this tag to tell what the three numbers mean.
    xConditions.SetMeasureCondition("ColorSpaceDescription.Type", xSpace);
    return HvColorVector(xFirst, xSecond, xThird, xConditions);
}

HvColorVector White(const HvMeasureConditions& xConditions = {})
{
    HvColorVector white;
    // Gives the XYZ of the white for the illuminant and observer in the conditions, scaled to Y =
    // 100.
    VarlumCalculator::GetNormValence(xConditions, white);
    return white;
}

void SetPaperWhite(const HvSpectrum* xPaper)
{
    // Stays empty when no paper is given; handing over the empty pointer is what removes an
    // earlier paper white.
    SmartPointer<HvSample> sample;
    if (xPaper != nullptr) {
        sample = SmartPointer<HvSample>(new HvSample);
        sample->SetSpectrum(*xPaper);
    }
    BaseCalculator::SetPaperWhitePointer(sample);
}

// The paper white is process-wide: every test starts and ends without one.
class VarlumCalculatorConversionsTest : public testing::Test {
protected:
    void SetUp() override { SetPaperWhite(nullptr); }
    // GoogleTest runs this even after a failed ASSERT in the test body, so a test that stops early
    // leaves no paper behind for the next one.
    void TearDown() override { SetPaperWhite(nullptr); }
};

TEST_F(VarlumCalculatorConversionsTest, XyzToLabAndBackAgreeWithLittleCms)
{
    for (const std::string illumination : {"D65", "D50", "A", "F11"}) {
        SCOPED_TRACE(illumination);
        const HvMeasureConditions conditions = With("Colorimetric.Illumination", illumination);
        const HvColorVector white = White(conditions);
        // Little CMS takes D50 when it gets no white, so the calculator's own white is passed to
        // compare both under the same illuminant.
        const cmsCIEXYZ cmsWhite = {white[0], white[1], white[2]};
        // The fixed seed repeats the same colours on each run, so a failure can be reproduced.
        std::mt19937 random(4);
        // Shares above 1 give colours slightly beyond the white, which the conversion must not
        // clip.
        std::uniform_real_distribution<double> share(0.0, 1.05);
        for (int n = 0; n < 200; ++n) {
            // Every fourth colour is dark enough for the linear segment.
            const double scale = n % 4 == 0 ? 0.008 : 1.0;
            // A dark share is at most 1.05 * 0.008 = 0.0084, below the 0.008856 where the cube
            // root takes over, so all three axes stay on the linear segment. C++ leaves open which
            // argument draws first, but the reference below is fed from the finished vector, so
            // the order does not affect the comparison.
            const HvColorVector xyz = Vector(static_cast<float>(share(random) * scale * white[0]),
                static_cast<float>(share(random) * scale * 100.0),
                static_cast<float>(share(random) * scale * white[2]), "CIEXYZ", conditions);
            HvColorVector lab;
            ASSERT_TRUE(VarlumCalculator::GetVector_CIELab(xyz, lab));
            // Read back from the stored floats, so both sides start from the same rounded numbers.
            const cmsCIEXYZ cmsXyz = {xyz[0], xyz[1], xyz[2]};
            cmsCIELab expected;
            cmsXYZ2Lab(&cmsWhite, &expected, &cmsXyz);
            EXPECT_NEAR(lab[0], expected.L, 0.001);
            EXPECT_NEAR(lab[1], expected.a, 0.001);
            EXPECT_NEAR(lab[2], expected.b, 0.001);

            HvColorVector back;
            // No white is passed, so it has to come from the conditions that the first conversion
            // left in lab. Losing them on the way would fail for illuminants other than the
            // default.
            ASSERT_TRUE(VarlumCalculator::GetVector_CIEXYZ(lab, back));
            const cmsCIELab cmsLab = {lab[0], lab[1], lab[2]};
            cmsCIEXYZ expectedXyz;
            cmsLab2XYZ(&cmsWhite, &expectedXyz, &cmsLab);
            EXPECT_NEAR(back[0], expectedXyz.X, 0.001);
            EXPECT_NEAR(back[1], expectedXyz.Y, 0.001);
            EXPECT_NEAR(back[2], expectedXyz.Z, 0.001);
            // Closes the round trip against the starting colour itself, without Little CMS in
            // between.
            EXPECT_NEAR(back[1], xyz[1], 0.001);
        }
    }
}

TEST_F(VarlumCalculatorConversionsTest, LChAgreesWithLittleCmsAndNeverGivesAHueOfZero)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    for (int n = 0; n < 100; ++n) {
        const HvColorVector lab = Vector(
            50.0f, static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)), "CIELab");
        HvColorVector lch;
        VarlumCalculator::GetVector_CIELCh_ab(lab, lch);
        const cmsCIELab cmsLab = {lab[0], lab[1], lab[2]};
        cmsCIELCh expected;
        cmsLab2LCh(&expected, &cmsLab);
        EXPECT_NEAR(lch[1], expected.C, 0.001);
        EXPECT_NEAR(lch[2], expected.h, 0.001);
    }
    struct Case {
        float a;
        float b;
        float chroma;
        float hue;
    };
    // These hues are fixed apart from Little CMS, which gives 0 where 360 is expected here. In the
    // last row b is so small that it counts as zero, so the hue is 360 and not the 315 of the
    // plain angle, while the chroma is still computed as 5e-6 times the square root of 2.
    const Case cases[] = {{0, 0, 0, 360}, {3, 0, 3, 360}, {0, 2, 2, 90}, {-2, 0, 2, 180}, {0, -2, 2, 270},
        {3, 4, 5, 53.130102f}, {5e-6f, -5e-6f, 7.0710678e-6f, 360}};
    for (const Case& c : cases) {
        HvColorVector lch;
        VarlumCalculator::GetVector_CIELCh_ab(Vector(42, c.a, c.b, "CIELab"), lch);
        // Lightness is handed through unchanged, so it is compared exactly.
        EXPECT_EQ(lch[0], 42.0f);
        EXPECT_FLOAT_EQ(lch[1], c.chroma) << c.a << ", " << c.b;
        EXPECT_FLOAT_EQ(lch[2], c.hue) << c.a << ", " << c.b;
    }
}

TEST_F(VarlumCalculatorConversionsTest, BlackWhiteAndNegativeLightness)
{
    HvColorVector lab;
    ASSERT_TRUE(VarlumCalculator::GetVector_CIELab(Flat(0.0f), HvMeasureConditions(), lab));
    // Exact zeros are expected: black puts the same constant on all three axes, which cancels in
    // a* and b* and is taken off in L*.
    EXPECT_EQ(lab[0], 0.0f);
    EXPECT_EQ(lab[1], 0.0f);
    EXPECT_EQ(lab[2], 0.0f);
    HvColorVector xyz;
    VarlumCalculator::GetVector_CIEXYZ(Vector(0, 0, 0, "CIELab"), xyz);
    EXPECT_EQ(xyz[0], 0.0f);
    EXPECT_EQ(xyz[1], 0.0f);
    EXPECT_EQ(xyz[2], 0.0f);

    const HvColorVector white = White();
    VarlumCalculator::GetVector_CIELab(Vector(white[0], white[1], white[2], "CIEXYZ"), lab);
    EXPECT_NEAR(lab[0], 100.0f, 1e-4);
    EXPECT_NEAR(lab[1], 0.0f, 1e-4);
    EXPECT_NEAR(lab[2], 0.0f, 1e-4);

    // A negative Y clamps L* at 0 and leaves a* and b* as they come.
    VarlumCalculator::GetVector_CIELab(Vector(10, -1, 10, "CIEXYZ"), lab);
    EXPECT_EQ(lab[0], 0.0f);
    // With Y below 0, the Y term is smaller than those of X and Z. a* grows with X minus Y and so
    // is positive; b* grows with Y minus Z and so is negative.
    EXPECT_GT(lab[1], 0.0f);
    EXPECT_LT(lab[2], 0.0f);
}

TEST_F(VarlumCalculatorConversionsTest, PaperWhiteBaseDividesByThePaperAndFailsWithoutOne)
{
    const HvMeasureConditions paper = With("Colorimetric.WhiteBase", "Paper");
    // Filled with recognisable values, so that any write by a failed conversion shows up. The
    // constructor takes three components, and the fourth is set on its own.
    HvColorVector result(1, 2, 3, HvMeasureConditions());
    result[3] = 4;
    EXPECT_FALSE(VarlumCalculator::GetVector_CIEXYZ(Reddish(), paper, result));
    EXPECT_FALSE(VarlumCalculator::GetVector_CIELab(Reddish(), paper, result));
    EXPECT_FALSE(VarlumCalculator::GetVector_CIELCh_ab(Reddish(), paper, result));
    EXPECT_EQ(result[0], 1.0f);
    EXPECT_EQ(result[2], 3.0f);
    // The conditions must be untouched as well, or the old numbers would be labelled with the
    // conditions of a result that was not made.
    EXPECT_EQ(result.GetMeasureConditions(), HvMeasureConditions());

    const HvSpectrum half = Flat(0.5f);
    SetPaperWhite(&half);
    HvColorVector relative;
    HvColorVector absolute;
    // 0.25 on a paper of 0.5 is a reflectance of 0.5. Both numbers are powers of two, so the
    // division is exact and the results can be compared without tolerance.
    ASSERT_TRUE(VarlumCalculator::GetVector_CIEXYZ(Flat(0.25f), paper, relative));
    VarlumCalculator::GetVector_CIEXYZ(Flat(0.5f), HvMeasureConditions(), absolute);
    for (short axis = 0; axis < 3; ++axis)
        EXPECT_EQ(relative[axis], absolute[axis]);
    EXPECT_EQ(result[3], 4.0f);
}

TEST_F(VarlumCalculatorConversionsTest, AnEmissionSpectrumIsWeightedWithoutIlluminantOrPaper)
{
    const HvSpectrum light = Flat(1.0f, With("Colorimetric.Illumination", "Emission"));
    HvColorVector xyz;
    // Succeeds although no paper is set, because the spectrum itself is marked as emission. The
    // conditions asked for name no illuminant, so the "Emission" found in the result comes from
    // the spectrum.
    ASSERT_TRUE(VarlumCalculator::GetVector_CIEXYZ(light, With("Colorimetric.WhiteBase", "Paper"), xyz));
    EXPECT_EQ(xyz.GetMeasureConditions().GetMeasureCondition("Colorimetric.Illumination"), "Emission");
    // Each band is 1, so Y is 0.683 times the sum of the observer's second curve at 1 nm, about
    // 106.86, which makes 72.98.
    EXPECT_NEAR(xyz[1], 72.98, 0.01);

    // Emission conditions on a reflectance spectrum keep the paper rule.
    EXPECT_FALSE(VarlumCalculator::GetVector_CIEXYZ(Flat(1.0f),
        With("Colorimetric.WhiteBase", "Paper", With("Colorimetric.Illumination", "Emission")), xyz));
}

TEST_F(VarlumCalculatorConversionsTest, LightIsSeenAgainstTheEqualEnergyWhiteAtAnyLevel)
{
    // CIE D65 at 380 to 730 nm in 10 nm steps (CIE 15, 1 nm table).
    const std::vector<float> d65 = {49.9755f, 54.6482f, 82.7549f, 91.486f, 93.4318f, 86.6823f, 104.865f,
        117.008f, 117.812f, 114.861f, 115.923f, 108.811f, 109.355f, 107.802f, 104.79f, 107.689f, 104.405f,
        104.046f, 100.0f, 96.3342f, 95.788f, 88.6856f, 90.0062f, 89.5991f, 87.6987f, 83.2886f, 83.6992f,
        80.0268f, 80.2146f, 82.2778f, 78.2842f, 69.7213f, 71.6091f, 74.349f, 61.604f, 69.8856f};
    // Works on a copy, so the calls below start from the full table. Dividing changes the level
    // and keeps the shape of the light.
    auto scaled = [&](float xDivisor) {
        std::vector<float> values(d65);
        for (float& value : values)
            value /= xDivisor;
        return values;
    };
    // As a worked row, equal energy at 1.0 has Y = 72.98, and 116 times the cube root of 0.7298
    // minus 16 gives 88.44. At 0.001 the ratio 0.00073 is on the linear segment, and 903.3 times
    // it gives 0.659.
    struct Case {
        std::string what;
        std::vector<float> light;
        double lightness;
        double a;
        double b;
    };
    // Computed apart from the library in double precision from the CIE 15 tables: the bands interpolated
    // to 1 nm over 360 to 780 nm (quadratic in the end intervals, cubic elsewhere, end values continued),
    // weighted with 0.683 times the 2 degree observer, and taken to L*a*b* against the equal-energy white
    // (100.00767, 100, 100.03325). L* is relative to Y = 100, so bright light goes above 100.
    const Case cases[] = {
        {"dim equal energy", std::vector<float>(kBands, 0.001f), 0.65925, 0.0, 0.0},
        {"equal energy", std::vector<float>(kBands, 1.0f), 88.43967, 0.0, 0.0},
        {"bright equal energy", std::vector<float>(kBands, 50.0f), 368.75904, 0.0, 0.0},
        {"glaring equal energy", std::vector<float>(kBands, 10000.0f), 2234.08452, 0.0, 0.0},
        {"D65 / 100", scaled(100.0f), 88.05468, -7.53995, -5.18221},
        {"D65 / 10", scaled(10.0f), 208.17902, -16.24434, -11.16474},
    };
    // Set on the spectra and on the conditions asked for. The spectrum's own mark is what makes it
    // light rather than reflectance.
    const HvMeasureConditions emission = With("Colorimetric.Illumination", "Emission");
    for (const Case& c : cases) {
        HvColorVector lab;
        ASSERT_TRUE(VarlumCalculator::GetVector_CIELab(HvSpectrum(c.light, emission), emission, lab));
        EXPECT_NEAR(lab[0], c.lightness, 0.01) << c.what;
        // The colour coordinates grow with the level: ten times the light multiplies a* and b* by
        // the cube root of 10, about 2.154, which takes -7.540 to -16.244 in the D65 rows. For
        // equal energy they stay at 0, since it is the white itself.
        EXPECT_NEAR(lab[1], c.a, 0.01) << c.what;
        EXPECT_NEAR(lab[2], c.b, 0.01) << c.what;
    }
}

TEST_F(VarlumCalculatorConversionsTest, ResultsCarryTheSpectrumsPhysicalFilter)
{
    const HvSpectrum filtered = Flat(0.5f, With("Physical.Filter", "UVCut"));
    // Asks for a different filter than the one the spectrum was measured with, so that the result
    // shows which of the two wins.
    const HvMeasureConditions asked
        = With("Physical.Filter", "Polarizer", With("Colorimetric.Illumination", "D50"));
    HvColorVector xyz;
    VarlumCalculator::GetVector_CIEXYZ(filtered, asked, xyz);
    EXPECT_EQ(xyz.GetMeasureConditions().GetMeasureCondition("Physical.Filter"), "UVCut");
    // The illuminant is a choice of the calculation and follows the conditions asked for, while
    // the filter is a fact of the measurement and follows the spectrum.
    EXPECT_EQ(xyz.GetMeasureConditions().GetMeasureCondition("Colorimetric.Illumination"), "D50");
    const HvColorVector white = White(asked);
    // A white has no measured spectrum behind it, so its filter is "No" even though the conditions
    // asked for "Polarizer".
    EXPECT_EQ(white.GetMeasureConditions().GetMeasureCondition("Physical.Filter"), "No");
    EXPECT_EQ(white[1], 100.0f);
}

TEST_F(VarlumCalculatorConversionsTest, UniformChromaticitiesOfXyzAndXyY)
{
    // The chromaticity of X = Y = Z: 4 / (1 + 15 + 3) = 4 / 19 for u and 9 / 19 for v. Black has
    // no chromaticity of its own and gets this one.
    const float u = 0.21052631735801697f;
    const float v = 0.4736842215061188f;
    struct Case {
        HvColorVector in;
        float u;
        float v;
        float y;
    };
    // In the second row Y is 0, so the given x and y are dropped in favour of the fallback. For
    // the last row the divisor is 95.047 + 1500 + 326.649 = 1921.696, so u is 380.188 / 1921.696 =
    // 0.19784 and v is 900 / 1921.696 = 0.46834.
    const Case cases[] = {
        {Vector(0, 0, 0, "CIEXYZ"), u, v, 0},
        {Vector(0.3f, 0.6f, 0, "CIExyY"), u, v, 0},
        {Vector(1.0f / 3, 1.0f / 3, 50, "CIExyY"), u, v, 50},
        {Vector(95.047f, 100, 108.883f, "CIEXYZ"), 0.19784f, 0.46834f, 100},
    };
    for (const Case& c : cases) {
        HvColorVector uv1976;
        HvColorVector uv1960;
        ASSERT_TRUE(VarlumCalculator::GetVector_CIEuvY1976(c.in, uv1976));
        ASSERT_TRUE(VarlumCalculator::GetVector_CIEuvY1960(c.in, uv1960));
        EXPECT_NEAR(uv1976[0], c.u, 1e-5);
        EXPECT_NEAR(uv1976[1], c.v, 1e-5);
        EXPECT_EQ(uv1976[2], c.y);
        EXPECT_EQ(uv1960[0], uv1976[0]);
        // The 1960 v is two thirds of the 1976 one. The doubling by addition mirrors the
        // calculation, since another form might round differently and break the exact comparison.
        EXPECT_EQ(uv1960[1], (uv1976[1] + uv1976[1]) / 3.0f);
        EXPECT_EQ(uv1960[2], c.y);
        EXPECT_EQ(
            uv1976.GetMeasureConditions().GetMeasureCondition("ColorSpaceDescription.Type"), "CIEuvY1976");
        EXPECT_EQ(
            uv1960.GetMeasureConditions().GetMeasureCondition("ColorSpaceDescription.Type"), "CIEuvY1960");
    }
    HvColorVector untouched(7, 8, 9, HvMeasureConditions());
    // A vector in CIELab is refused by both conversions rather than converted by way of XYZ, so
    // callers have to check the result.
    EXPECT_FALSE(VarlumCalculator::GetVector_CIEuvY1976(Vector(50, 0, 0, "CIELab"), untouched));
    EXPECT_FALSE(VarlumCalculator::GetVector_CIEuvY1960(Vector(50, 0, 0, "CIELab"), untouched));
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST_F(VarlumCalculatorConversionsTest, BlackTakesTheChromaticityOfAFlatSpectrum)
{
    // A spectrum just above black still has a well-defined chromaticity, which serves as the
    // reference for real black.
    HvColorVector flat;
    VarlumCalculator::GetVector_CIExyY(Flat(1e-5f), HvMeasureConditions(), flat);
    // The white point of D65 and the 2 degree observer.
    EXPECT_NEAR(flat[0], 0.31272, 1e-4);
    EXPECT_NEAR(flat[1], 0.32903, 1e-4);

    // The second vector is not zero, but its sum 1 - 1 + 0 is, and the sum is the divisor of x and
    // y. It therefore needs the same fallback as true black.
    for (const HvColorVector& black : {Vector(0, 0, 0, "CIEXYZ"), Vector(1, -1, 0, "CIEXYZ")}) {
        HvColorVector xyY;
        ASSERT_TRUE(VarlumCalculator::GetVector_CIExyY(black, xyY));
        EXPECT_EQ(xyY[0], flat[0]);
        EXPECT_EQ(xyY[1], flat[1]);
        // Y is passed on as it came, here 0 and -1; the fallback replaces x and y alone.
        EXPECT_EQ(xyY[2], black[1]);
    }

    HvColorVector luv;
    HvColorVector flatLuv;
    // From a spectrum, black takes u and v from the flat spectrum under the current illuminant,
    // not the equal-energy values that the vector conversions above fall back to.
    ASSERT_TRUE(VarlumCalculator::GetVector_CIELuv(Flat(0.0f), HvMeasureConditions(), luv));
    VarlumCalculator::GetVector_CIELuv(Flat(1e-5f), HvMeasureConditions(), flatLuv);
    EXPECT_EQ(luv[0], 0.0f);
    EXPECT_EQ(luv[1], flatLuv[1]);
    EXPECT_EQ(luv[2], flatLuv[2]);
}

TEST_F(VarlumCalculatorConversionsTest, LuvHoldsTheChromaticityItselfBesideLightness)
{
    HvColorVector luv;
    HvColorVector lab;
    HvColorVector xyz;
    HvColorVector lchuv;
    VarlumCalculator::GetVector_CIELuv(Reddish(), HvMeasureConditions(), luv);
    VarlumCalculator::GetVector_CIELab(Reddish(), HvMeasureConditions(), lab);
    VarlumCalculator::GetVector_CIEXYZ(Reddish(), HvMeasureConditions(), xyz);
    VarlumCalculator::GetVector_CIELCh_uv(Reddish(), HvMeasureConditions(), lchuv);
    // The grouping of the additions is part of the test: floats round at each step, so a different
    // order could miss the exact matches below by a last digit.
    const float d = 3.0f * xyz[2] + (15.0f * xyz[1] + xyz[0]);
    EXPECT_EQ(luv[0], lab[0]);
    // This is the plain u chromaticity, not the CIE u*, which would be 13 times L* times the
    // distance from the white. Code that expects the standard L*u*v* cannot use these two values
    // directly.
    EXPECT_EQ(luv[1], 4.0f * xyz[0] / d);
    EXPECT_EQ(luv[2], 9.0f * xyz[1] / d);
    EXPECT_EQ(lchuv[0], luv[0]);
    // Chroma is therefore the distance from the origin of the chromaticity plane. Both coordinates
    // are positive for real colours, which is why the hue lies between 0 and 90.
    EXPECT_FLOAT_EQ(lchuv[1], std::sqrt(luv[1] * luv[1] + luv[2] * luv[2]));
    EXPECT_GT(lchuv[2], 0.0f);
    EXPECT_LT(lchuv[2], 90.0f);
}

TEST_F(VarlumCalculatorConversionsTest, HunterLabAndRxRyRzOfTheWhiteAndOfBlack)
{
    const HvSpectrum white = Flat(1.0f);
    HvColorVector hunter;
    HvColorVector filterValues;
    VarlumCalculator::GetVector_HunterLab(white, HvMeasureConditions(), hunter);
    VarlumCalculator::GetVector_RxRyRz(white, HvMeasureConditions(), filterValues);
    EXPECT_NEAR(hunter[0], 100.0f, 1e-4);
    EXPECT_NEAR(hunter[1], 0.0f, 1e-3);
    EXPECT_NEAR(hunter[2], 0.0f, 1e-3);
    // All three filter values are scaled to their own white, so a perfect reflector gives 100 on
    // each axis and not the X and Z of the illuminant.
    for (short axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(filterValues[axis], 100.0f, 1e-3) << axis;

    VarlumCalculator::GetVector_HunterLab(Flat(0.0f), HvMeasureConditions(), hunter);
    // Black comes out as about 0.001 rather than 0. The literal is compared exactly, so a change
    // to this lower bound shows up here.
    EXPECT_EQ(hunter[0], 0.0009999999310821295f);
    VarlumCalculator::GetVector_HunterLab(Flat(-0.1f), HvMeasureConditions(), hunter);
    // A negative spectrum has a negative Y, whose square root is NaN; it is passed on to the
    // caller and not clamped as L* is. NaN is unequal to itself, so isnan is needed for the check.
    EXPECT_TRUE(std::isnan(hunter[0]));
    EXPECT_TRUE(std::isnan(hunter[1]));
}

TEST_F(VarlumCalculatorConversionsTest, EveryFormFailsWithoutPaperWhite)
{
    const HvMeasureConditions paper = With("Colorimetric.WhiteBase", "Paper");
    using Form = bool (*)(const HvSpectrum&, const HvMeasureConditions&, HvColorVector&);
    // The element type Form picks the overload that takes a spectrum, since some of these names
    // also exist for vectors. The XYZ, Lab and LCh forms have their own test further up.
    const Form forms[] = {VarlumCalculator::GetVector_CIELuv, VarlumCalculator::GetVector_CIELCh_uv,
        VarlumCalculator::GetVector_CIExyY, VarlumCalculator::GetVector_HunterLab,
        VarlumCalculator::GetVector_RxRyRz};
    for (Form form : forms) {
        // A fresh result for each form, so a write by one cannot be mistaken for the work of the
        // next.
        HvColorVector result(1, 2, 3, HvMeasureConditions());
        EXPECT_FALSE(form(Reddish(), paper, result));
        EXPECT_EQ(result[1], 2.0f);
    }
}

} // namespace
} // namespace Ostrel::Varlum::Internals
