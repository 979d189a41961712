#include "tests/DeviceDriver/Vesk/LowLevel/LowLevelFixture.h"

#include <boost/lexical_cast.hpp>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using namespace Testing;

using LowLevelInterfaceTest = LowLevelFixture;

TEST_F(LowLevelInterfaceTest, PreparationPublishesCalibrationFirmwareAndSettings)
{
    auto lowLevel = OpenPrepared();
    EXPECT_TRUE(instrument->IsOpen());
    EXPECT_EQ(lowLevel->GetValue<std::string>("ChipId"), "02-1cb801000000a2");
    EXPECT_EQ(lowLevel->GetValue<std::string>("SerialNumber"), "123456");
    EXPECT_TRUE(lowLevel->HasProperty("ReflectanceMatrix"));
    EXPECT_EQ(lowLevel->GetValue<std::string>("VersionString"), "FW 1.31");
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("MajorVersion"), 1u);
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("MinorVersion"), 31u);
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("TickDuration"), 1000u);
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("NumberOfFlashBlocks"), 256u);
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("ADFeedback"), 40u);
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("MeasuredLEDTemperature"), 20u);
    EXPECT_FALSE(lowLevel->GetValue<bool>("MeasurementIsScanMode"));
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("MeasurementMeasureCount"), 0u);
    EXPECT_EQ(&lowLevel->GetProperties(), lowLevel.get());

    // A second run resets the settings and what the dynamic entries remembered.
    lowLevel->SetValue<uint32_t>("MeasurementMeasureCount", 9);
    lowLevel->SetValue<std::string>("SimulateEvent", "Nothing");
    lowLevel->PrepareForMeasurement(ByteVector());
    EXPECT_EQ(lowLevel->GetValue<uint32_t>("MeasurementMeasureCount"), 0u);
    ExpectError([&] { lowLevel->GetValue<std::string>("SimulateEvent"); }, 0x10005);
}

TEST_F(LowLevelInterfaceTest, CalibrationDataOfAnotherInstrumentAreRefused)
{
    auto lowLevel = Open();
    instrument->SetReply(0x8a, {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA3});
    ExpectError([&] { lowLevel->PrepareForMeasurement(Block("1")); }, 0x1201,
        "Chip id in calibration is not equal to the real chip id");
    EXPECT_TRUE(lowLevel->HasProperty("ChipId"));
    EXPECT_FALSE(lowLevel->HasProperty("VersionString"));
    EXPECT_FALSE(lowLevel->HasProperty("MeasurementMeasureCount"));

    instrument->SetReply(0x8a, ByteVector(8, 0));
    ExpectError([&] { lowLevel->PrepareForMeasurement(Block("1")); }, 0x1203, "Invalid chip id");
}

TEST_F(LowLevelInterfaceTest, MeasureSendsTheSettingsOfTheProperties)
{
    auto lowLevel = Open();
    ExpectError([&] { lowLevel->Measure(); }, 0x10002);
    lowLevel->PrepareForMeasurement(ByteVector());
    lowLevel->SetValue<bool>("MeasurementIsLampOn", true);
    lowLevel->SetValue<int32_t>("MeasurementLedHoldTemperatureDuty", 300);
    lowLevel->SetValue<uint32_t>("MeasurementIntegrationTicks", 0x0102);
    lowLevel->SetValue<uint32_t>("MeasurementMeasureCount", 2);
    instrument->SetMeasureData(ByteVector(2 * 274, 0x5A));
    const RawSamples_ptr samples = lowLevel->Measure();
    ASSERT_EQ(samples->size(), 2u);
    EXPECT_EQ(samples->at(1).GetWord(136), 0x5A5A);
    EXPECT_EQ(
        instrument->RequestsOf(0x80).back().data, (ByteVector {1, 0, 0, 44, 0x02, 0x01, 0, 0, 2, 0, 0, 0}));
}

