#include "Varlum/Internals/HvIllumination.h"

#include <gtest/gtest.h>

using Ostrel::Varlum::HvIlluminationTYPE;
using Ostrel::Varlum::Internals::HvIllumination;

TEST(HvIlluminationTest, DefaultIsUndefinedWithoutLampOrTemperature)
{
    const HvIllumination illumination;
    EXPECT_EQ(illumination.GetType(), HvIlluminationTYPE::Undefined);
    EXPECT_EQ(illumination.GetFNumber(), 0);
    EXPECT_EQ(illumination.GetTemperature(), 0);
    EXPECT_EQ(illumination, HvIllumination(HvIlluminationTYPE::Undefined));
}

TEST(HvIlluminationTest, EqualityComparesAllThreeFieldsWhateverTheType)
{
    HvIllumination warm(HvIlluminationTYPE::D65);
    warm.SetTemperature(6500);
    EXPECT_NE(warm, HvIllumination(HvIlluminationTYPE::D65));

    HvIllumination lamp(HvIlluminationTYPE::F2);
    lamp.SetFNumber(2);
    EXPECT_NE(lamp, HvIllumination(HvIlluminationTYPE::F2));
    EXPECT_NE(HvIllumination(HvIlluminationTYPE::D50), HvIllumination(HvIlluminationTYPE::D55));
    EXPECT_EQ(lamp, lamp);
}
