/*
 * Pins the texts of the measure-condition vocabulary: the full keys, the lists of allowed values
 * and the axis labels, all compared with literal strings. The lists are bare std::string arrays
 * that carry no length, so Walk copies each one into a vector, and the gmock matchers then check
 * content, order and length together. The tests share no state and can run in any order.
 */
#include "Varlum/MeasureConditionVocabulary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace V = Ostrel::Varlum::Vocabulary;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Reads a list the way every reader does: up to the first "Undefined".
std::vector<std::string> Walk(const std::string* xList)
{
    std::vector<std::string> values;
    // The end marker is the only bound here: a list without "Undefined" would be read past its
    // end. The marker itself is not returned, and a list that starts with it gives an empty
    // vector.
    for (; *xList != "Undefined"; ++xList)
        values.push_back(*xList);
    return values;
}

} // namespace

TEST(MeasureConditionVocabularyTest, KeysAreTheirGroupWordDotAndName)
{
    // The group word is part of the text and not always of the constant's name: DensityStandardKey
    // sits under "Colorimetric", and ColorSpaceKey reads "ColorSpaceDescription.Type".
    const std::vector<std::string> keys = {V::IlluminationKey, V::ObserverKey, V::WhiteBaseKey,
        V::DensityStandardKey, V::DensityFilterModeKey, V::PhysicalFilterKey,
        V::NumberOfDataPointsSpectrumKey, V::WavelengthSpectrumMaxKey, V::WavelengthSpectrumMinKey,
        V::SpectrumTypeKey, V::ColorSpaceKey, V::AbsoluteOrDeltaVectorKey, V::DeltaEFormulaKey};
    EXPECT_THAT(keys,
        ElementsAre("Colorimetric.Illumination", "Colorimetric.Observer", "Colorimetric.WhiteBase",
            "Colorimetric.DensityStandard", "Colorimetric.DensityFilterMode", "Physical.Filter",
            "Physical.NumberOfDataPointsSpectrum", "Physical.WavelengthSpectrumMax",
            "Physical.WavelengthSpectrumMin", "Physical.SpectrumType", "ColorSpaceDescription.Type",
            "ColorSpaceDescription.AbsoluteOrDeltaVector", "ColorSpaceDescription.DeltaEFormula"));
}

TEST(MeasureConditionVocabularyTest, AllowedValueListsHoldTheirValuesInOrder)
{
    // ElementsAre fails on an extra, missing or moved entry, so a new value in a list needs its
    // place in the expectation too.
    EXPECT_THAT(Walk(V::IlluminationValues),
        ElementsAre("A", "B", "C", "D50", "D55", "D65", "D75", "Dxx", "F", "Userdefined", "Emission"));
    EXPECT_THAT(Walk(V::ObserverValues), ElementsAre("TwoDegree", "TenDegree"));
    EXPECT_THAT(Walk(V::WhiteBaseValues), ElementsAre("Absolute", "Paper", "Automatic"));
    EXPECT_THAT(
        Walk(V::DensityFilterModeValues), ElementsAre("Black", "Cyan", "Magenta", "Yellow", "Max", "Auto"));
    EXPECT_THAT(Walk(V::SpectrumTypeValues),
        ElementsAre("Remission", "Emission", "Transmission", "AmbientLight", "Flash"));
    EXPECT_THAT(Walk(V::ColorSpaceValues),
        ElementsAre("CIELab", "CIELCh", "CIELuv", "CIELChuv", "CIEuvY1960", "CIEuvY1976", "CIEXYZ", "CIExyY",
            "HunterLab", "RxRyRz", "LABkv", "LCHkv", "RGB", "CMYK"));
    EXPECT_THAT(Walk(V::AbsoluteOrDeltaVectorValues), ElementsAre("AbsoluteVector", "DeltaVector"));
    EXPECT_THAT(
        Walk(V::DeltaEFormulaValues), ElementsAre("CIELab", "CIELuv", "LABkv", "FMCII", "CMC", "94", "2000"));
}

