#include "Varlum/Internals/MeasureConditionTranslator.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Varlum/VarlumException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel::Varlum;
using Internals::HvIllumination;
using Internals::MeasureConditionTranslator;
using Ostrel::Utilities::Exceptions::InvalidArgumentException;
using Ostrel::Utilities::Exceptions::OutOfRangeException;
using ::testing::HasSubstr;

namespace {

template <class E> struct Entry {
    E value;
    const char* text;
};

const MeasureConditionTranslator kTranslator;

template <class E, size_t N, class Parser> void ExpectRoundTrip(const Entry<E> (&xTable)[N], Parser xParse)
{
    for (const auto& entry : xTable) {
        EXPECT_EQ(kTranslator.ToString(entry.value), entry.text);
        EXPECT_EQ(xParse(entry.text), entry.value) << entry.text;
    }
}

HvIllumination Parse(const std::string& xText)
{
    return kTranslator.GetIllumination(xText);
}

HvIllumination Lamp(uint8_t xNumber)
{
    HvIllumination lamp(HvIlluminationTYPE::F);
    lamp.SetFNumber(xNumber);
    return lamp;
}

HvIllumination Daylight(int16_t xKelvin)
{
    HvIllumination daylight(HvIlluminationTYPE::Dxx);
    daylight.SetTemperature(xKelvin);
    return daylight;
}

} // namespace

TEST(MeasureConditionTranslatorTest, EveryEnumeratedValuePrintsAndParsesBack)
{
    const Entry<HvObserverTYPE> observers[] = {{HvObserverTYPE::TwoDegree, "TwoDegree"},
        {HvObserverTYPE::TenDegree, "TenDegree"}, {HvObserverTYPE::Undefined, "Undefined"}};
    ExpectRoundTrip(observers, [](const std::string& x) { return kTranslator.GetObserver(x); });

    const Entry<HvWhiteBaseTYPE> whiteBases[]
        = {{HvWhiteBaseTYPE::Absolute, "Absolute"}, {HvWhiteBaseTYPE::Paper, "Paper"},
            {HvWhiteBaseTYPE::Automatic, "Automatic"}, {HvWhiteBaseTYPE::Undefined, "Undefined"}};
    ExpectRoundTrip(whiteBases, [](const std::string& x) { return kTranslator.GetWhiteBase(x); });

    const Entry<HvDensityStdTYPE> standards[] = {{HvDensityStdTYPE::DIN, "DIN"},
        {HvDensityStdTYPE::DINNB, "DINNB"}, {HvDensityStdTYPE::ANSIA, "ANSIA"},
        {HvDensityStdTYPE::ANSIE, "ANSIE"}, {HvDensityStdTYPE::ANSII, "ANSII"},
        {HvDensityStdTYPE::ANSIT, "ANSIT"}, {HvDensityStdTYPE::SPI, "SPI"}, {HvDensityStdTYPE::User, "User"},
        {HvDensityStdTYPE::Undefined, "Undefined"}};
    ExpectRoundTrip(standards, [](const std::string& x) { return kTranslator.GetDensityStandard(x); });

    const Entry<DensityFilterModeTYPE> modes[] = {{DensityFilterModeTYPE::Black, "Black"},
        {DensityFilterModeTYPE::Cyan, "Cyan"}, {DensityFilterModeTYPE::Magenta, "Magenta"},
        {DensityFilterModeTYPE::Yellow, "Yellow"}, {DensityFilterModeTYPE::Max, "Max"},
        {DensityFilterModeTYPE::Auto, "Auto"}, {DensityFilterModeTYPE::Undefined, "Undefined"}};
    ExpectRoundTrip(modes, [](const std::string& x) { return kTranslator.GetDensityFilterMode(x); });

    const Entry<HvPhysicalFilterTYPE> filters[] = {{HvPhysicalFilterTYPE::Undefined, "Undefined"},
        {HvPhysicalFilterTYPE::No, "No"}, {HvPhysicalFilterTYPE::Polarizer, "Polarizer"},
        {HvPhysicalFilterTYPE::D65, "D65"}, {HvPhysicalFilterTYPE::UVCut, "UVCut"},
        {HvPhysicalFilterTYPE::LastSelectable, "LastSelectable"}, {HvPhysicalFilterTYPE::Custom, "Custom"},
        {HvPhysicalFilterTYPE::CalibrationCheck, "CalibrationCheck"}, {HvPhysicalFilterTYPE::ND0, "ND0"}};
    ExpectRoundTrip(filters, [](const std::string& x) { return kTranslator.GetPhysicalFilter(x); });
}

