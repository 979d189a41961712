/*
 * Tests the handler for emission and ambient light against a simulated instrument. Its transport
 * answers each request with records computed from a pedestal, a light in counts per tick and the
 * requested ticks, and a test can override the peak at chosen ticks. Most tests calibrate with the
 * light off, turn the head to a port, measure, and then compare both the spectrum and the requests
 * that were sent. TakeRequests is called between the steps so that only the requests of the step
 * under test are examined. Later tests cover the robot calibration, the conversion between times
 * and ticks, and the limits of the times.
 */
#include "DeviceDriver/Vesk/src/HighLevel/NonReflectanceMeasurementHandler.h"

#include "tests/DeviceDriver/Vesk/HighLevel/HandlerBench.h"
#include "tests/DeviceDriver/Vesk/HighLevel/HandlerTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using namespace Testing;
using Varlum::HvSpectrum;

// The counts that a record shows without any light. It is also the dark level that the expected
// values below are counted from.
constexpr uint16_t kPedestal = 10;
// Counts per tick of the light before the ports, switched off while the tests calibrate.
constexpr double kLight = 2.0;
// With the bench's identity matrices a light of kLight counts per tick (0.1 ms) is 20000 units per
// second of integration, times the port's reference.
constexpr float kLightValue = 20000.0f;

// The transport's answer reads light and trialPeak at the moment of a request, so a change to
// either takes effect with the next record.
class NonReflectanceHandlerTest : public HandlerBench {
protected:
    NonReflectanceHandlerTest()
    {
        transport->respond = [this](const MeasureSettingsType& xSettings) {
            Records records;
            for (uint32_t i = 0; i < xSettings.MeasureCount; ++i) {
                // At 2 counts per tick a record of 5000 ticks reads 10 + 2 * 5000 = 10010.
                double value = std::round(kPedestal + light * xSettings.IntegrationTicks);
                // A peak set by the test replaces the light model for the tick counts it names;
                // for others it gives nullopt and the model holds.
                if (const auto peak = trialPeak(xSettings.IntegrationTicks))
                    value = *peak;
                // Limited to 65535 before the cast, so that strong light reads as the highest
                // count instead of wrapping to a small one.
                records.push_back(Record(static_cast<uint16_t>(std::min(value, 65535.0)), kPedestal));
            }
            return records;
        };
        // The three factors differ, so the size of a result tells which port's reference was
        // applied.
        for (auto [key, factor] :
            {std::pair {"EmissionReference", 1.0f}, {"WindowReference", 2.0f}, {"AmbientReference", 3.0f}})
            lowLevel->GetProperties().AddProperty<std::vector<float>>(
                key, std::vector<float>(36, factor), true);
    }

    // Creates the handler on first use and then ignores xKind until handler.reset(). Node() and
    // CalibrateThenTurnTo() come through here too and would create an emission handler, so a test
    // of the other kind has to call Handler(kind) first.
    NonReflectanceMeasurementHandler& Handler(int32_t xKind = NonReflectanceMeasurementHandler::kEmission)
    {
        if (!handler) {
            handler = std::make_shared<NonReflectanceMeasurementHandler>(lowLevel, &device, xKind);
            handler->SetActive(true);
        }
        return *handler;
    }
    Properties& Node() { return *Handler().GetProperties(); }

    // The light is off during the calibration, as it would otherwise become part of the dark model
    // and be subtracted from each reading. The requests of the calibration are thrown away at the
    // end.
    void CalibrateThenTurnTo(SensorPositionType xPosition)
    {
        SetPosition(SensorPositionType::WhiteTile);
        const double before = std::exchange(light, 0.0);
        Handler().Calibrate();
        light = before;
        SetPosition(xPosition);
        TakeRequests();
    }

    // Makes the trial record at 500 ms (5000 ticks), and at the shortest time if asked, read xPeak.
    void SetTrialPeaks(uint32_t xPeak, std::optional<uint32_t> xShortestPeak = std::nullopt)
    {
        // The peaks are copied into the lambda, since it runs long after this function has
        // returned.
        trialPeak = [=](uint32_t xTicks) -> std::optional<uint32_t> {
            if (xTicks == 5000)
                return xPeak;
            if (xTicks == kMinimalTicks && xShortestPeak)
                return *xShortestPeak;
            return std::nullopt;
        };
    }

    // The instrument's tick ("TickDuration" µs) and shortest integration in ticks.
    void SetTick(uint32_t xTickDuration, uint32_t xMinimalTicks)
    {
        lowLevel->GetProperties().AddProperty<uint32_t>("TickDuration", xTickDuration, true);
        lowLevel->GetProperties().AddProperty<uint32_t>("MinimalIntegrationTickCount", xMinimalTicks, true);
    }

