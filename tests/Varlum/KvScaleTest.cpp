#include "Varlum/Internals/KvScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ostrel::Varlum::Internals {
namespace {

struct Figure {
    float input;
    float expected;
    float tolerance;
};

TEST(KvScaleTest, LightnessFollowsTheIntegralOfTheCmcWeightAcrossItsKnee)
{
    const std::vector<Figure> figures
        = {{0.0f, 0.0f, 0.0f}, {10.0f, 19.5695f, 6e-5f}, {15.9f, 31.1155f, 6e-5f}, {16.0f, 31.3112f, 6e-5f},
            {20.0f, 38.4800f, 6e-5f}, {50.0f, 73.7647f, 6e-5f}, {100.0f, 112.2186f, 6e-5f}};
    for (const Figure& f : figures)
        EXPECT_NEAR(KvScale::Lightness(f.input), f.expected, f.tolerance) << "L* " << f.input;
}

TEST(KvScaleTest, ChromaFollowsTheIntegralOfTheCmcWeight)
{
    const std::vector<Figure> figures = {{0.0f, 3.6e-6f, 1e-7f}, {1.0f, 1.49445f, 6e-6f},
        {10.0f, 11.0860f, 6e-5f}, {50.0f, 32.3013f, 6e-5f}, {100.0f, 48.9148f, 6e-5f}};
    for (const Figure& f : figures)
        EXPECT_NEAR(KvScale::Chroma(f.input), f.expected, f.tolerance) << "C* " << f.input;
}

TEST(KvScaleTest, HueCorrectionLeavesTheFullCircleInPlace)
{
    const std::vector<Figure> figures
        = {{360.0f, 360.0f, 3e-5f}, {45.0f, 52.8032f, 6e-5f}, {90.0f, 114.7317f, 6e-5f},
            {180.0f, 193.4748f, 6e-5f}, {270.0f, 274.1946f, 6e-5f}, {0.5f, 0.43530f, 6e-6f}};
    for (const Figure& f : figures)
        EXPECT_NEAR(KvScale::Hue(f.input), f.expected, f.tolerance) << "h " << f.input;

    float previous = KvScale::Hue(0.25f);
    EXPECT_GT(previous, 0.0f);
    for (float hue = 0.5f; hue <= 360.0f; hue += 0.25f) {
        const float corrected = KvScale::Hue(hue);
        ASSERT_GT(corrected, previous) << "h " << hue;
        previous = corrected;
    }
}

} // namespace
} // namespace Ostrel::Varlum::Internals