TEST(MeasureConditionTranslatorTest, ValuesWithoutATextPrintAsUndefined)
{
    for (int32_t code : {6, 7, 8, 9, 13, -1})
        EXPECT_EQ(kTranslator.ToString(static_cast<HvPhysicalFilterTYPE>(code)), "Undefined") << code;
    EXPECT_EQ(kTranslator.ToString(static_cast<HvDensityStdTYPE>(8)), "Undefined");
    EXPECT_EQ(kTranslator.ToString(static_cast<DensityFilterModeTYPE>(6)), "Undefined");
    EXPECT_EQ(kTranslator.ToString(static_cast<HvObserverTYPE>(2)), "Undefined");
    EXPECT_EQ(kTranslator.ToString(static_cast<HvWhiteBaseTYPE>(3)), "Undefined");
    for (int32_t code : {14, 15, 16, -2, -1})
        EXPECT_EQ(kTranslator.ToString(HvIllumination(static_cast<HvIlluminationTYPE>(code))), "Undefined")
            << code;
}

TEST(MeasureConditionTranslatorTest, NamedIlluminantsPrintAndParseBack)
{
    const Entry<HvIlluminationTYPE> named[] = {{HvIlluminationTYPE::A, "A"}, {HvIlluminationTYPE::B, "B"},
        {HvIlluminationTYPE::C, "C"}, {HvIlluminationTYPE::D75, "D75"}, {HvIlluminationTYPE::D65, "D65"},
        {HvIlluminationTYPE::D55, "D55"}, {HvIlluminationTYPE::D50, "D50"}, {HvIlluminationTYPE::F2, "F2"},
        {HvIlluminationTYPE::F7, "F7"}, {HvIlluminationTYPE::F11, "F11"},
        {HvIlluminationTYPE::Userdefined, "Userdefined"}, {HvIlluminationTYPE::Emission, "Emission"}};
    for (const auto& entry : named) {
        EXPECT_EQ(kTranslator.ToString(HvIllumination(entry.value)), entry.text);
        EXPECT_EQ(Parse(entry.text), HvIllumination(entry.value)) << entry.text;
    }
    EXPECT_EQ(Parse("Undefined"), HvIllumination());
    // The fixed F names print whatever lamp number they hold.
    HvIllumination f7(HvIlluminationTYPE::F7);
    f7.SetFNumber(9);
    EXPECT_EQ(kTranslator.ToString(f7), "F7");
}

