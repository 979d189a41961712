#include "Varlum/HvMeasureConditions.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumException.h"
#include "tests/Varlum/AllocationCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Ostrel::Varlum;
using Internals::HvIllumination;
using Ostrel::Utilities::Exceptions::NullPointerException;
using ::testing::HasSubstr;
namespace V = Vocabulary;

namespace {

const std::string kCustom = "CustomCondition";
const std::string kMyKey = "Vendor.Note";

// Conditions in which every condition that equality compares differs from the defaults.
struct Change {
    std::string key;
    std::string value;
};
const Change kComparedChanges[] = {
    {V::ColorSpaceKey, "CIEXYZ"},
    {V::IlluminationKey, "D50"},
    {V::ObserverKey, "TenDegree"},
    {V::WhiteBaseKey, "Paper"},
    {V::DensityStandardKey, "ANSIT"},
    {V::DensityFilterModeKey, "Cyan"},
    {V::DeltaEFormulaKey, "2000"},
    {V::PhysicalFilterKey, "Polarizer"},
    {V::AbsoluteOrDeltaVectorKey, "DeltaVector"},
    {V::SpectrumTypeKey, "Emission"},
    {V::SpectrumTypeKey, "Something else"},
};

} // namespace

TEST(HvMeasureConditionsTest, DefaultsReadBackAsText)
{
    const HvMeasureConditions conditions;
    const std::pair<std::string, std::string> expected[] = {
        {V::PhysicalFilterKey, "No"},
        {V::ObserverKey, "TwoDegree"},
        {V::IlluminationKey, "D65"},
        {V::WhiteBaseKey, "Automatic"},
        {V::DensityStandardKey, "DIN"},
        {V::DensityFilterModeKey, "Auto"},
        {V::ColorSpaceKey, "CIELab"},
        {V::AbsoluteOrDeltaVectorKey, "AbsoluteVector"},
        {V::DeltaEFormulaKey, "CIELab"},
        {V::SpectrumTypeKey, "Remission"},
        {V::NumberOfDataPointsSpectrumKey, "36"},
        {V::WavelengthSpectrumMaxKey, "730nm"},
        {V::WavelengthSpectrumMinKey, "380nm"},
        {kCustom, "Undefined"},
        {kMyKey, "Undefined"},
        {"", "Undefined"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(conditions.GetMeasureCondition(key), value) << key;
    EXPECT_EQ(conditions.GetIllumination(), HvIllumination(HvIlluminationTYPE::D65));
    EXPECT_EQ(conditions.GetObserver(), HvObserverTYPE::TwoDegree);
    EXPECT_EQ(conditions.GetWhiteBase(), HvWhiteBaseTYPE::Automatic);
    EXPECT_EQ(conditions.GetPhysicalFilter(), HvPhysicalFilterTYPE::No);
    EXPECT_EQ(conditions.GetDensityStandard(), HvDensityStdTYPE::DIN);
    EXPECT_EQ(conditions.GetDensityFilterMode(), DensityFilterModeTYPE::Auto);
}

TEST(HvMeasureConditionsTest, ValuesSetAsTextReadBackAndReachTheTypedGetters)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::ObserverKey, "TenDegree");
    conditions.SetMeasureCondition(V::WhiteBaseKey, "Paper");
    conditions.SetMeasureCondition(V::PhysicalFilterKey, "LastSelectable");
    conditions.SetMeasureCondition(V::DensityStandardKey, "ANSIE");
    conditions.SetMeasureCondition(V::DensityFilterModeKey, "Max");
    conditions.SetMeasureCondition(V::ColorSpaceKey, "CMYK");
    conditions.SetMeasureCondition(V::DeltaEFormulaKey, "94");
    conditions.SetMeasureCondition(V::AbsoluteOrDeltaVectorKey, "DeltaVector");
    EXPECT_EQ(conditions.GetObserver(), HvObserverTYPE::TenDegree);
    EXPECT_EQ(conditions.GetWhiteBase(), HvWhiteBaseTYPE::Paper);
    EXPECT_EQ(conditions.GetPhysicalFilter(), HvPhysicalFilterTYPE::LastSelectable);
    EXPECT_EQ(conditions.GetDensityStandard(), HvDensityStdTYPE::ANSIE);
    EXPECT_EQ(conditions.GetDensityFilterMode(), DensityFilterModeTYPE::Max);
    EXPECT_EQ(conditions.GetMeasureCondition(V::ColorSpaceKey), "CMYK");
    EXPECT_EQ(conditions.GetMeasureCondition(V::DeltaEFormulaKey), "94");
    EXPECT_EQ(conditions.GetMeasureCondition(V::AbsoluteOrDeltaVectorKey), "DeltaVector");
    EXPECT_EQ(conditions.GetMeasureCondition(V::PhysicalFilterKey), "LastSelectable");

    for (const std::string illuminant : {"F3", "Dxx, Temperature:5000", "Userdefined", "F11", "Emission"}) {
        conditions.SetMeasureCondition(V::IlluminationKey, illuminant);
        EXPECT_EQ(conditions.GetMeasureCondition(V::IlluminationKey), illuminant);
    }
}

