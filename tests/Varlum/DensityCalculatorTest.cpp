#include "Varlum/Internals/DensityCalculator.h"

#include "Varlum/HvMeasureConditions.h"

#include <gtest/gtest.h>

using namespace Ostrel::Varlum;
using Internals::DensityCalculator;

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