    // In counts per tick, not per ms: a test that changes the tick length has to convert.
    double light = kLight;
    std::function<std::optional<uint32_t>(uint32_t)> trialPeak = [](uint32_t) { return std::nullopt; };
    std::shared_ptr<NonReflectanceMeasurementHandler> handler;
};

// The emission calibration lasts 14400 s, or 4 hours, and the ambient one 2678400 s, or 31 days of
// 86400 s. Neither life time can be set by a user. An unknown kind such as 7 still gives a
// handler, with a name that says so.
TEST_F(NonReflectanceHandlerTest, NewHandlersAreNamedByKindAndAmbientCalibrationsLastAMonth)
{
    EXPECT_EQ(Node().GetName(), "EmissionMeasurementHandler");
    EXPECT_EQ(Node().GetValue<int32_t>("CalibrationLifeTime"), 14400);
    handler.reset();
    EXPECT_EQ(Handler(NonReflectanceMeasurementHandler::kAmbientLight).GetProperties()->GetName(),
        "AmbientMeasurementHandler");
    EXPECT_EQ(Node().GetValue<int32_t>("CalibrationLifeTime"), 2678400);
    ExpectVeskError([&] { Node().SetValue<int32_t>("CalibrationLifeTime", 1); }, 0x10001);
    handler.reset();
    EXPECT_EQ(Handler(7).GetProperties()->GetName(), "UnknownNonReflectanceMeasurementHandler");
}

// The handler is not calibrated here, which alone would give 0x2081; getting 0x2085 shows that the
// scan mode is looked at first.
TEST_F(NonReflectanceHandlerTest, ScanIsRefusedBeforeTheCalibrationIsLookedAt)
{
    ExpectVeskError([&] { Handler().DoMeasurement(true); }, 0x2085,
        "Scanning mode is not supported for emission and ambient light measurements");
}

TEST_F(NonReflectanceHandlerTest, ErrorsLeaveCalibrationAndMeasurementAsTheyWereThrown)
{
    ExpectRaisedOnlyAt(
        [&] { Handler().DoMeasurement(true); }, 0x2085, "NonReflectanceMeasurementHandler::DoMeasurement");
    SetPosition(SensorPositionType::Substrate);
    ExpectRaisedOnlyAt([&] { Handler().Calibrate(); }, 0x2083, "MeasurementHandler::CheckSensorPosition");

    CalibrateThenTurnTo(SensorPositionType::Substrate);
    // Replaced only after the calibration, so that the exception comes out of the measurement's
    // own request.
    transport->respond = [](const MeasureSettingsType&) -> Records { throw std::runtime_error("bus gone"); };
    ExpectPassedUnchanged([&] { Handler().DoMeasurement(false); }, "bus gone");
}

// For emission the head selects the reference: Substrate takes factor 1 and Projector 2. If the
// position is ignored on the white tile, the factor is 2 as well, and here a text such as
// "sometimes" ignores the position just like "yes".
TEST_F(NonReflectanceHandlerTest, EachPortMeasuresThroughItsOwnReference)
{
    const struct {
        int32_t kind;
        const char* ignore;
        SensorPositionType position;
        float factor; // 0: the position is refused
        const char* message;
    } cases[] = {
        {0, "no", SensorPositionType::Substrate, 1.0f, ""},
        {0, "no", SensorPositionType::Projector, 2.0f, ""},
        {0, "no", SensorPositionType::WhiteTile, 0.0f,
            "Sensor has wrong position. Must be \"Projector\" or \"Substrate\""},
        {0, "yes", SensorPositionType::WhiteTile, 2.0f, ""},
        {0, "sometimes", SensorPositionType::WhiteTile, 2.0f, ""},
        {1, "no", SensorPositionType::Ambient, 3.0f, ""},
        {1, "no", SensorPositionType::Substrate, 0.0f, "Sensor has wrong position. Must be \"Ambient\""},
    };
    for (const auto& c : cases) {
        handler.reset();
        // Creates the handler with the case's kind before the next line, whose helper would
        // otherwise create an emission handler.
        Handler(c.kind);
        CalibrateThenTurnTo(c.position);
        Node().SetValue<std::string>("IgnoreSensorPosition", c.ignore);
        if (c.factor == 0.0f) {
            ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2083, c.message);
            continue;
        }
        // The light of 20000 units per second comes out as 20000, 40000 or 60000, depending on the
        // port's factor.
        const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
        ASSERT_EQ(spectra.size(), 1u);
        for (int band = 0; band < 36; ++band)
            EXPECT_FLOAT_EQ(spectra[0][band], kLightValue * c.factor) << c.kind << c.ignore << band;
    }
}