TEST(HvMeasureConditionsTest, GridKeysAcceptAnyTextAndKeepTheirValues)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::NumberOfDataPointsSpectrumKey, "31");
    conditions.SetMeasureCondition(V::WavelengthSpectrumMaxKey, "700nm");
    conditions.SetMeasureCondition(V::WavelengthSpectrumMinKey, "nonsense");
    EXPECT_EQ(conditions.GetMeasureCondition(V::NumberOfDataPointsSpectrumKey), "36");
    EXPECT_EQ(conditions.GetMeasureCondition(V::WavelengthSpectrumMaxKey), "730nm");
    EXPECT_EQ(conditions.GetMeasureCondition(V::WavelengthSpectrumMinKey), "380nm");
    EXPECT_EQ(conditions, HvMeasureConditions());
}

TEST(HvMeasureConditionsTest, SpectrumTypeTakesAnyTextUnchanged)
{
    HvMeasureConditions conditions;
    for (const std::string type : {"Transmission", "not in any list", "", "Remission"}) {
        conditions.SetMeasureCondition(V::SpectrumTypeKey, type);
        EXPECT_EQ(conditions.GetMeasureCondition(V::SpectrumTypeKey), type);
    }
}

TEST(HvMeasureConditionsTest, RejectedValuesChangeNothing)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::IlluminationKey, "F7");
    const HvMeasureConditions before(conditions);
    const Change rejected[] = {{V::IlluminationKey, "Dxx"}, {V::IlluminationKey, "F"},
        {V::IlluminationKey, "G"}, {V::ObserverKey, "Paper"}, {V::ColorSpaceKey, "cielab"},
        {V::PhysicalFilterKey, " No"}, {V::DeltaEFormulaKey, "CIELCh"},
        {V::AbsoluteOrDeltaVectorKey, "Absolute"}, {V::WhiteBaseKey, "absolute"},
        {V::DensityStandardKey, "ISO"}, {V::DensityFilterModeKey, "auto"}, {kMyKey, "x"}};
    for (const auto& change : rejected) {
        EXPECT_ANY_THROW(conditions.SetMeasureCondition(change.key, change.value)) << change.key;
        EXPECT_EQ(conditions, before) << change.key << " = " << change.value;
        EXPECT_EQ(conditions.GetMeasureCondition(change.key), before.GetMeasureCondition(change.key));
    }
    EXPECT_EQ(conditions.GetMeasureCondition(V::IlluminationKey), "F7");
}

TEST(HvMeasureConditionsTest, ARejectedValueCarriesTheTranslatorsMessageAndTheSettersLocation)
{
    HvMeasureConditions conditions;
    try {
        conditions.SetMeasureCondition(V::ObserverKey, "Paper");
        FAIL() << "accepted";
    } catch (const VarlumException& e) {
        EXPECT_STREQ(e.what(), "Paper is not a valid observertype");
        ASSERT_EQ(e.GetLocations().size(), 3U);
        EXPECT_THAT(e.GetLocations().back(), HasSubstr("HvMeasureConditions::SetMeasureCondition(): "));
    }
}

