#include "Varlum/HvSpectrum.h"

#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace Ostrel::Varlum;
using ::testing::HasSubstr;
namespace V = Vocabulary;

namespace {

std::vector<float> Ramp()
{
    std::vector<float> values(36);
    std::iota(values.begin(), values.end(), 0.5F);
    return values;
}

} // namespace

TEST(HvSpectrumTest, OnlyThirtySixValuesMakeASpectrum)
{
    const HvMeasureConditions conditions;
    for (size_t size : {0, 35, 37}) {
        const std::vector<float> values(size, 1.0F);
        for (int form = 0; form < 2; ++form) {
            try {
                if (form == 0)
                    HvSpectrum spectrum(values);
                else
                    HvSpectrum spectrum(values, conditions);
                ADD_FAILURE() << "accepted " << size << " values";
            } catch (const VarlumException& e) {
                EXPECT_STREQ(e.what(),
                    "Illegal spectrum size! (only spectral values [380 - 730nm, 10nm "
                    "resolution] are supported");
                ASSERT_EQ(e.GetLocations().size(), 2U);
                for (const auto& location : e.GetLocations())
                    EXPECT_THAT(location, HasSubstr("HvSpectrum::HvSpectrum(): Varlum/HvSpectrum.cpp:"));
            }
        }
    }
    EXPECT_EQ(HvSpectrum(Ramp()).GetValues(), Ramp());
}

TEST(HvSpectrumTest, DefaultSpectrumHoldsThirtySixZeros)
{
    const HvSpectrum spectrum;
    EXPECT_EQ(spectrum.GetValues(), std::vector<float>(36, 0.0F));
    EXPECT_EQ(spectrum.GetNumberOfValues(), 36);
    EXPECT_FALSE(spectrum.HasPositiveValue());
    EXPECT_EQ(spectrum.GetMeasureConditions(), HvMeasureConditions());
}

TEST(HvSpectrumTest, HasPositiveValueNeedsOneValueAboveZero)
{
    std::vector<float> values(36, -1.0F);
    values[3] = 0.0F;
    values[20] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(HvSpectrum(values).HasPositiveValue());
    values[35] = 1e-30F;
    EXPECT_TRUE(HvSpectrum(values).HasPositiveValue());
}

TEST(HvSpectrumTest, BandsMapToWavelengthsAndBack)
{
    const HvSpectrum spectrum;
    const std::pair<uint16_t, uint16_t> bandToWavelength[]
        = {{0, 380}, {1, 390}, {35, 730}, {36, 0}, {65535, 0}};
    for (const auto& [band, wavelength] : bandToWavelength)
        EXPECT_EQ(spectrum.GetWaveLength(band), wavelength) << band;
    const std::pair<uint16_t, uint16_t> wavelengthToBand[] = {{380, 0}, {389, 0}, {390, 1}, {555, 17},
        {730, 35}, {739, 35}, {740, 0}, {379, 0}, {0, 0}, {65535, 0}};
    for (const auto& [wavelength, band] : wavelengthToBand)
        EXPECT_EQ(spectrum.GetArrayIndex(wavelength), band) << wavelength;
    for (uint16_t band = 0; band < 36; ++band)
        EXPECT_EQ(spectrum.GetArrayIndex(spectrum.GetWaveLength(band)), band);
}

TEST(HvSpectrumTest, ElementAccessReachesTheBandValues)
{
    HvSpectrum spectrum(Ramp());
    EXPECT_EQ(spectrum[0], 0.5F);
    EXPECT_EQ(spectrum[35], 35.5F);
    spectrum[35] = -2.0F;
    EXPECT_EQ(spectrum.GetValues()[35], -2.0F);
}

TEST(HvSpectrumTest, CopiesEqualTheirSourceUntilOneDiffers)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::SpectrumTypeKey, "Emission");
    const HvSpectrum source(Ramp(), conditions);
    HvSpectrum copy(source);
    EXPECT_EQ(copy, source);
    EXPECT_EQ(copy.GetMeasureConditions().GetMeasureCondition(V::SpectrumTypeKey), "Emission");
    EXPECT_EQ(copy.GetPhysMeasCond(), conditions);

    HvSpectrum assigned;
    assigned = source;
    EXPECT_EQ(assigned, source);
    assigned = assigned; // NOLINT(clang-diagnostic-self-assign-overloaded): the case under test
    EXPECT_EQ(assigned, source);

    copy[17] = copy[17] + 1.0F;
    EXPECT_FALSE(copy == source);
    EXPECT_FALSE(HvSpectrum(Ramp()) == source) << "the conditions differ";
}

TEST(HvSpectrumTest, ASpectrumHoldingNaNDiffersFromItsOwnCopy)
{
    std::vector<float> values = Ramp();
    values[9] = std::numeric_limits<float>::quiet_NaN();
    const HvSpectrum spectrum(values);
    EXPECT_FALSE(spectrum == HvSpectrum(spectrum));
}
