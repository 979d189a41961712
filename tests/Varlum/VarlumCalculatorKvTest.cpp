/*
 * Checks the kv colour vectors and their difference. A spectrum is converted to CIE LCh, KvScale
 * rescales lightness, chroma and hue one by one, and the LABkv form is the same point in Cartesian
 * coordinates, so each vector is tested against the one before it. The difference is tested
 * against the plain distance of two LABkv vectors. The failure test runs in a child process,
 * because a paper white set earlier could let the conversion succeed.
 */
#include "Varlum/Internals/VarlumCalculator.h"

#include "Varlum/Internals/KvScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Ostrel::Varlum::Internals {
namespace {

HvSpectrum Spectrum(float xBase, float xSlope)
{
    std::vector<float> values;
    values.reserve(HvSpectrum::kNumberOfValues);
    // Band 17 is the pivot: Spectrum(0.4f, 0.015f) starts at 0.4 − 17 · 0.015 = 0.145.
    for (int band = 0; band < HvSpectrum::kNumberOfValues; ++band)
        values.push_back(xBase + xSlope * static_cast<float>(band - 17));
    return HvSpectrum(values);
}

HvMeasureConditions Absolute()
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.WhiteBase", "Absolute");
    return conditions;
}

TEST(VarlumCalculatorKvTest, KvVectorsRescaleTheCieLChOfTheSpectrum)
{
    HvMeasureConditions conditions = Absolute();
    // An observer other than the default, so that comparing the conditions below can notice any
    // that were not carried over.
    conditions.SetMeasureCondition("Colorimetric.Observer", "TenDegree");
    for (const HvSpectrum& spectrum :
        {Spectrum(0.4f, 0.015f), Spectrum(0.6f, -0.02f), Spectrum(0.05f, 0.0f)}) {
        HvColorVector lch;
        ASSERT_TRUE(VarlumCalculator::GetVector_CIELCh_ab(spectrum, conditions, lch));

        HvColorVector lchKv;
        lchKv[3] = 5.0f;
        ASSERT_TRUE(VarlumCalculator::GetVector_LCHkv(spectrum, conditions, lchKv));
        EXPECT_EQ(lchKv[0], KvScale::Lightness(lch[0]));
        EXPECT_EQ(lchKv[1], KvScale::Chroma(lch[1]));
        EXPECT_EQ(lchKv[2], KvScale::Hue(lch[2]));
        EXPECT_EQ(lchKv[3], 5.0f);
        EXPECT_EQ(lchKv.GetMeasureConditions(), lch.GetMeasureConditions());

        HvColorVector labKv;
        ASSERT_TRUE(VarlumCalculator::GetVector_LABkv(spectrum, conditions, labKv));
        // The hue is in degrees, while std::cos and std::sin take radians. Lightness passes
        // through unchanged and is compared exactly; the other two are worked out again here in
        // double and may round differently.
        const double angle = lchKv[2] * 3.141592653589793 / 180.0;
        EXPECT_EQ(labKv[0], lchKv[0]);
        EXPECT_NEAR(labKv[1], lchKv[1] * std::cos(angle), 1e-5);
        EXPECT_NEAR(labKv[2], lchKv[1] * std::sin(angle), 1e-5);
        EXPECT_EQ(labKv.GetMeasureConditions(), lch.GetMeasureConditions());
    }
}

TEST(VarlumCalculatorKvTest, KvDifferenceIsTheDistanceOfTheLabKvVectorsEitherWayRound)
{
    const HvMeasureConditions conditions = Absolute();
    const HvSpectrum reference = Spectrum(0.4f, 0.015f);
    const HvSpectrum sample = Spectrum(0.45f, 0.01f);
    HvColorVector r;
    HvColorVector s;
    ASSERT_TRUE(VarlumCalculator::GetVector_LABkv(reference, conditions, r));
    ASSERT_TRUE(VarlumCalculator::GetVector_LABkv(sample, conditions, s));
    const float difference = VarlumCalculator::GetDeltaE_kv(reference, sample, conditions);
    EXPECT_NEAR(difference, std::hypot(r[0] - s[0], r[1] - s[1], r[2] - s[2]), 1e-5);
    EXPECT_GT(difference, 0.5f);
    // No weight depends on the reference, and squaring drops the sign of each component, so the
    // distance is the same both ways to the last bit.
    EXPECT_EQ(VarlumCalculator::GetDeltaE_kv(sample, reference, conditions), difference);
    EXPECT_EQ(VarlumCalculator::GetDeltaE_kv(reference, reference, conditions), 0.0f);
}

TEST(VarlumCalculatorKvTest, ASpectrumWithoutCieLChLeavesTheVectorUntouched)
{
    // Relative values need a paper white, and once set it stays for the process: ask in a new one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both calls get the same vector, preset to 1, 2, 3, so a write by either of them before it
    // fails turns the exit code to 1.
    EXPECT_EXIT(
        {
            HvMeasureConditions paper;
            paper.SetMeasureCondition("Colorimetric.WhiteBase", "Paper");
            HvColorVector untouched(1.0f, 2.0f, 3.0f, HvMeasureConditions());
            const bool right = !VarlumCalculator::GetVector_LCHkv(Spectrum(0.5f, 0.0f), paper, untouched)
                && !VarlumCalculator::GetVector_LABkv(Spectrum(0.5f, 0.0f), paper, untouched)
                && untouched[0] == 1.0f && untouched[1] == 2.0f && untouched[2] == 3.0f;
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Ostrel::Varlum::Internals