TEST(HvMeasureConditionsTest, CustomConditionsAreStoredOnlyWhileEnabled)
{
    HvMeasureConditions conditions;
    try {
        conditions.SetMeasureCondition(kMyKey, "v");
        FAIL() << "accepted while disabled";
    } catch (const VarlumException& e) {
        EXPECT_EQ(std::string(e.what()), "Modification not supported for key: " + kMyKey);
        ASSERT_EQ(e.GetLocations().size(), 2U);
        for (const auto& location : e.GetLocations())
            EXPECT_THAT(location, HasSubstr("HvMeasureConditions::SetMeasureCondition(): "));
    }

    conditions.SetMeasureCondition(kCustom, "enable");
    EXPECT_ANY_THROW(conditions.SetMeasureCondition(kMyKey, "v"));

    conditions.SetMeasureCondition(kCustom, "Enable");
    conditions.SetMeasureCondition(kMyKey, "v");
    EXPECT_EQ(conditions.GetMeasureCondition(kMyKey), "v");
    EXPECT_EQ(conditions.GetMeasureCondition(kCustom), "Enable");
    EXPECT_EQ(conditions.GetMeasureCondition("Vendor.Other"), "Undefined");

    // A fixed key still goes to its parser.
    EXPECT_THROW(conditions.SetMeasureCondition(V::ObserverKey, "v"), VarlumException);

    conditions.SetMeasureCondition(kCustom, "Disable");
    EXPECT_EQ(conditions.GetMeasureCondition(kMyKey), "Undefined");
    EXPECT_EQ(conditions.GetMeasureCondition(kCustom), "Undefined");
    conditions.SetMeasureCondition(kCustom, "Enable");
    EXPECT_EQ(conditions.GetMeasureCondition(kMyKey), "v");
}

TEST(HvMeasureConditionsTest, CustomConditionsOfACopyAreIndependent)
{
    HvMeasureConditions source;
    source.SetMeasureCondition(kCustom, "Enable");
    source.SetMeasureCondition(kMyKey, "source");
    HvMeasureConditions copy(source);
    copy.SetMeasureCondition(kMyKey, "copy");
    copy.SetMeasureCondition(kCustom, "Disable");
    EXPECT_EQ(source.GetMeasureCondition(kMyKey), "source");
    EXPECT_EQ(source.GetMeasureCondition(kCustom), "Enable");
}

TEST(HvMeasureConditionsTest, EqualityComparesEveryConditionButCustomOnes)
{
    EXPECT_EQ(HvMeasureConditions(), HvMeasureConditions());
    for (const auto& change : kComparedChanges) {
        HvMeasureConditions changed;
        changed.SetMeasureCondition(change.key, change.value);
        EXPECT_NE(changed, HvMeasureConditions()) << change.key << " = " << change.value;
        EXPECT_EQ(changed, HvMeasureConditions(changed));
    }

    HvMeasureConditions custom;
    custom.SetMeasureCondition(kCustom, "Enable");
    custom.SetMeasureCondition(kMyKey, "v");
    EXPECT_EQ(custom, HvMeasureConditions());

    HvMeasureConditions coolDaylight;
    coolDaylight.SetMeasureCondition(V::IlluminationKey, "Dxx, Temperature:5000");
    HvMeasureConditions otherDaylight;
    otherDaylight.SetMeasureCondition(V::IlluminationKey, "Dxx, Temperature:5001");
    EXPECT_NE(coolDaylight, otherDaylight);
}