// The optimal value 610 less the dark level 10 leaves 600 counts to aim at. A peak of 50 would
// need 600 * 500 / 40 = 7500 ms and is held at 1000 ms. A trial of 60000 already counts as
// saturated and is repeated at the shortest time; 59999 there is still usable and would need about
// 0.02 ms, which is raised to 2 ms. No calibration is needed to adjust the time.
TEST_F(NonReflectanceHandlerTest, AutomaticIntegrationTimeScalesTheTrialPeakWithinItsBounds)
{
    lowLevel->GetProperties().AddProperty<uint16_t>("OptimalSensorValue", 610, true);
    SetPosition(SensorPositionType::Projector);
    const struct {
        const char* what;
        uint32_t trial;
        std::optional<uint32_t> shortest;
        double time;
    } cases[] = {
        // Linearised peak 400 above the dark level 10: 600 * 500 ms / 400.
        {"scaled", 410, std::nullopt, 750.0},
        {"weak trial", 50, std::nullopt, 1000.0},
        {"above the longest time", 60, std::nullopt, 1000.0},
        {"below the shortest time", 65000, 59999, 2.0},
        // Saturated at 500 ms: the trial is taken again at the 2 ms minimum, 600 * 2 ms / 200.
        {"saturated trial", 60000, 210, 6.0},
    };
    for (const auto& c : cases) {
        SetTrialPeaks(c.trial, c.shortest);
        EXPECT_DOUBLE_EQ(Handler().AdjustIntegrationTime(), c.time) << c.what;
    }
    // A start half-way between ticks: the trial goes up to 5000 ticks and is scaled by their 500 ms,
    // 600 * 500 ms / 400, not by the 499.95 ms asked for.
    Node().SetValue<double>("SampleStartIntegrationTime", 499.95);
    SetTrialPeaks(410);
    EXPECT_EQ(Handler().AdjustIntegrationTime(), 750.0);
    Node().SetValue<double>("SampleStartIntegrationTime", 500.0);
    // Saturated even at the shortest time, so there is nothing left to shorten and the adjustment
    // fails.
    SetTrialPeaks(60000, 60000);
    ExpectVeskError([&] { Handler().AdjustIntegrationTime(); }, 0x2082,
        "Too much light during measurement. Sensor is saturated.");
    // A longest time below the instrument's shortest leaves no valid choice and is refused.
    Node().SetValue<double>("MaxIntegrationTime", 0.0);
    SetTrialPeaks(410);
    ExpectVeskError([&] { Handler().AdjustIntegrationTime(); }, 0x2087);
}

// A trial peak of 1010 gives 600 * 500 / 1000 = 300 ms. One second holds 3.33 such records; the
// count goes up to 4 and each becomes 250 ms, so the total stays 1000 ms and no record is longer
// than the adjusted time.
TEST_F(NonReflectanceHandlerTest, AutomaticTimeDividesTheMeasuringTimeIntoRecords)
{
    lowLevel->GetProperties().AddProperty<uint16_t>("OptimalSensorValue", 610, true);
    const struct {
        uint32_t trial;
        uint32_t records;
        uint32_t ticks;
    } cases[] = {
        // An adjusted 300 ms: four records of 250 ms. An adjusted 1000 ms: one record.
        {1010, 4, 2500},
        {310, 1, 10000},
    };
    for (const auto& c : cases) {
        handler.reset();
        CalibrateThenTurnTo(SensorPositionType::Substrate);
        SetTrialPeaks(c.trial);
        Handler().DoMeasurement(false);
        const auto requests = TakeRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().MeasureCount, c.records);
        EXPECT_EQ(requests.back().IntegrationTicks, c.ticks);
        // The automatic choice stores the time really used, 250 ms in the first case, and not the
        // adjusted 300 ms.
        EXPECT_DOUBLE_EQ(Node().GetValue<double>("IntegrationTime"), c.ticks / 10.0);
        // The next case calibrates with a record of 5000 ticks, the same length as the trial, so a
        // peak left in place would end up in its dark model.
        trialPeak = [](uint32_t) { return std::nullopt; };
    }

    // A measuring time of 0 is refused before anything is sent.
    Node().SetValue<double>("NonReflBrightMeasureTime", 0.0);
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2089, "NonReflBrightMeasureTime must be > 0");
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(NonReflectanceHandlerTest, FixedTimeMeasuresTheSetNumberOfRecordsAndLeavesThemUnchecked)
{
    CalibrateThenTurnTo(SensorPositionType::Substrate);
    Node().SetValue<std::string>("AutoIntegrationTime", "no");
    // Between two ticks: 100.04 ms is 1000.4 ticks and goes out as 1000. The property keeps the
    // 100.04 as it was set, unlike the automatic time, which is written back.
    Node().SetValue<double>("IntegrationTime", 100.04);
    Node().SetValue<uint16_t>("NonReflMeasNumOfBrightSamples", 3);
    // Far too much light: the records of the light itself are not checked for saturation.
    light = 1000;
    const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
    ASSERT_EQ(spectra.size(), 1u);
    const auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 2u); // the dark-pixel level, then the light
    EXPECT_EQ(requests[1].MeasureCount, 3u);
    EXPECT_EQ(requests[1].IntegrationTicks, 1000u);
    // The light comes from outside, so the instrument's own lamp stays off.
    EXPECT_FALSE(requests[1].IsLampOn);
    EXPECT_EQ(Node().GetValue<double>("IntegrationTime"), 100.04);
    EXPECT_EQ(Node().GetValue<int32_t>("MeasureCount"), 1);
}

