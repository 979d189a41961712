/*
 * Tests the operations that MeasurementHandler offers to the handlers derived from it: conversion
 * between times and ticks, calibration state and its expiry, checks on raw samples and head
 * position, and averaging of spectra. A derived class with empty measuring functions makes these
 * operations callable, and a fixture supplies a property node in place of the instrument. The
 * tests steer the handler through properties: SetValue acts as a user would, while AddProperty
 * replaces values that SetValue refuses. Checks that depend on the clock run inside a helper that
 * repeats them if the second changes.
 */
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandler.h"

#include "tests/DeviceDriver/Vesk/HighLevel/HandlerTesting.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using Testing::ExpectVeskError;
using Utilities::Configuration::Properties;
using Varlum::HvMeasureConditions;
using Varlum::HvSpectrum;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The highest count that is still accepted; 60001 is the first saturated one.
constexpr uint16_t kSaturationLimit = 60000;
// In seconds: 4 hours.
constexpr int32_t kLifeTime = 14400;

// Opens the base's operations for the derived handlers to the tests.
class BareHandler : public MeasurementHandler {
public:
    using MeasurementHandler::MeasurementHandler;
    // The three overrides do nothing, since the tests here call only the base's operations.
    void SetActive(bool) override { }
    void Calibrate() override { }
    std::vector<HvSpectrum> DoMeasurement(bool) override { return {}; }

    using MeasurementHandler::AverageSpectra;
    using MeasurementHandler::CheckCalibrated;
    using MeasurementHandler::CheckIfSaturated;
    using MeasurementHandler::CheckNumberOfSamples;
    using MeasurementHandler::CheckSensorPosition;
    using MeasurementHandler::RoundIntegrationTime;
    using MeasurementHandler::TicksToTime;
    using MeasurementHandler::TimeToTicks;
};

// A handler in a group whose root holds what the instrument would: the tick, the saturation limit and
// a head position that the test turns.
class MeasurementHandlerTest : public testing::Test {
protected:
    MeasurementHandlerTest()
    {
        instrument.AddProperty<uint32_t>("TickDuration", 100, true);
        instrument.AddProperty<uint16_t>("SaturationLimit", kSaturationLimit, true);
        // The lambda reads the fixture's head through this, so a test turns the head by assigning
        // to that member.
        instrument.AddDynamicProperty<std::string>(
            "SensorPosition", [this] { return head; }, {}, false);
    }

    Properties& Node() { return *handler.GetProperties(); }

    // The same key can be read as different types; the round-trip test below reads one time both
    // as text and as a number.
    template <typename T> T Read(const std::string& xKey) { return Node().GetValue<T>(xKey); }