TEST(HvMeasureConditionsTest, CopiesAndAssignmentsAreIndependent)
{
    HvMeasureConditions source;
    source.SetMeasureCondition(V::SpectrumTypeKey, "my own kind");
    HvMeasureConditions copy(source);
    copy.SetMeasureCondition(V::ObserverKey, "TenDegree");
    copy.SetMeasureCondition(V::SpectrumTypeKey, "another kind");
    EXPECT_EQ(source.GetObserver(), HvObserverTYPE::TwoDegree);
    EXPECT_EQ(source.GetMeasureCondition(V::SpectrumTypeKey), "my own kind");

    HvMeasureConditions assigned;
    assigned = copy;
    EXPECT_EQ(assigned, copy);
    copy = source;
    EXPECT_EQ(assigned.GetMeasureCondition(V::SpectrumTypeKey), "another kind");

    auto alive = std::make_unique<HvMeasureConditions>(assigned);
    const HvMeasureConditions survivor(*alive);
    alive.reset();
    EXPECT_EQ(survivor.GetMeasureCondition(V::SpectrumTypeKey), "another kind");
}

TEST(HvMeasureConditionsTest, SelfAssignmentAndOwnIlluminationChangeNothing)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::IlluminationKey, "Dxx, Temperature:5000");
    conditions.SetMeasureCondition(V::SpectrumTypeKey, "own text");
    const HvMeasureConditions before(conditions);
    const HvMeasureConditions& self = conditions;
    conditions = self;
    conditions.SetIllumination(conditions.GetIllumination());
    EXPECT_EQ(conditions, before);
    EXPECT_EQ(conditions.GetMeasureCondition(V::SpectrumTypeKey), "own text");
    EXPECT_EQ(conditions.GetMeasureCondition(V::IlluminationKey), "Dxx, Temperature:5000");
}

TEST(HvMeasureConditionsTest, NoUserdefinedIlluminantIsHeld)
{
    HvMeasureConditions conditions;
    EXPECT_THROW(conditions.GetUserdefinedIllumination(), NullPointerException);
    conditions.SetMeasureCondition(V::IlluminationKey, "Userdefined");
    EXPECT_THROW(conditions.GetUserdefinedIllumination(), NullPointerException);
}

TEST(HvMeasureConditionsTest, CopyPhysicalFilterTakesTheFilterAlone)
{
    HvMeasureConditions target;
    HvMeasureConditions source;
    source.SetMeasureCondition(V::PhysicalFilterKey, "UVCut");
    source.SetMeasureCondition(V::ObserverKey, "TenDegree");
    target.CopyPhysicalFilter(source);
    EXPECT_EQ(target.GetPhysicalFilter(), HvPhysicalFilterTYPE::UVCut);
    EXPECT_EQ(target.GetObserver(), HvObserverTYPE::TwoDegree);
}

TEST(HvMeasureConditionsTest, CopyingDefaultConditionsAllocatesNothing)
{
    std::vector<HvMeasureConditions> copies;
    copies.reserve(100);
    std::vector<HvSpectrum> spectra;
    spectra.reserve(200);
    const HvMeasureConditions defaults;
    const HvSpectrum spectrum;

    const auto counted = Testing::AllocationsOnThisThread();
    const auto probe = std::make_unique<int>(1);
    ASSERT_EQ(Testing::AllocationsOnThisThread(), counted + 1) << "operator new is not counted";

    const auto before = Testing::AllocationsOnThisThread();
    for (int copy = 0; copy < 100; ++copy) {
        copies.push_back(defaults);
        copies.back() = defaults;
        spectra.push_back(spectrum);
        spectra.emplace_back();
        spectra.back() = spectrum;
    }
    EXPECT_EQ(Testing::AllocationsOnThisThread(), before);
}

TEST(HvMeasureConditionsTest, CopiesShareWhatTheyCannotChange)
{
    HvMeasureConditions changed;
    changed.SetMeasureCondition(V::SpectrumTypeKey, "a text outside the vocabulary");
    changed.SetMeasureCondition(kCustom, "Enable");
    changed.SetMeasureCondition(kMyKey, "v");
    const auto before = Testing::AllocationsOnThisThread();
    const HvMeasureConditions copy(changed);
    EXPECT_EQ(Testing::AllocationsOnThisThread(), before);
    EXPECT_EQ(copy.GetMeasureCondition(kMyKey), "v");
}