TEST(MeasureConditionTranslatorTest, FLampNumberIsReadFromIndexOneAndRefusedAboveEightBits)
{
    struct Case {
        const char* text;
        HvIllumination expected;
    };
    const Case cases[] = {
        {"F1", Lamp(1)},
        {"F12", Lamp(12)},
        {"F255", Lamp(255)},
        {"F5a", Lamp(5)},
        {"F 3", Lamp(3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << c.text;
    // Leading zeros make every lamp of the table a lamp by number, F2, F7 and F11 included.
    for (uint8_t n = 1; n <= 12; ++n) {
        EXPECT_EQ(Parse("F0" + std::to_string(n)), Lamp(n)) << n;
        EXPECT_EQ(Parse("F00" + std::to_string(n)), Lamp(n)) << n;
    }
    EXPECT_EQ(kTranslator.ToString(Lamp(3)), "F3");

    // Held in 8 bits, a larger number would become another lamp: F268 would be F12, F300 F44.
    for (const std::string text : {"F256", "F257", "F268", "F300", "F0300", "F65535"}) {
        try {
            Parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const VarlumException& e) {
            EXPECT_EQ(std::string(e.what()), text + " is not a valid illuminationtype");
        }
    }
    EXPECT_THROW(Parse("F"), InvalidArgumentException);
    EXPECT_THROW(Parse("Fx"), InvalidArgumentException);
    EXPECT_THROW(Parse("F70000"), InvalidArgumentException);
}

TEST(MeasureConditionTranslatorTest, DaylightTemperatureIsReadFromIndexSeventeen)
{
    EXPECT_EQ(Parse("Dxx, Temperature:6500"), Daylight(6500));
    EXPECT_EQ(kTranslator.ToString(Daylight(6500)), "Dxx, Temperature:6500");
    EXPECT_EQ(Parse("Dxx, Temperature: 5000"), Daylight(5000));
    EXPECT_EQ(Parse("Dabcdefghijklmnop4000"), Daylight(4000));
    EXPECT_EQ(Parse("Dxx, Temperature:65535"), Daylight(-1));
    EXPECT_EQ(kTranslator.ToString(Daylight(-1)), "Dxx, Temperature:-1");

    EXPECT_THROW(Parse("Dxx"), OutOfRangeException);
    EXPECT_THROW(Parse("D6500"), OutOfRangeException);
    EXPECT_THROW(Parse("Dxx, Temperature:"), InvalidArgumentException);
}

TEST(MeasureConditionTranslatorTest, RejectedTextsLeadTheMessage)
{
    struct Case {
        std::function<void()> parse;
        std::string message;
    };
    const Case cases[] = {
        {[] { kTranslator.GetObserver("Paper"); }, "Paper is not a valid observertype"},
        {[] { kTranslator.GetWhiteBase("absolute"); }, "absolute is not a valid whitespacetype"},
        {[] { kTranslator.GetWhiteBase(" Paper"); }, " Paper is not a valid whitespacetype"},
        {[] { kTranslator.GetWhiteBase("Paper "); }, "Paper  is not a valid whitespacetype"},
        {[] { kTranslator.GetIllumination(""); }, " is not a valid illuminationtype"},
        {[] { kTranslator.GetIllumination("d65"); }, "d65 is not a valid illuminationtype"},
        {[] { kTranslator.GetDensityStandard("din"); }, "din is not a valid density standard type"},
        {[] { kTranslator.GetDensityFilterMode("Red"); }, "Red is not a valid density filter mode"},
        {[] { kTranslator.GetPhysicalFilter("none"); }, "none is not a valid physical filter"},
        {[] { kTranslator.GetColorSpace("FMCII"); }, "FMCII is not a valid color space"},
        {[] { kTranslator.GetColorSpace("cielab"); }, "cielab is not a valid color space"},
        {[] { kTranslator.GetDeltaEFormula("CIELCh"); }, "CIELCh is not a valid delta E formula"},
        {[] { kTranslator.GetRelativeOrAbsoluteVector("Absolute"); },
            "Absolute is not valid for absolute or relative vectors"},
    };
    for (const auto& c : cases) {
        try {
            c.parse();
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const VarlumException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(MeasureConditionTranslatorTest, ARejectionCarriesThrowSiteAndWrapperOfTheParser)
{
    try {
        kTranslator.GetObserver("Paper");
        FAIL() << "accepted";
    } catch (const VarlumException& e) {
        const auto& locations = e.GetLocations();
        ASSERT_EQ(locations.size(), 2U);
        for (const auto& location : locations) {
            EXPECT_THAT(location, HasSubstr("MeasureConditionTranslator::GetObserver(): "));
            EXPECT_THAT(location, HasSubstr("Varlum/Internals/MeasureConditionTranslator.cpp:"));
        }
        EXPECT_NE(locations.front(), locations.back());
    }
}

TEST(MeasureConditionTranslatorTest, ListChecksAcceptTheirListAndReturnTheArgumentItself)
{
    for (const std::string space : {"CMYK", "LABkv", "Undefined"}) {
        EXPECT_EQ(&kTranslator.GetColorSpace(space), &space);
    }
    for (const std::string formula : {"94", "2000", "CIELab", "Undefined"})
        EXPECT_EQ(&kTranslator.GetDeltaEFormula(formula), &formula);
    const std::string delta = "DeltaVector";
    EXPECT_EQ(&kTranslator.GetRelativeOrAbsoluteVector(delta), &delta);
}