TEST_F(LowLevelInterfaceTest, LedPatternsPickTheRequestByFirmware)
{
    const struct {
        uint32_t major;
        uint32_t minor;
        const char* key;
        const char* pattern;
        uint8_t request;
        std::vector<uint32_t> fields;
    } cases[] = {
        {1, 31, "IndicatorLED", "50;7500;3;-1", 0x92, {50, 7500, 3, 0xFFFFFFFF, 0}},
        {1, 31, "IndicatorLED", "1;2;3;4;5", 0x92, {1, 2, 3, 4, 5}},
        {2, 0, "IndicatorLED", "1;2;3;4", 0x92, {1, 2, 3, 4, 0}},
        {1, 30, "IndicatorLED", "50;7500;3;-1", 0x8d, {50, 7500}},
        {1, 31, "IndicatorLEDOld", " 100 ; 200 ", 0x8d, {100, 200}},
        {1, 31, "IndicatorLEDOld", "50;;7500", 0x8d, {50, 7500}},
        {1, 31, "IndicatorLEDOld", "0;0", 0x8d, {0, 0}},
    };
    for (const auto& c : cases) {
        SetFirmware(c.major, c.minor);
        auto lowLevel = OpenPrepared();
        lowLevel->SetValue<std::string>(c.key, c.pattern);
        const auto sent = instrument->Requests().back();
        EXPECT_EQ(sent.request, c.request) << c.pattern << " on " << c.major << "." << c.minor;
        ASSERT_EQ(sent.data.size(), 4 * c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(FakeInstrument::Field(sent.data, 4 * i), c.fields[i]) << c.pattern << " field " << i;
    }
}

TEST_F(LowLevelInterfaceTest, MalformedLedPatternsSendNothing)
{
    auto lowLevel = OpenPrepared();
    const size_t before = instrument->Requests().size();
    for (const char* pattern : {"1;2;3", "1;2;3;4;5;6", ""})
        ExpectError([&] { lowLevel->SetValue<std::string>("IndicatorLED", pattern); }, 0x1202,
            "Invalid value for setting indicator LED advanced. Must be \"TimeOnMS;TimeOffMS;Ramp;Blinks\"");
    for (const char* pattern : {"1", "1;2;3"})
        ExpectError([&] { lowLevel->SetValue<std::string>("IndicatorLEDOld", pattern); }, 0x1202,
            "Invalid value for setting indicator LED. Must be \"TimeOnMS;TimeOffMS\"");
    for (const char* pattern : {"1;x", "1;2.5", "1; ", "1;2x"})
        EXPECT_THROW(lowLevel->SetValue<std::string>("IndicatorLEDOld", pattern), std::bad_cast) << pattern;
    EXPECT_EQ(instrument->Requests().size(), before);
    ExpectError([&] { lowLevel->GetValue<std::string>("IndicatorLED"); }, 0x10005);
}

TEST_F(LowLevelInterfaceTest, StatusIsQueriedOnEveryRead)
{
    auto lowLevel = OpenPrepared();
    const struct {
        ByteVector reply;
        const char* button;
        const char* position;
    } cases[] = {
        {{0, 0}, "ButtonReleased", "Projector"},
        {{1, 1}, "ButtonIsPressed", "Substrate"},
        {{2, 7}, "Invalid", "WhiteTile"},
        {{3, 0}, "ButtonReleased", "Ambient"},
    };
    for (const auto& c : cases) {
        instrument->SetReply(0x87, c.reply);
        EXPECT_EQ(lowLevel->GetValue<std::string>("ButtonState"), c.button);
        EXPECT_EQ(lowLevel->GetValue<std::string>("SensorPosition"), c.position);
    }
    EXPECT_EQ(instrument->RequestsOf(0x87).size(), 8u);
    instrument->SetReply(0x87, {9, 0});
    ExpectError(
        [&] { lowLevel->GetValue<std::string>("SensorPosition"); }, 0x1044, "Unknown sensor position: 9");
    ExpectError([&] { lowLevel->SetValue<std::string>("ButtonState", "x"); }, 0x10001);
}

TEST_F(LowLevelInterfaceTest, SimulatedEventsByName)
{
    auto lowLevel = OpenPrepared();
    const struct {
        const char* name;
        uint32_t code;
    } cases[] = {{"ButtonIsPressed", 1}, {"ButtonReleased", 2}, {"SensorRotated", 0x100}};
    for (const auto& c : cases) {
        lowLevel->SetValue<std::string>("SimulateEvent", c.name);
        const auto sent = instrument->Requests().back();
        EXPECT_EQ(sent.request, 0x8e);
        EXPECT_EQ(FakeInstrument::Field(sent.data, 0), c.code);
        EXPECT_EQ(FakeInstrument::Field(sent.data, 4), 0u);
    }
    const size_t before = instrument->Requests().size();
    lowLevel->SetValue<std::string>("SimulateEvent", "Explode");
    EXPECT_EQ(instrument->Requests().size(), before);
    EXPECT_EQ(lowLevel->GetValue<std::string>("SimulateEvent"), "Explode");
}

TEST_F(LowLevelInterfaceTest, SupplierAndOemDataComeFromTheUserData)
{
    auto lowLevel = OpenPrepared();
    EXPECT_EQ(lowLevel->GetValue<std::string>("Supplier"), std::string("Acme\0!", 6));
    EXPECT_EQ(lowLevel->GetValue<std::string>("OEMData"), "1,0,255");
    const size_t reads = instrument->RequestsOf(0x81).size();
    EXPECT_EQ(lowLevel->GetValue<std::string>("Supplier"), std::string("Acme\0!", 6));
    EXPECT_EQ(instrument->RequestsOf(0x81).size(), reads);
    EXPECT_FALSE(lowLevel->HasProperty("ModifiedSupplier"));

    SetFlash("1", UserDataArea({{2, {7}}}));
    EXPECT_EQ(Open()->GetOEMData(), "7");
    SetFlash("1", UserDataArea({{2, {}}}));
    EXPECT_EQ(Open()->GetOEMData(), "");
    SetFlash("1", UserDataArea({}));
    ExpectError([&] { Open()->GetOEMData(); }, 0x1089, "No user data entry for 2");
}

TEST_F(LowLevelInterfaceTest, MissingSupplierIsRepairedOnlyForKnownSerialNumbers)
{
    const struct {
        const char* serial;
        bool repaired;
    } cases[] = {
        {"130089", true},
        {"100100", true},
        {"2000291", true},
        {"130090", false},
        {"1000691", false},
        {"12x", false},
    };
    for (const auto& c : cases) {
        SetFlash(c.serial, UserDataArea({{2, {1}}}));
        auto lowLevel = OpenPrepared();
        if (c.repaired) {
            EXPECT_EQ(lowLevel->GetValue<std::string>("Supplier"), "palvo") << c.serial;
            EXPECT_TRUE(lowLevel->GetValue<bool>("ModifiedSupplier")) << c.serial;
        } else {
            ExpectError(
                [&] { lowLevel->GetValue<std::string>("Supplier"); }, 0x1089, "No user data entry for 3");
            EXPECT_FALSE(lowLevel->HasProperty("ModifiedSupplier")) << c.serial;
        }
    }
    // Other failures of the user data are not repaired.
    SetFlash("130089", UserDataArea({{3, {'x'}, true}}));
    auto lowLevel = OpenPrepared();
    ExpectError([&] { lowLevel->GetValue<std::string>("Supplier"); }, 0x1088);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