// The words 2 and 3 of a record are its dark pixels; 100 and 102 in all 16 records average to 101.
// The records are taken at the shortest integration time.
TEST_F(NonReflectanceHandlerTest, DarkPixelLevelIsTheMeanOfBothDarkPixels)
{
    transport->respond = [](const MeasureSettingsType& xSettings) {
        Records records(xSettings.MeasureCount);
        for (RawSampleDataType& record : records) {
            record.SetWord(2, 100);
            record.SetWord(3, 102);
        }
        return records;
    };
    EXPECT_DOUBLE_EQ(Handler().GetDarkPixelLevel(), 101.0);
    const auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].MeasureCount, 16u);
    EXPECT_EQ(requests[0].IntegrationTicks, kMinimalTicks);

    // A mean over no records does not exist, so 0 is refused before a request goes out.
    Node().SetValue<uint16_t>("NumberOfDarkPixelSamples", 0);
    ExpectVeskError([&] { Handler().GetDarkPixelLevel(); }, 0x2089, "NumberOfDarkPixelSamples must be > 0");
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(NonReflectanceHandlerTest, CalibrationTakesTwoDarkRecordsOnTheWhiteTile)
{
    SetPosition(SensorPositionType::WhiteTile);
    Handler().Calibrate();
    const auto requests = TakeRequests();
    // Two dark records at 250 ms and 500 ms, from which the dark signal at other times is derived,
    // then the dark-pixel level with its 16 records.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].IntegrationTicks, 2500u);
    EXPECT_EQ(requests[1].IntegrationTicks, 5000u);
    EXPECT_EQ(requests[2].MeasureCount, 16u);

    SetPosition(SensorPositionType::Substrate);
    ExpectVeskError(
        [&] { Handler().Calibrate(); }, 0x2083, "Sensor has wrong position. Must be \"WhiteTile\"");
    // The failed attempt has cleared the earlier, successful calibration, so a measurement is now
    // refused.
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081);

    SetPosition(SensorPositionType::WhiteTile);
    // Only the first dark record, at 2500 ticks, lies above the limit; one saturated record is
    // enough to fail the calibration.
    trialPeak = [](uint32_t xTicks) -> std::optional<uint32_t> {
        return xTicks == 2500 ? std::optional<uint32_t>(60001) : std::nullopt;
    };
    ExpectVeskError([&] { Handler().Calibrate(); }, 0x2082, "Sensor of device is saturated");
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081);
}

TEST_F(NonReflectanceHandlerTest, DarkModelIsTheLineThroughTheTimesOfTheTicksTaken)
{
    // A dark signal that grows with the ticks, left on for the calibration and the reading: the dark
    // model holds it at any time only if its line runs through the times of the ticks sent.
    const struct {
        const char* time1;
        const char* time2;
        uint32_t ticks1;
        uint32_t ticks2;
    } cases[] = {
        {"2.94", "4.96", 29, 50}, // the nearest ticks lie off the times asked for
        {"2.9", "4.8", 29, 48}, // whole ticks that a product of doubles puts a little above
    };
    for (const auto& c : cases) {
        handler.reset();
        // The two records hold 87 and 150 counts above the pedestal in the first case. A line
        // through the times asked for, 2.94 and 4.96 ms, would give about 307 instead of 300
        // counts at 10 ms, some 720 units per second too much; through 2.9 and 5.0 ms it gives
        // exactly 300.
        light = 3.0;
        SetPosition(SensorPositionType::WhiteTile);
        // Drops the requests left from the previous case, because the indexes below count from the
        // calibration's first request.
        TakeRequests();
        Node().SetValue<std::string>("CalibrationIntegrationTime1", c.time1);
        Node().SetValue<std::string>("CalibrationIntegrationTime2", c.time2);
        Handler().Calibrate();
        const auto requests = TakeRequests();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0].IntegrationTicks, c.ticks1) << c.time1;
        EXPECT_EQ(requests[1].IntegrationTicks, c.ticks2) << c.time2;

        SetPosition(SensorPositionType::Substrate);
        Node().SetValue<std::string>("AutoIntegrationTime", "no");
        Node().SetValue<double>("IntegrationTime", 10.0);
        // 300 counts above the pedestal at 100 ticks, 30000 units per second: all of it dark.
        EXPECT_NEAR(Handler().DoMeasurement(false).at(0)[0], 0.0, 1.0) << c.time1 << ", " << c.time2;
    }
}