TEST(MeasureConditionVocabularyTest, ListsThatDifferFromTheirConstants)
{
    // Two standards and one filter are named but not offered; the filter list puts UVCut first.
    EXPECT_THAT(Walk(V::DensityStandardValues), ElementsAre("DIN", "DINNB", "ANSIA", "ANSIT", "SPI", "User"));
    // These constants still need their exact text although Walk above does not meet them.
    EXPECT_EQ(V::DensityStandardANSIE, "ANSIE");
    EXPECT_EQ(V::DensityStandardANSII, "ANSII");
    EXPECT_THAT(Walk(V::PhysicalFilterValues),
        ElementsAre("No", "Polarizer", "UVCut", "D65", "Custom", "CalibrationCheck", "ND0"));
    EXPECT_EQ(V::PhysicalFilterLastSelectable, "LastSelectable");
}

TEST(MeasureConditionVocabularyTest, SpectralGridListsHoldOneValueEach)
{
    // The three values describe one grid and have to change together: 380 to 730 nm in 10 nm steps
    // is (730 - 380) / 10 + 1 = 36 points. The count is a bare number, while the wavelengths carry
    // their unit.
    EXPECT_THAT(Walk(V::NumberOfDataPointsSpectrumValues), ElementsAre("36"));
    EXPECT_THAT(Walk(V::WavelengthSpectrumMaxValues), ElementsAre("730nm"));
    EXPECT_THAT(Walk(V::WavelengthSpectrumMinValues), ElementsAre("380nm"));
}

TEST(MeasureConditionVocabularyTest, LabelListsNameAbsoluteThenDifferenceComponents)
{
    // The expected labels are a vector because the length varies: CMYK has eight labels, the other
    // spaces six.
    struct Case {
        const std::string* labels;
        std::vector<std::string> expected;
    };
    // The second half cannot be built by putting "delta " before the first: the hue label h* pairs
    // with "delta H*", so both halves are spelled out.
    const Case cases[] = {
        {V::CIELabLabels, {"L*", "a*", "b*", "delta L*", "delta a*", "delta b*"}},
        {V::CIELChLabels, {"L*", "C*", "h*", "delta L*", "delta C*", "delta H*"}},
        {V::CIELuvLabels, {"L", "u*", "v*", "delta L", "delta u*", "delta v*"}},
        {V::CIELChuvLabels, {"L", "C", "h", "delta L", "delta C", "delta H"}},
        {V::CIEuvY1960Labels,
            {"u' 1960", "v' 1960", "Y 1960", "delta u' 1960", "delta v' 1960", "delta L 1960"}},
        {V::CIEuvY1976Labels,
            {"u' 1976", "v' 1976", "Y 1976", "delta u' 1976", "delta v' 1976", "delta L 1976"}},
        {V::CIEXYZLabels, {"X", "Y", "Z", "delta X", "delta Y", "delta Z"}},
        {V::CIExyYLabels, {"x", "y", "Y", "delta x", "delta y", "delta Y"}},
        {V::HunterLabLabels, {"L(l)", "a(l)", "b(l)", "delta L(l)", "delta a(l)", "delta b(l)"}},
        {V::RxRyRzLabels, {"Rx", "Ry", "Rz", "delta Rx", "delta Ry", "delta Rz"}},
        {V::LABkvLabels, {"L(kv)", "a(kv)", "b(kv)", "delta L(kv)", "delta a(kv)", "delta b(kv)"}},
        {V::LCHkvLabels, {"L(kv)", "C(kv)", "h(kv)", "delta L(kv)", "delta C(kv)", "delta H(kv)"}},
        {V::RGBLabels, {"R", "G", "B", "delta R", "delta G", "delta B"}},
        {V::CMYKLabels, {"C", "M", "Y", "K", "delta C", "delta M", "delta Y", "delta K"}},
    };
    // ElementsAreArray takes the length from the row at run time. The first label is printed to
    // help find a failing row, though some rows share it, such as "L*".
    for (const auto& c : cases)
        EXPECT_THAT(Walk(c.labels), ElementsAreArray(c.expected)) << c.expected.front();
}

TEST(MeasureConditionVocabularyTest, LikeTextsUnderDifferentKeysAreSeparateConstants)
{
    // Compares the text; the next line compares addresses. Together they show two objects with
    // equal content, so making one a reference to the other would fail.
    EXPECT_EQ(V::IlluminationD65, V::PhysicalFilterD65);
    EXPECT_NE(&V::IlluminationD65, &V::PhysicalFilterD65);
    EXPECT_EQ(V::IlluminationEmission, V::SpectrumTypeEmission);
    EXPECT_EQ(V::ColorSpaceLABkv, V::DeltaEFormulaLABkv);
}
