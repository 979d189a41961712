/*
 * Checks when VarlumFilter builds its weights, what it answers while it has none, and what a
 * failed build leaves behind. SetMeasuringConditions builds the weights, operator[] hands out a
 * pointer to those of one axis, and GetFilterSum gives the white. The tests use that pointer as a
 * mark of identity: the same address means the weights were kept, another that they were rebuilt.
 * It is only compared, not read.
 */
#include "Varlum/Internals/VarlumFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utilities/Exceptions/Exceptions.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum::Internals {
namespace {

// Takes the conditions by value, so calls can be nested to set several keys without changing the
// caller's object.
HvMeasureConditions With(
    const std::string& xKey, const std::string& xValue, HvMeasureConditions xConditions = {})
{
    xConditions.SetMeasureCondition(xKey, xValue);
    return xConditions;
}

TEST(VarlumFilterTest, AnEmptyFilterHasNoWeightsAndAZeroWhite)
{
    const VarlumFilter filter;
    EXPECT_EQ(filter.GetFilterSum(0), 0.0f);
    EXPECT_EQ(filter.GetFilterSum(1), 0.0f);
    // Axis 3 is invalid but throws the same exception here, so the missing weights are noticed
    // before the axis is checked.
    for (uint16_t axis = 0; axis <= 3; ++axis) {
        try {
            filter[axis];
            FAIL() << "axis " << axis;
        } catch (const Utilities::Exceptions::NullPointerException& e) {
            ASSERT_FALSE(e.GetLocations().empty());
            EXPECT_NE(e.GetLocations().back().find("VarlumFilter::operator[]"), std::string::npos)
                << e.GetLocations().back();
        }
    }
}

TEST(VarlumFilterTest, AnInvalidAxisLeavesThroughBothOperators)
{
    VarlumFilter filter;
    // Without weights the call would fail with NullPointerException before it reached the axis
    // check.
    filter.SetMeasuringConditions(HvMeasureConditions());
    try {
        filter[3];
        FAIL();
    } catch (const VarlumException& e) {
        EXPECT_STREQ(e.what(), "Invalid Axis");
        const std::vector<std::string> locations(e.GetLocations().begin(), e.GetLocations().end());
        // The locations run from the innermost operator outwards, two from Weightfactors and then
        // the filter's own. The count is an ASSERT because indexing a shorter vector below would
        // be undefined.
        ASSERT_EQ(locations.size(), 3u);
        EXPECT_NE(locations[0].find("Weightfactors::operator[]"), std::string::npos) << locations[0];
        EXPECT_NE(locations[1].find("Weightfactors::operator[]"), std::string::npos) << locations[1];
        EXPECT_NE(locations[2].find("VarlumFilter::operator[]"), std::string::npos) << locations[2];
    }
}

TEST(VarlumFilterTest, OnlyIlluminationObserverOrUserIlluminantRebuildTheWeights)
{
    VarlumFilter filter;
    filter.SetMeasuringConditions(HvMeasureConditions());
    const float* d65 = filter[1];
    EXPECT_EQ(filter.GetFilterSum(1), 100.0f);
    EXPECT_NEAR(filter.GetFilterSum(0), 95.05, 0.01);
    EXPECT_EQ(filter.GetFilterSum(3), 0.0f);

    for (const auto& [key, value] :
        {std::pair<std::string, std::string> {"ColorSpaceDescription.Type", "CIEXYZ"},
            {"Colorimetric.WhiteBase", "Paper"}, {"Colorimetric.DensityStandard", "ANSIT"},
            {"Physical.SpectrumType", "Emission"}, {"Physical.Filter", "UVCut"}}) {
        // Each call starts from default conditions and changes one key, so a rebuild could be
        // traced to that key alone.
        filter.SetMeasuringConditions(With(key, value));
        EXPECT_EQ(filter[1], d65) << key;
    }

    filter.SetMeasuringConditions(With("Colorimetric.Observer", "TenDegree"));
    EXPECT_NE(filter[1], d65);
    EXPECT_NEAR(filter.GetFilterSum(0), 94.81, 0.01);
    const float* tenDegree = filter[1];
    filter.SetMeasuringConditions(
        With("Colorimetric.Illumination", "D50", With("Colorimetric.Observer", "TenDegree")));
    EXPECT_NE(filter[1], tenDegree);
    EXPECT_NEAR(filter.GetFilterSum(0), 96.72, 0.01);
}

TEST(VarlumFilterTest, AFailedBuildKeepsThePreviousWeights)
{
    VarlumFilter filter;
    const HvMeasureConditions d50 = With("Colorimetric.Illumination", "D50");
    filter.SetMeasuringConditions(d50);
    const float* weights = filter[0];
    const float white = filter.GetFilterSum(0);

    EXPECT_THROW(filter.SetMeasuringConditions(With("Colorimetric.Illumination", "Userdefined")),
        Utilities::Exceptions::NullPointerException);
    EXPECT_THROW(filter.SetMeasuringConditions(With("Colorimetric.Illumination", "Dxx, Temperature:0")),
        VarlumException);
    EXPECT_EQ(filter[0], weights);
    EXPECT_EQ(filter.GetFilterSum(0), white);
    // Asking for D50 again must not rebuild. Had a failed call already stored its conditions, D50
    // would look like a change here and the address would differ.
    filter.SetMeasuringConditions(d50);
    EXPECT_EQ(filter[0], weights);
}

TEST(VarlumFilterTest, AFailedFirstBuildLeavesTheFilterEmpty)
{
    VarlumFilter filter;
    EXPECT_THROW(filter.SetMeasuringConditions(With("Colorimetric.Illumination", "F13")), VarlumException);
    EXPECT_EQ(filter.GetFilterSum(0), 0.0f);
    EXPECT_THROW(filter[0], Utilities::Exceptions::NullPointerException);
}

} // namespace
} // namespace Ostrel::Varlum::Internals