// Without a stored time the first call only finds one and leaves the handler uncalibrated; the
// second call takes the dark record at that time. The head stays on the ambient port throughout,
// and the white tile is not needed.
TEST_F(NonReflectanceHandlerTest, RobotCalibrationFindsItsTimeFirstAndCalibratesOnTheSecondCall)
{
    Handler(NonReflectanceMeasurementHandler::kAmbientLight);
    SetPosition(SensorPositionType::Ambient);
    Node().SetValue<std::string>("CalibrateAmbientOnRobot", "yes");

    Handler().Calibrate();
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081);
    const double found = Node().GetValue<double>("IntegrationTime");
    EXPECT_GT(found, 0.0);
    TakeRequests();

    Handler().Calibrate();
    const auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 2u); // one record at the found time, then the dark-pixel level
    // Ten ticks make 1 ms. The product is rounded and not cut off, as it can lie just below the
    // whole number.
    EXPECT_EQ(requests[0].IntegrationTicks, static_cast<uint32_t>(std::lround(found * 10)));
    const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
    // The robot's dark model is the record at that time, light included: nothing is left over.
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_FLOAT_EQ(spectra[0][0], 0.0f);
}

// The robot's calibration is a single dark record, so it says nothing about other integration
// times. What has to agree is the number of ticks and not the text of the time: 100.04 ms is still
// 1000 ticks, 100.2 ms is 1002 and is refused.
TEST_F(NonReflectanceHandlerTest, RobotCalibrationHoldsOnlyAtTheTicksOfItsDarkRecord)
{
    Handler(NonReflectanceMeasurementHandler::kAmbientLight);
    Node().SetValue<std::string>("CalibrateAmbientOnRobot", "yes");
    // With a time already set, one call to Calibrate is enough; the search for a time is skipped.
    Node().SetValue<double>("IntegrationTime", 100.0);
    CalibrateThenTurnTo(SensorPositionType::Ambient);
    // Expects 20000 * 3 units from a record of 1000 ticks. An ASSERT in here leaves only the
    // lambda and not the whole test.
    const auto expectTheLight = [&](const std::string& xWhat) {
        const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
        ASSERT_EQ(spectra.size(), 1u);
        EXPECT_FLOAT_EQ(spectra[0][0], kLightValue * 3.0f) << xWhat;
        EXPECT_EQ(TakeRequests().back().IntegrationTicks, 1000u) << xWhat;
    };
    expectTheLight("the calibration's time");

    const struct {
        const char* what;
        const char* key;
        const char* value;
        bool holds;
    } cases[] = {
        {"the same ticks", "IntegrationTime", "100.04", true},
        {"another fixed time", "IntegrationTime", "100.2", false},
        {"the automatic time", "CalibrateAmbientOnRobot", "no", false},
    };
    for (const auto& c : cases) {
        // Read as text, so that one restore works for the time and for the yes/no option alike.
        const std::string before = Node().GetValue<std::string>(c.key);
        Node().SetValue<std::string>(c.key, c.value);
        if (c.holds) {
            expectTheLight(c.what);
        } else {
            ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081, "Device is not calibrated");
            // The automatic choice took its trial and the dark-pixel level, but no record of the light
            // at the time it found (1000 ms), and did not keep that time.
            for (const MeasureSettingsType& request : TakeRequests())
                EXPECT_TRUE(request.IntegrationTicks == 5000 || request.IntegrationTicks == kMinimalTicks)
                    << c.what << ": " << request.IntegrationTicks;
            // The refused measurement leaves the time as it was: the value set by the case, or the
            // calibration's 100.
            EXPECT_EQ(Node().GetValue<std::string>("IntegrationTime"),
                c.key == std::string("IntegrationTime") ? c.value : "100");
        }
        // Going back to the old setting makes the same calibration valid again, without a new one;
        // a refusal does not discard it.
        Node().SetValue<std::string>(c.key, before);
        expectTheLight(std::string(c.what) + ", then back");
    }

    // A calibration on the white tile holds at every time, also with the option set again.
    Node().SetValue<std::string>("CalibrateAmbientOnRobot", "no");
    CalibrateThenTurnTo(SensorPositionType::Ambient);
    Node().SetValue<std::string>("CalibrateAmbientOnRobot", "yes");
    // 500 ticks, a time at which no dark record was taken: the two records on the white tile give
    // the dark signal here as well.
    Node().SetValue<double>("IntegrationTime", 50.0);
    const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_FLOAT_EQ(spectra[0][0], kLightValue * 3.0f);
}

