/*
 * Checks the conversions between L*a*b*, CMYK, RGB and XYZ, along with the gamma tables behind the
 * L*a*b* to RGB path. Those tables are static members of BaseCalculator, filled by the first such
 * conversion; the fixture triggers that once, so the tests can run alone or in another order.
 * Results go into an output vector, and some tests preset parts of it to tell what a conversion
 * overwrites from what it leaves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Varlum/Internals/BaseCalculator.h"
#include "Varlum/Internals/VarlumCalculator.h"

namespace Ostrel::Varlum::Internals {
namespace {

HvColorVector Vector(float xFirst, float xSecond, float xThird, float xFourth, const std::string& xSpace)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("ColorSpaceDescription.Type", xSpace);
    HvColorVector vector(xFirst, xSecond, xThird, conditions);
    vector[3] = xFourth;
    return vector;
}

std::string Condition(const HvColorVector& xVector, const std::string& xKey)
{
    return xVector.GetMeasureConditions().GetMeasureCondition(xKey);
}

float ByteOf(float xLinear)
{
    const float linear[3] = {xLinear, xLinear, xLinear};
    float bytes[3];
    BaseCalculator::LinearRGBToBytes(bytes, linear);
    EXPECT_EQ(bytes[1], bytes[0]);
    return bytes[0];
}

class VarlumCalculatorRgbTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The first L*a*b* to RGB conversion builds the gamma tables.
        HvColorVector rgb;
        // Only the side effect matters here; rgb is thrown away. Without it, a test that calls
        // LinearRGBToBytes or reads a table directly could find the tables unbuilt when run alone.
        VarlumCalculator::GetVector_CIELab_RGB(Vector(0, 0, 0, 0, "CIELab"), rgb);
    }
};

TEST_F(VarlumCalculatorRgbTest, GammaTablesCoverTheByteScaleInHalfSteps)
{
    EXPECT_TRUE(BaseCalculator::smGammaTablesBuilt);
    EXPECT_EQ(BaseCalculator::smGammaR[0], 0.0f);
    // Entry i stands for byte i / 2, scaled to 1 and raised to 1 / 0.45. Entry 510 is byte 255 and
    // so 1; the one after it is (255.5 / 255)^(1 / 0.45) ≈ 1.00436, just above the byte range.
    EXPECT_EQ(BaseCalculator::smGammaR[510], 1.0f);
    EXPECT_NEAR(BaseCalculator::smGammaR[511], 1.00436, 1e-5);
    EXPECT_FLOAT_EQ(BaseCalculator::smGammaG[255], static_cast<float>(std::pow(127.5 / 255.0, 1.0 / 0.45f)));
    for (int i = 0; i < BaseCalculator::kGammaTableSize; ++i)
        ASSERT_TRUE(BaseCalculator::smGammaR[i] == BaseCalculator::smGammaG[i]
            && BaseCalculator::smGammaG[i] == BaseCalculator::smGammaB[i])
            << i;
}

TEST_F(VarlumCalculatorRgbTest, LinearValuesBecomeBytesOfAGammaOf045)
{
    struct Case {
        float linear;
        float byte;
    };
    // 255 · 0.5^0.45 ≈ 186.7 becomes 186, so the fraction is cut off, not rounded. Values outside
    // 0 to 1 end at 0 or 255. NaN gives 255, in line with the table search, which puts NaN in its
    // last interval.
    const Case cases[] = {{1.0f, 255}, {2.0f, 255}, {0.5f, 186}, {0.18f, 117}, {0.001f, 11}, {0.0f, 0},
        {-0.5f, 0}, {std::numeric_limits<float>::quiet_NaN(), 255}};
    for (const Case& c : cases)
        EXPECT_EQ(ByteOf(c.linear), c.byte) << c.linear;
    // floor(255 * v^0.45) for values between the table entries.
    for (float v = 0.0005f; v < 1.0f; v *= 1.37f)
        EXPECT_NEAR(ByteOf(v), std::floor(255.0 * std::pow(v, 0.45)), 1.0) << v;
}

TEST_F(VarlumCalculatorRgbTest, TableSearchFindsTheLastEntryNotAboveTheValue)
{
    const float table[] = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(BaseCalculator::FindTableIndex(-1.0f, table, 8), -1);
    EXPECT_EQ(BaseCalculator::FindTableIndex(0.0f, table, 8), 0);
    EXPECT_EQ(BaseCalculator::FindTableIndex(3.5f, table, 8), 3);
    // The result stops at size − 2 even for the last entry itself, so index + 1 is still inside
    // the table for a caller that reads both ends of the interval.
    EXPECT_EQ(BaseCalculator::FindTableIndex(7.0f, table, 8), 6);
    EXPECT_EQ(BaseCalculator::FindTableIndex(99.0f, table, 8), 6);
    EXPECT_EQ(BaseCalculator::FindTableIndex(std::numeric_limits<float>::quiet_NaN(), table, 8), 6);
}

TEST_F(VarlumCalculatorRgbTest, LabBecomesRgbBytesAndKeepsTheRestOfTheOutput)
{
    HvMeasureConditions kept;
    kept.SetMeasureCondition("Colorimetric.DensityStandard", "ANSIT");
    HvColorVector rgb(9, 9, 9, kept);
    // The output starts with a fourth component and a density standard of its own; the conversion
    // must replace the three numbers and the colour space and leave those two.
    rgb[3] = 7;
    ASSERT_TRUE(VarlumCalculator::GetVector_CIELab_RGB(Vector(0, 0, 0, 0, "CIELab"), rgb));
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    EXPECT_EQ(rgb[2], 0.0f);
    EXPECT_EQ(rgb[3], 7.0f);
    EXPECT_EQ(Condition(rgb, "ColorSpaceDescription.Type"), "RGB");
    EXPECT_EQ(Condition(rgb, "Colorimetric.DensityStandard"), "ANSIT");

    // The D65 white is about linear (1, 1, 1).
    HvColorVector white;
    VarlumCalculator::GetVector_CIELab_RGB(Vector(100, 0, 0, 0, "CIELab"), white);
    HvColorVector again;
    VarlumCalculator::GetVector_CIELab_RGB(Vector(100, 0, 0, 0, "CIELab"), again);
    // Whole numbers show that the result is in byte steps, and the second run that the first left
    // nothing behind that changes it.
    for (short c = 0; c < 3; ++c) {
        EXPECT_GE(white[c], 250.0f) << c;
        EXPECT_EQ(white[c], std::floor(white[c]));
        EXPECT_EQ(again[c], white[c]);
    }
}

TEST_F(VarlumCalculatorRgbTest, CmykBecomesUnroundedRgb)
{
    struct Case {
        float c, m, y, k;
        double r, g, b;
    };
    // Full black and full C, M and Y each stop at 51, a fifth of 255, not at 0; half black lies
    // midway, at 153. 214.2 shows that nothing is rounded. Ink amounts of 150 and −20 still give
    // channels from 0 to 255.
    const Case cases[] = {
        {0, 0, 0, 0, 255, 255, 255},
        {100, 0, 0, 0, 0, 255, 255},
        {0, 0, 0, 100, 51, 51, 51},
        {100, 100, 100, 0, 51, 51, 51},
        {0, 0, 0, 50, 153, 153, 153},
        {50, 50, 50, 50, 89.25, 89.25, 89.25},
        {20, 40, 60, 0, 214.2, 163.2, 112.2},
        {150, 0, 0, 0, 0, 255, 255},
        {-20, 50, 50, 0, 255, 117.3, 117.3},
    };
    for (const Case& c : cases) {
        HvMeasureConditions kept;
        kept.SetMeasureCondition("Colorimetric.DensityStandard", "SPI");
        HvColorVector rgb(0, 0, 0, kept);
        ASSERT_TRUE(VarlumCalculator::GetVector_CMYK_RGB(Vector(c.c, c.m, c.y, c.k, "CMYK"), rgb));
        EXPECT_NEAR(rgb[0], c.r, 1e-4) << c.c << " " << c.m << " " << c.y << " " << c.k;
        EXPECT_NEAR(rgb[1], c.g, 1e-4) << c.c << " " << c.m << " " << c.y << " " << c.k;
        EXPECT_NEAR(rgb[2], c.b, 1e-4) << c.c << " " << c.m << " " << c.y << " " << c.k;
        EXPECT_EQ(Condition(rgb, "ColorSpaceDescription.Type"), "RGB");
        EXPECT_EQ(Condition(rgb, "Colorimetric.Illumination"), "D50");
        EXPECT_EQ(Condition(rgb, "Colorimetric.Observer"), "TwoDegree");
        EXPECT_EQ(Condition(rgb, "Colorimetric.WhiteBase"), "Absolute");
        EXPECT_EQ(Condition(rgb, "Colorimetric.DensityStandard"), "SPI");
    }
}

TEST_F(VarlumCalculatorRgbTest, RgbBecomesXyzUnderD50ThroughASquareLaw)
{
    HvColorVector white;
    ASSERT_TRUE(VarlumCalculator::GetVector_RGB_CIEXYZ(Vector(255, 255, 255, 0, "RGB"), white));
    EXPECT_EQ(white[0], 96.42f);
    EXPECT_EQ(white[1], 100.0f);
    EXPECT_EQ(white[2], 82.49f);
    EXPECT_EQ(Condition(white, "ColorSpaceDescription.Type"), "CIEXYZ");
    EXPECT_EQ(Condition(white, "Colorimetric.Illumination"), "D50");
    EXPECT_EQ(Condition(white, "Colorimetric.WhiteBase"), "Absolute");

    HvColorVector red;
    HvColorVector negative;
    HvColorVector half;
    VarlumCalculator::GetVector_RGB_CIEXYZ(Vector(255, 0, 0, 0, "RGB"), red);
    // A negative input keeps its sign although the value is squared, so −255 gives the exact
    // opposite of 255.
    VarlumCalculator::GetVector_RGB_CIEXYZ(Vector(-255, 0, 0, 0, "RGB"), negative);
    VarlumCalculator::GetVector_RGB_CIEXYZ(Vector(127.5f, 127.5f, 127.5f, 0, "RGB"), half);
    EXPECT_FLOAT_EQ(red[0], static_cast<float>(0.40130692 * 96.42));
    EXPECT_FLOAT_EQ(red[1], static_cast<float>(0.2073 * 100.0));
    for (short c = 0; c < 3; ++c) {
        EXPECT_EQ(negative[c], -red[c]) << c;
        // 127.5 is half of 255, and a square law makes that a quarter.
        EXPECT_FLOAT_EQ(half[c], white[c] / 4.0f) << c;
    }
}

TEST_F(VarlumCalculatorRgbTest, TheTwoRgbDirectionsAreNotInverses)
{
    // Callers rely on both definitions as they are: a round trip through L*a*b* does not come back.
    HvColorVector xyz;
    VarlumCalculator::GetVector_RGB_CIEXYZ(Vector(128, 128, 128, 0, "RGB"), xyz);
    HvColorVector lab;
    VarlumCalculator::GetVector_CIELab(xyz, lab);
    HvColorVector rgb;
    VarlumCalculator::GetVector_CIELab_RGB(lab, rgb);
    // Squaring 128 / 255 gives about 0.252, and the way back raises to 0.45 and not to 0.5. By the
    // exponents alone, 255 · 0.252^0.45 is near 137, not 128.
    EXPECT_GT(std::fabs(rgb[0] - 128.0f), 5.0f);
}

} // namespace
} // namespace Ostrel::Varlum::Internals