    // Runs xCheck until it ran within one second of the clock, so that a second boundary in the middle
    // cannot change what it sees.
    template <typename Check> void WithinOneSecond(Check&& xCheck)
    {
        // A run counts only if the clock shows the same second before and after it. Failures are
        // held back until that is known, and those of a discarded run are dropped, so xCheck may
        // run several times and has to be repeatable.
        for (;;) {
            const std::time_t before = std::time(nullptr);
            testing::TestPartResultArray failures;
            {
                // The reporter lives in its own block because its destructor gives reporting back
                // to the test; the failures added again below would otherwise land in the array
                // instead of the test's result.
                testing::ScopedFakeTestPartResultReporter reporter(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                xCheck(static_cast<int32_t>(before));
            }
            if (std::time(nullptr) != before)
                continue;
            // Only the message is carried over, so the reported position is this loop and the
            // message has to identify the case.
            for (int i = 0; i < failures.size(); ++i)
                ADD_FAILURE() << failures.GetTestPartResult(i).message();
            return;
        }
    }

    // Builds one record per outer entry and sets just the listed (word, value) pairs; an empty
    // entry is a record as its constructor leaves it.
    static RawSamples_ptr Records(const std::vector<std::vector<std::pair<std::size_t, uint16_t>>>& xWords)
    {
        auto records = std::make_shared<std::vector<RawSampleDataType>>(xWords.size());
        for (std::size_t i = 0; i < xWords.size(); ++i)
            for (const auto& [word, value] : xWords[i])
                (*records)[i].SetWord(word, value);
        return records;
    }

    // Declared before the handler, which takes its address: members are constructed in this order
    // and destroyed in reverse, so the node outlives the handler.
    Properties instrument {nullptr, "LowLevelInterface"};
    std::string head = "Substrate";
    BareHandler handler {&instrument};
};

// With a tick of 1 ms, times and ticks have the same numbers. 2.5 ms takes 3 ticks, as TimeToTicks
// goes up to cover the whole time, but RoundToTicks gives 2 because an exact half goes down. Zero,
// negative times and NaN give 0, and 1e10 is held at the largest uint32_t, 4294967295.
TEST_F(MeasurementHandlerTest, TimesBecomeTicksUpwardsAndRoundToTheNearestTickHalfWayDown)
{
    constexpr double kOneMillisecondTick = 1000;
    const struct {
        double time;
        uint32_t ticks;
        double rounded;
    } cases[] = {
        {0.0, 0, 0.0},
        {-5.0, 0, 0.0},
        {0.4, 1, 0.0},
        {1.0, 1, 1.0},
        {1.0001, 2, 1.0},
        {2.5, 3, 2.0},
        {2.6, 3, 3.0},
        {1e10, std::numeric_limits<uint32_t>::max(), 4294967295.0},
        {kNaN, 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeToTicks(c.time, kOneMillisecondTick), c.ticks) << c.time;
        EXPECT_EQ(RoundToTicks(c.time, kOneMillisecondTick), c.rounded) << c.time;
    }
}

TEST_F(MeasurementHandlerTest, MembersUseTheInstrumentsTick)
{
    // "TickDuration" 100 is a tick of 0.1 ms.
    EXPECT_DOUBLE_EQ(handler.TicksToTime(20), 2.0);
    // 2.01 ms is 20.1 ticks and goes up to 21. Rounding goes to the nearest tick instead: 2.04 ms
    // is 20.4 ticks and becomes 2.0 ms, 2.06 ms is 20.6 ticks and becomes 2.1 ms.
    EXPECT_EQ(handler.TimeToTicks(2.01), 21u);
    EXPECT_DOUBLE_EQ(handler.RoundIntegrationTime(2.04), 2.0);
    EXPECT_DOUBLE_EQ(handler.RoundIntegrationTime(2.06), 2.1);
}

TEST_F(MeasurementHandlerTest, EveryTickCountComesBackThroughTheOptionsTextInEitherRounding)
{
    // Tick lengths whose decimal in ms is long (7 µs), short (10, 100 µs: the instruments' own) or
    // none (1000 µs). Every count from 1 on, the longest counts, and a stride through the rest.
    std::vector<uint32_t> counts;
    for (uint32_t ticks = 1; ticks <= 100000; ++ticks)
        counts.push_back(ticks);
    // The last 20000 counts, ending exactly at the largest uint32_t.
    for (uint32_t ticks = 1; ticks <= 20000; ++ticks)
        counts.push_back(std::numeric_limits<uint32_t>::max() - 20000 + ticks);
    // The counter has 64 bits because the last step goes past the uint32_t range; a 32-bit counter
    // would wrap and the loop would not end there.
    for (uint64_t ticks = 100000; ticks < std::numeric_limits<uint32_t>::max(); ticks += 1000003)
        counts.push_back(static_cast<uint32_t>(ticks));
    for (const uint32_t tickDuration : {7U, 10U, 100U, 1000U}) {
        // Adding the property again replaces its value, so the one handler works with each tick
        // length in turn.
        instrument.AddProperty<uint32_t>("TickDuration", tickDuration, true);
        const double tick = tickDuration / 1000.0;
        // Wrong counts are collected and reported once per tick length, as there are over 120000
        // counts for each.
        std::vector<std::string> wrong;
        for (const uint32_t ticks : counts) {
            // The time written back is the double nearest to the exact time of the ticks. Its text of
            // 16 digits need not give that double back (82 ticks of 100 µs read "8.199999999999999"),
            // but it gives the ticks back.
            const double time = handler.TicksToTime(ticks);
            Node().SetValue<double>("IntegrationTime", time);
            const std::string text = Read<std::string>("IntegrationTime");
            Node().SetValue<std::string>("IntegrationTime", text);
            const double back = Read<double>("IntegrationTime");
            // A host's own product of ticks and tick length is a few units in the last place off.
            const double product = ticks * tick;
            // Both the time read back from the text and the plain product must lead to the same
            // ticks and to the identical double, hence the exact comparisons.
            if (time != std::stod(Testing::DecimalTime(ticks, tickDuration))
                || handler.TimeToTicks(back) != ticks || handler.RoundIntegrationTime(back) != time
                || handler.TimeToTicks(product) != ticks || handler.RoundIntegrationTime(product) != time)
                wrong.push_back(std::to_string(ticks) + " (" + text + ")");
        }
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty vector.
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " counts of " << tickDuration << " µs, first "
                                   << wrong.front();
    }
}

TEST_F(MeasurementHandlerTest, NewHandlerHasItsDefaultsAndGuardsItsState)
{
    EXPECT_EQ(Read<std::string>("IgnoreSensorPosition"), "no");
    EXPECT_EQ(Read<int32_t>("CalibrationTime"), 0);
    EXPECT_EQ(Read<int32_t>("CalibrationLifeTime"), kLifeTime);
    EXPECT_EQ(Read<double>("IntegrationTime"), 0.0);
    EXPECT_EQ(Read<std::string>("AutoIntegrationTime"), "yes");
    EXPECT_EQ(Read<int32_t>("MeasureCount"), 0);
    EXPECT_EQ(Node().GetName(), "MeasurementHandler");

    // State that the handler keeps itself cannot be set from outside, whereas the three options
    // after the loop must accept a value without throwing.
    for (const char* key : {"CalibrationTime", "CalibrationLifeTime", "MeasureCount",
             "TimeSinceLastCalibration", "TimeUntilCalibrationExpire"})
        ExpectVeskError([&] { Node().SetValue<int32_t>(key, 1); }, 0x10001);
    Node().SetValue<std::string>("IgnoreSensorPosition", "yes");
    Node().SetValue<double>("IntegrationTime", 12.5);
    Node().SetValue<std::string>("AutoIntegrationTime", "no");
}

// -1 stands for "no calibration" in both derived times. SetCalibrated(true) stamps the current
// second and SetCalibrated(false) sets the stamp back to 0.
TEST_F(MeasurementHandlerTest, CalibrationAgeRunsFromTheLastSuccessAndAnAttemptClearsIt)
{
    EXPECT_EQ(Read<int32_t>("TimeSinceLastCalibration"), -1);
    EXPECT_EQ(Read<int32_t>("TimeUntilCalibrationExpire"), -1);
    ExpectVeskError([&] { handler.CheckCalibrated(); }, 0x2081, "Device is not calibrated");

    // A count other than 0 makes the reset by a successful calibration visible. SetValue would be
    // refused for this key.
    Node().AddProperty<int32_t>("MeasureCount", 5, true);
    WithinOneSecond([&](int32_t xNow) {
        handler.SetCalibrated(true);
        EXPECT_EQ(Read<int32_t>("CalibrationTime"), xNow);
        EXPECT_EQ(Read<int32_t>("TimeSinceLastCalibration"), 0);
        EXPECT_EQ(Read<int32_t>("TimeUntilCalibrationExpire"), kLifeTime);
        EXPECT_NO_THROW(handler.CheckCalibrated());
    });
    EXPECT_EQ(Read<int32_t>("MeasureCount"), 0);

    // A cleared calibration leaves the count alone, so the 3 has to survive.
    Node().AddProperty<int32_t>("MeasureCount", 3, true);
    handler.SetCalibrated(false);
    EXPECT_EQ(Read<int32_t>("CalibrationTime"), 0);
    EXPECT_EQ(Read<int32_t>("TimeSinceLastCalibration"), -1);
    EXPECT_EQ(Read<int32_t>("TimeUntilCalibrationExpire"), -1);
    EXPECT_EQ(Read<int32_t>("MeasureCount"), 3);
    ExpectVeskError([&] { handler.CheckCalibrated(); }, 0x2081);
}

// The calibration's time stamp is moved instead of waiting. At an age of 14399 s one second is
// left; at 14400 s it has expired. A stamp in the future, as after the clock was set back by 10 s,
// counts as expired too.
TEST_F(MeasurementHandlerTest, CalibrationExpiresAfterItsLifeTimeAndWhenTheClockGoesBack)
{
    handler.SetCalibrated(true);
    const struct {
        int32_t age; // seconds since the calibration; negative: the clock was set back
        bool valid;
        int32_t left;
    } cases[] = {
        {kLifeTime - 1, true, 1},
        {kLifeTime, false, -1},
        {kLifeTime + 100, false, -1},
        {-10, false, -1},
    };
    for (const auto& c : cases) {
        WithinOneSecond([&](int32_t xNow) {
            // Computed from the second handed in, so the age is still exact when the check is
            // repeated.
            Node().AddProperty<int32_t>("CalibrationTime", xNow - c.age, true);
            EXPECT_EQ(Read<int32_t>("TimeUntilCalibrationExpire"), c.left) << c.age;
            if (c.valid) {
                EXPECT_NO_THROW(handler.CheckCalibrated()) << c.age;
            } else {
                ExpectVeskError([&] { handler.CheckCalibrated(); }, 0x208a, "Calibration expired");
            }
        });
    }
}

// The words 6 to 133 of a record are its pixels; the words before and after them may hold
// anything, even 65535. A pixel saturates above the limit and not at it, and every record is
// looked at, not just the first.
TEST_F(MeasurementHandlerTest, OnlyAPixelAboveTheLimitSaturates)
{
    constexpr std::size_t kFirstPixel = 6;
    constexpr std::size_t kLastPixel = 133;
    const uint16_t above = kSaturationLimit + 1;
    const struct {
        const char* what;
        std::vector<std::vector<std::pair<std::size_t, uint16_t>>> records;
        bool saturated;
    } cases[] = {
        {"pixels at the limit", {{{kFirstPixel, kSaturationLimit}, {kLastPixel, kSaturationLimit}}}, false},
        {"header and trailer words", {{{0, 65535}, {5, above}, {134, 65535}, {136, 65535}}}, false},
        {"first pixel above", {{{kFirstPixel, above}}}, true},
        {"last pixel of a later record above", {{}, {}, {{kLastPixel, above}}}, true},
    };
    for (const auto& c : cases) {
        const RawSamples_ptr records = Records(c.records);
        if (c.saturated) {
            ExpectVeskError(
                [&] { handler.CheckIfSaturated(records); }, 0x2082, "Sensor of device is saturated");
        } else {
            // The check hands back the very pointer it got, so it can be wrapped around a call
            // that delivers records.
            EXPECT_EQ(handler.CheckIfSaturated(records), records) << c.what;
        }
    }
}

// An empty set of records passes when 0 are expected, but a null pointer is an error even then.
TEST_F(MeasurementHandlerTest, NumberOfSamplesMustMatchExactly)
{
    const RawSamples_ptr none = Records({});
    EXPECT_EQ(BareHandler::CheckNumberOfSamples(none, 0), none);
    ExpectVeskError([] { BareHandler::CheckNumberOfSamples(nullptr, 0); }, 0x2084,
        "Null pointer in MeasurementHandler::CheckNumberOfSamples");
    ExpectVeskError(
        [] {
            BareHandler::CheckNumberOfSamples(Records({{}, {}}), 3);
        },
        0x2084, "Wrong number of samples: (actual number 2 != 3)");
}

// The option's text is compared with its case: "Yes" still checks the position. With "yes" nothing
// is checked, so neither a head position without a meaning nor the unknown type 7, refused before
// with 0x2088, raises an error.
TEST_F(MeasurementHandlerTest, SensorPositionIsCheckedUnlessIgnoredByExactlyYes)
{
    EXPECT_NO_THROW(handler.CheckSensorPosition(SensorPositionType::Substrate));
    ExpectVeskError([&] { handler.CheckSensorPosition(SensorPositionType::WhiteTile); }, 0x2083,
        "Sensor has wrong position. Must be \"WhiteTile\"");
    ExpectVeskError([&] { handler.CheckSensorPosition(static_cast<SensorPositionType>(7)); }, 0x2088,
        "Unknown sensor position (7).");

    Node().SetValue<std::string>("IgnoreSensorPosition", "Yes");
    ExpectVeskError([&] { handler.CheckSensorPosition(SensorPositionType::Ambient); }, 0x2083,
        "Sensor has wrong position. Must be \"Ambient\"");

    Node().SetValue<std::string>("IgnoreSensorPosition", "yes");
    head = "nowhere";
    EXPECT_NO_THROW(handler.CheckSensorPosition(SensorPositionType::Ambient));
    EXPECT_NO_THROW(handler.CheckSensorPosition(static_cast<SensorPositionType>(7)));
}

// The input's illumination condition must not reach the result, which carries default conditions
// even for a single spectrum. For two spectra band 10 gives (0.1 + 0.5) / 2 = 0.3.
TEST_F(MeasurementHandlerTest, AverageIsThePerBandMeanWithDefaultConditions)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.Illumination", "D65");
    std::vector<float> first(36), second(36);
    for (int band = 0; band < 36; ++band) {
        first[band] = 0.01f * static_cast<float>(band);
        second[band] = 0.5f;
    }

    const auto one = BareHandler::AverageSpectra({HvSpectrum(first, conditions)});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].GetValues(), first);
    EXPECT_TRUE(one[0].GetMeasureConditions() == HvMeasureConditions());

    const auto two = BareHandler::AverageSpectra({HvSpectrum(first), HvSpectrum(second)});
    ASSERT_EQ(two.size(), 1u);
    for (int band = 0; band < 36; ++band)
        EXPECT_FLOAT_EQ(two[0][band], (first[band] + second[band]) / 2) << band;

    // No input still gives one spectrum, and its values are NaN rather than 0, so it cannot pass
    // for a black reading.
    const auto none = BareHandler::AverageSpectra({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(std::isnan(none[0][0]));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