// The time is brought to its tick before it is compared: 1.94 ms becomes 19 ticks and is refused,
// 1.96 ms becomes 20 and is taken. There is no robot case at 0, because there 0 asks the handler
// to find a time.
TEST_F(NonReflectanceHandlerTest, FixedTimeBelowTheShortestIsRefusedBeforeAnyRecord)
{
    // The bench's shortest integration is 20 ticks of 0.1 ms; times are brought to the nearest tick.
    const struct {
        bool robot; // a robot calibration at the time, else a reading at it
        double time;
        bool refused;
    } cases[] = {
        {false, 0.0, true},
        {false, -5.0, true},
        {false, 1.0, true},
        {false, 1.94, true},
        {false, 1.96, false},
        {false, 2.0, false},
        {true, 0.3, true},
        {true, 1.9, true},
        {true, 2.0, false},
    };
    for (const auto& c : cases) {
        handler.reset();
        // Calibrated before the options are set, so the time under test plays no part in this
        // calibration.
        CalibrateThenTurnTo(SensorPositionType::Substrate);
        Node().SetValue<std::string>("AutoIntegrationTime", "no");
        Node().SetValue<std::string>("CalibrateAmbientOnRobot", c.robot ? "yes" : "no");
        Node().SetValue<double>("IntegrationTime", c.time);
        const auto run = [&] {
            if (c.robot)
                Handler().Calibrate();
            else
                Handler().DoMeasurement(false);
        };
        if (c.refused) {
            ExpectVeskError(run, 0x2087, "Integration time less than minimal integration time");
            EXPECT_TRUE(TakeRequests().empty()) << c.time;
        } else {
            run();
            EXPECT_EQ(TakeRequests().front().IntegrationTicks, kMinimalTicks) << c.time;
        }
    }
}

// Tick lengths at which a time in ms is often no whole number of ticks in doubles (29 * 0.1 is
// 2.9000000000000004), each with its shortest integration of 2 ms.
constexpr struct {
    uint32_t tickDuration;
    uint32_t minimalTicks;
} kTickLengths[] = {{100, 20}, {10, 200}};

// Counts above the pedestal that the light gives each record of the tests below, at any time.
constexpr double kSignal = 30000.0;

TEST_F(NonReflectanceHandlerTest, FixedTimesSendTheirOwnTicksAndAreDividedByTheirTime)
{
    for (const auto& length : kTickLengths) {
        SetTick(length.tickDuration, length.minimalTicks);
        // Every tick from the shortest time to 20 ms, and a few long ones up to the longest a request
        // carries.
        std::vector<uint64_t> counts;
        // Gives 181 counts at 100 µs and 1801 at 10 µs.
        for (uint64_t ticks = length.minimalTicks; ticks * length.tickDuration <= 20000; ++ticks)
            counts.push_back(ticks);
        // The last is the largest uint32_t. Times the tick length it needs more than 32 bits,
        // which is why the counts are kept as uint64_t.
        for (const uint64_t ticks : {100000ULL, 1234567ULL, 4294967295ULL})
            counts.push_back(ticks);
        for (const bool robot : {false, true}) {
            handler.reset();
            Handler(robot ? NonReflectanceMeasurementHandler::kAmbientLight
                          : NonReflectanceMeasurementHandler::kEmission);
            const float reference = robot ? 3.0f : 1.0f;
            Node().SetValue<std::string>("AutoIntegrationTime", "no");
            Node().SetValue<std::string>("CalibrateAmbientOnRobot", robot ? "yes" : "no");
            // One calibration on the white tile serves all times, whereas the robot's holds only
            // at its own ticks and is repeated for each time in the loop.
            if (!robot)
                CalibrateThenTurnTo(SensorPositionType::Substrate);
            SetPosition(robot ? SensorPositionType::Ambient : SensorPositionType::Substrate);
            std::vector<std::string> wrong;
            for (const uint64_t ticks : counts) {
                // The exact decimal text of the time, as a user would type it, and not a product
                // of doubles.
                const std::string time = DecimalTime(ticks, length.tickDuration);
                Node().SetValue<std::string>("IntegrationTime", time);
                if (robot) {
                    // The robot's dark record, taken at the time with no light.
                    light = 0.0;
                    Handler().Calibrate();
                }
                // Scaled by the ticks so that each record holds the same 30000 counts above the
                // pedestal. The rounding to whole counts then adds no error, and a deviation can
                // only come from the time.
                light = kSignal / static_cast<double>(ticks);
                const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
                // Counts per second of integration: the signal over the exact time.
                const double expected
                    = reference * kSignal * 1e6 / static_cast<double>(ticks * length.tickDuration);
                const double deviation = spectra.at(0)[0] / expected - 1.0;
                bool sent = true;
                // Requests of 16 records are the dark-pixel level and go out at the shortest time;
                // all others must carry exactly the ticks of the time that was set.
                for (const MeasureSettingsType& request : TakeRequests())
                    sent = sent
                        && request.IntegrationTicks
                            == (request.MeasureCount == 16 ? length.minimalTicks : ticks);
                if (!sent || std::abs(deviation) > 1e-6)
                    wrong.push_back(time + " ms: " + std::to_string(deviation * 100.0) + " %");
            }
            EXPECT_TRUE(wrong.empty())
                << wrong.size() << " of " << counts.size() << " times at " << length.tickDuration << " µs"
                << (robot ? " on the robot" : "") << ", first " << wrong.front() << ", last " << wrong.back();
        }
    }
}

TEST_F(NonReflectanceHandlerTest, AutomaticTimesAreTheTicksSentAndReadTheLightOverASweepOfLevels)
{
    // Shortest integrations that come back one tick longer through a product of doubles.
    const struct {
        uint32_t tickDuration;
        uint32_t minimalTicks;
    } lengths[] = {{100, 29}, {10, 228}};
    constexpr int32_t kLevels = 80;
    for (const auto& length : lengths) {
        SetTick(length.tickDuration, length.minimalTicks);
        // 5000 ticks at 100 µs and 50000 at 10 µs.
        const uint32_t trialTicks = 500 * 1000 / length.tickDuration; // "SampleStartIntegrationTime" 500 ms
        handler.reset();
        CalibrateThenTurnTo(SensorPositionType::Substrate);
        std::vector<std::string> wrong;
        std::vector<double> levels;
        for (int32_t level = 0; level < kLevels; ++level) {
            // 5 to 15000 counts per ms, evenly in log: from the longest time (1000 ms) to some 2 ms.
            const double perMs = 5.0 * std::pow(3000.0, level / (kLevels - 1.0));
            levels.push_back(perMs);
            // From counts per ms to counts per tick: 5 per ms are 0.5 per tick of 100 µs.
            light = perMs * length.tickDuration / 1000.0;
            const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
            const auto requests = TakeRequests();
            // At least the trial, a dark-pixel level and the record of the light. Strong light
            // saturates the trial and adds requests at the shortest time.
            ASSERT_GE(requests.size(), 3u);
            const uint32_t ticks = requests.back().IntegrationTicks;
            const double time = Node().GetValue<double>("IntegrationTime");
            // The reading is in counts per second, hence the factor 1000. The tolerance of 0.1 %
            // leaves room for the records' rounding to whole counts.
            const double deviation = spectra.at(0)[0] / (perMs * 1000.0) - 1.0;
            bool sent = requests[0].IntegrationTicks == trialTicks;
            for (std::size_t i = 1; i + 1 < requests.size(); ++i) // dark-pixel levels, a trial again
                sent = sent && requests[i].IntegrationTicks == length.minimalTicks;
            // The stored time must be the very double that the exact decimal of the sent ticks
            // reads as, so it is compared without tolerance.
            if (!sent || time != std::stod(DecimalTime(ticks, length.tickDuration))
                || std::abs(deviation) > 0.001)
                wrong.push_back(std::to_string(time) + " ms for " + std::to_string(ticks)
                    + " ticks: " + std::to_string(deviation * 100.0) + " %");
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << kLevels << " levels at "
                                   << length.tickDuration << " µs, first " << wrong.front() << ", last "
                                   << wrong.back();

        // The robot's first call stores the time of the ticks that its second one sends.
        handler.reset();
        Handler(NonReflectanceMeasurementHandler::kAmbientLight);
        SetPosition(SensorPositionType::Ambient);
        Node().SetValue<std::string>("CalibrateAmbientOnRobot", "yes");
        std::size_t stored = 0;
        for (const double perMs : levels) {
            light = perMs * length.tickDuration / 1000.0;
            // Clears the time found for the previous level; otherwise the next call would
            // calibrate at it instead of searching.
            Node().SetValue<double>("IntegrationTime", 0.0);
            Handler().Calibrate();
            const double time = Node().GetValue<double>("IntegrationTime");
            TakeRequests();
            Handler().Calibrate();
            // Adds 1 for each level at which the stored time matches the ticks of the second
            // call's first request, its dark record.
            stored
                += time == std::stod(DecimalTime(TakeRequests().at(0).IntegrationTicks, length.tickDuration));
        }
        EXPECT_EQ(stored, levels.size()) << length.tickDuration << " µs";
    }
}

// Each case changes one time and runs the operation that uses it. A refusal has to come before the
// first request, so that a bad setting costs no record.
TEST_F(NonReflectanceHandlerTest, TimesOutsideWhatTheInstrumentTakesAreRefusedBeforeAnyRecord)
{
    // Which operation reads the time: a calibration on the white tile, one on the robot, or a
    // reading with a fixed or an automatic time.
    enum class Step { Calibrate, Robot, Fixed, Automatic };
    const struct {
        Step step;
        const char* key;
        const char* value;
        int32_t number; // 0: taken
        const char* message;
    } cases[] = {
        // The longest time is (2^32 - 1) ticks of 0.1 ms.
        {Step::Fixed, "IntegrationTime", "1e9", 0x2089, "IntegrationTime must be at most 429496729.5 ms"},
        {Step::Fixed, "IntegrationTime", "1e308", 0x2089, "IntegrationTime must be at most 429496729.5 ms"},
        {Step::Fixed, "IntegrationTime", "429496729.6", 0x2089,
            "IntegrationTime must be at most 429496729.5 ms"},
        {Step::Robot, "IntegrationTime", "1e9", 0x2089, "IntegrationTime must be at most 429496729.5 ms"},
        {Step::Calibrate, "CalibrationIntegrationTime1", "1e9", 0x2089,
            "CalibrationIntegrationTime1 must be at most 429496729.5 ms"},
        {Step::Automatic, "SampleStartIntegrationTime", "1e9", 0x2089,
            "SampleStartIntegrationTime must be at most 429496729.5 ms"},
        {Step::Automatic, "MaxIntegrationTime", "1e9", 0x2089,
            "MaxIntegrationTime must be at most 429496729.5 ms"},
        // Below the shortest integration of 20 ticks, the shortest itself taken in the nearest tick.
        {Step::Calibrate, "CalibrationIntegrationTime1", "1", 0x2087, ""},
        {Step::Calibrate, "CalibrationIntegrationTime1", "1.94", 0x2087, ""},
        {Step::Calibrate, "CalibrationIntegrationTime2", "1.5", 0x2087, ""},
        {Step::Calibrate, "CalibrationIntegrationTime2", "1.96", 0, ""},
        {Step::Automatic, "SampleStartIntegrationTime", "0", 0x2087, ""},
        {Step::Automatic, "SampleStartIntegrationTime", "0.04", 0x2087, ""},
        {Step::Automatic, "SampleStartIntegrationTime", "1", 0x2087, ""},
        {Step::Automatic, "SampleStartIntegrationTime", "2", 0, ""},
        {Step::Automatic, "MaxIntegrationTime", "1", 0x2087, ""},
        {Step::Automatic, "MaxIntegrationTime", "1.5", 0x2087, ""},
        {Step::Automatic, "MaxIntegrationTime", "0.04", 0x2087, ""},
        {Step::Automatic, "MaxIntegrationTime", "2", 0, ""},
        // The robot's first call finds its time like the automatic choice.
        {Step::Robot, "SampleStartIntegrationTime", "0", 0x2087, ""},
        {Step::Robot, "MaxIntegrationTime", "1.5", 0x2087, ""},
        {Step::Robot, "MaxIntegrationTime", "2", 0, ""},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.key) + " " + c.value;
        handler.reset();
        // The readings need a valid calibration, made with the default times before the case's
        // value is set; a missing one would be refused for its own reason. The calibration steps
        // start from a new handler.
        if (c.step == Step::Fixed || c.step == Step::Automatic)
            CalibrateThenTurnTo(SensorPositionType::Substrate);
        else
            SetPosition(SensorPositionType::WhiteTile);
        Node().SetValue<std::string>("AutoIntegrationTime", c.step == Step::Fixed ? "no" : "yes");
        // The 0 makes the robot's call search for a time. It is set before the case's own value,
        // which may be for the same key and must win.
        if (c.step == Step::Robot) {
            Node().SetValue<std::string>("CalibrateAmbientOnRobot", "yes");
            Node().SetValue<double>("IntegrationTime", 0.0);
        }
        Node().SetValue<std::string>(c.key, c.value);
        const auto run = [&] {
            if (c.step == Step::Fixed || c.step == Step::Automatic)
                Handler().DoMeasurement(false);
            else
                Handler().Calibrate();
        };
        if (c.number == 0) {
            run();
            // A record at the shortest time, besides the dark-pixel levels of 16 records; the robot's
            // first call only stores it.
            const auto requests = TakeRequests();
            if (c.step == Step::Robot) {
                // With at most 2 ms allowed, the search can only end at the shortest time.
                EXPECT_EQ(Node().GetValue<double>("IntegrationTime"), 2.0) << what;
                continue;
            }
            // The dark-pixel level also goes out at the shortest time, so a request of 16 records
            // proves nothing and is left out.
            EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                [](const MeasureSettingsType& xRequest) {
                    return xRequest.IntegrationTicks == kMinimalTicks && xRequest.MeasureCount != 16;
                }))
                << what;
            continue;
        }
        // The cases with 0x2087 share one text, so their table rows leave it empty.
        ExpectVeskError(run, c.number,
            c.number == 0x2087 ? "Integration time less than minimal integration time" : c.message);
        EXPECT_TRUE(TakeRequests().empty()) << what;
    }
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
