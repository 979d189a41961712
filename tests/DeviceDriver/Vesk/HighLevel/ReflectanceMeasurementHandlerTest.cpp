#include "DeviceDriver/Vesk/src/HighLevel/ReflectanceMeasurementHandler.h"

#include "tests/DeviceDriver/Vesk/HighLevel/HandlerBench.h"
#include "tests/DeviceDriver/Vesk/HighLevel/HandlerTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using namespace Testing;
using Varlum::HvSpectrum;

constexpr uint16_t kDark = 1000;
// Counts per tick that the white tile gives with the lamp on.
constexpr double kWhiteRate = 300.0;
constexpr uint32_t kScanRecords = 20;

// The bench's optics: a dark pedestal, and with the lamp on a signal growing linearly with the
// integration up to the sensor's full scale. Every record is a little warmer than the one before, so
// that the white reference has temperatures to fit.
class ReflectanceHandlerTest : public HandlerBench {
protected:
    ReflectanceHandlerTest()
    {
        transport->respond = [this](const MeasureSettingsType& xSettings) {
            const uint32_t count = xSettings.IsScanMode ? kScanRecords : xSettings.MeasureCount;
            Records records;
            for (uint32_t i = 0; i < count; ++i) {
                double value = kDark;
                if (xSettings.IsLampOn)
                    value += rate * reflectance(records.size()) * xSettings.IntegrationTicks;
                records.push_back(Record(static_cast<uint16_t>(std::min(value, 65535.0)), 0, ++temperature));
            }
            return records;
        };
    }

    ReflectanceMeasurementHandler& Handler()
    {
        if (!handler) {
            handler = std::make_shared<ReflectanceMeasurementHandler>(lowLevel, &device);
            handler->SetActive(true);
        }
        return *handler;
    }
    Properties& Node() { return *Handler().GetProperties(); }

    void CalibrateOnTheTile()
    {
        SetPosition(SensorPositionType::WhiteTile);
        Handler().Calibrate();
        SetPosition(SensorPositionType::Substrate);
        TakeRequests();
    }

    // The peak measurements among the requests: one lamp-on record each.
    static std::vector<uint32_t> PeakTicks(const std::vector<MeasureSettingsType>& xRequests)
    {
        std::vector<uint32_t> ticks;
        for (std::size_t i = 1; i < xRequests.size(); ++i) // the first is the preheating
            if (xRequests[i].IsLampOn && xRequests[i].MeasureCount == 1)
                ticks.push_back(xRequests[i].IntegrationTicks);
        return ticks;
    }

    double rate = kWhiteRate;
    std::function<double(std::size_t)> reflectance = [](std::size_t) { return 1.0; };
    uint16_t temperature = 3000;
    std::shared_ptr<ReflectanceMeasurementHandler> handler;
};

TEST_F(ReflectanceHandlerTest, CalibrationAtAFixedTimeMeasuresPreheatDarkAndWhiteInOrder)
{
    Node().SetValue<std::string>("AutoIntegrationTime", "no");
    Node().SetValue<double>("IntegrationTime", 10.0);
    Handler().Calibrate();

    // 10 ms is 100 ticks; 25 ms of invalid records are 3 of them, 100 ms of white records 10.
    const std::vector<MeasureSettingsType> expected {
        {true, false, false, 77, 500, 1},
        {false, false, false, 0, 100, 10},
        {true, false, false, 77, 100, 13},
    };
    EXPECT_EQ(TakeRequests(), expected);
    EXPECT_EQ(Node().GetValue<double>("IntegrationTime"), 10.0);
    EXPECT_EQ(Node().GetValue<int32_t>("MeasureCount"), 0);
    EXPECT_GE(Node().GetValue<int32_t>("TimeUntilCalibrationExpire"), 14399);
}

TEST_F(ReflectanceHandlerTest, AutomaticIntegrationTimeInterpolatesIntoTheWindow)
{
    Handler().Calibrate();
    const auto peaks = PeakTicks(TakeRequests());
    // tMin (peak 7000) and the start value 10 ms (31000); the interpolation towards the optimum,
    // (10 - 2) ms * 25000 / 24000 + 2 ms = 10.3 ms, lies beyond 10 ms and is not taken: the time goes
    // to 10.3 ms * 76000 / 2 / 32000 = 12.2 ms (37600). From there the interpolation gives 10.3 ms
    // again, now between the two, and its peak 31900 is in the window.
    EXPECT_EQ(peaks, (std::vector<uint32_t> {20, 100, 103, 122, 103}));
    EXPECT_DOUBLE_EQ(Node().GetValue<double>("IntegrationTime"), 10.3);
}

TEST_F(ReflectanceHandlerTest, IntegrationTimeSearchEndsWithinItsBoundsOrWithItsError)
{
    struct Case {
        const char* what;
        float start;
        double rate;
        int32_t error; // 0: succeeds
        std::size_t maximalPeaks;
    };
    const Case cases[] = {
        // Below the minimal time: refused before the first pass.
        {"start below the minimum", 1.0f, kWhiteRate, 0x2087, 2},
        // At the minimum: the first pass lengthens before it interpolates.
        {"start at the minimum", 2.0f, kWhiteRate, 0, 16},
        // No light: every peak equals the one at the minimal time, so there is nothing to
        // interpolate on; the time only grows pass by pass.
        {"equal peaks", 10.0f, 0.0, 0x2086, 16},
        // Too much light even at the minimum.
        {"saturated", 10.0f, 5000.0, 0x2086, 16},
    };
    for (const Case& c : cases) {
        handler.reset();
        rate = c.rate;
        lowLevel->GetProperties().AddProperty<float>("CalibrationIntegrationTime", c.start, true);
        if (c.error != 0) {
            ExpectVeskError([&] { Handler().Calibrate(); }, c.error);
            ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081);
        } else {
            EXPECT_NO_THROW(Handler().Calibrate()) << c.what;
            const double time = Node().GetValue<double>("IntegrationTime");
            const double peak = kDark + rate * time * 10;
            EXPECT_GT(peak, kMinimalSensorValue) << c.what;
            EXPECT_LT(peak, kMaximalSensorValue) << c.what;
        }
        const auto peaks = PeakTicks(TakeRequests());
        EXPECT_LE(peaks.size(), c.maximalPeaks) << c.what;
        for (uint32_t ticks : peaks)
            EXPECT_LT(ticks, 10000u) << c.what;
    }
}

TEST_F(ReflectanceHandlerTest, AnOptimumOfZeroFromTheFlashIsRefusedBeforeTheSearch)
{
    lowLevel->GetProperties().AddProperty<uint16_t>("OptimalSensorValue", 0, true);
    ExpectVeskError([&] { Handler().Calibrate(); }, 0x2089, "OptimalSensorValue must be above 0");
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081);
    for (uint32_t ticks : PeakTicks(TakeRequests()))
        EXPECT_LT(ticks, 10000u);
}

TEST_F(ReflectanceHandlerTest, FixedIntegrationTimeBelowTheShortestIsRefused)
{
    Node().SetValue<std::string>("AutoIntegrationTime", "no");
    // Below one tick, and one tick below the bench's shortest integration of 20 ticks.
    for (double time : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 1.9}) {
        Node().SetValue<double>("IntegrationTime", time);
        ExpectVeskError(
            [&] { Handler().Calibrate(); }, 0x2087, "Integration time less than minimal integration time");
        // Refused before the lamp is heated for it.
        EXPECT_TRUE(TakeRequests().empty()) << time;
    }
    Node().SetValue<double>("IntegrationTime", 2.0);
    Handler().Calibrate();
    EXPECT_EQ(TakeRequests().back().IntegrationTicks, kMinimalTicks);
}

TEST_F(ReflectanceHandlerTest, FixedTimeLongerThanARequestCarriesIsRefusedBeforeTheLampIsHeated)
{
    Node().SetValue<std::string>("AutoIntegrationTime", "no");
    // (2^32 - 1) ticks of 0.1 ms, and of 0.01 ms.
    const struct {
        uint32_t tickDuration;
        const char* time;
        const char* message; // empty: taken, at 2^32 - 1 ticks
    } cases[] = {
        {100, "1e9", "IntegrationTime must be at most 429496729.5 ms"},
        {100, "1e308", "IntegrationTime must be at most 429496729.5 ms"},
        {100, "429496729.51", "IntegrationTime must be at most 429496729.5 ms"},
        {100, "429496729.5", ""},
        {10, "42949673", "IntegrationTime must be at most 42949672.95 ms"},
        {10, "42949672.95", ""},
    };
    for (const auto& c : cases) {
        lowLevel->GetProperties().AddProperty<uint32_t>("TickDuration", c.tickDuration, true);
        Node().SetValue<std::string>("IntegrationTime", c.time);
        if (*c.message == '\0') {
            // The bench's records do not saturate however long they integrate; the white calibration
            // then asks for no more than the one record that 100 ms need.
            rate = 0.0;
            Handler().Calibrate();
            EXPECT_EQ(TakeRequests().back().IntegrationTicks, std::numeric_limits<uint32_t>::max()) << c.time;
            continue;
        }
        ExpectVeskError([&] { Handler().Calibrate(); }, 0x2089, c.message);
        EXPECT_TRUE(TakeRequests().empty()) << c.time;
    }
}

TEST_F(ReflectanceHandlerTest, AutomaticTimeWrittenIsTheTimeOfTheTicksIntegrated)
{
    constexpr int32_t kRates = 100;
    for (const uint32_t tickDuration : {100U, 10U}) {
        lowLevel->GetProperties().AddProperty<uint32_t>("TickDuration", tickDuration, true);
        std::vector<std::string> wrong;
        for (int32_t i = 0; i < kRates; ++i) {
            // 10 to 1500 counts per tick, evenly in log: the optimum lies at some 3100 to 20 ticks.
            rate = 10.0 * std::pow(150.0, i / (kRates - 1.0));
            handler.reset();
            Handler().Calibrate();
            const auto requests = TakeRequests();
            const uint32_t ticks = requests.back().IntegrationTicks; // the white records
            const double time = Node().GetValue<double>("IntegrationTime");
            if (time != std::stod(DecimalTime(ticks, tickDuration)))
                wrong.push_back(std::to_string(time) + " ms for " + std::to_string(ticks) + " ticks");
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << kRates << " at " << tickDuration
                                   << " µs, first " << wrong.front();
    }
}

TEST_F(ReflectanceHandlerTest, CalibrationOffTheWhiteTileFailsAndLeavesItNotCalibrated)
{
    CalibrateOnTheTile();
    SetPosition(SensorPositionType::Substrate);
    ExpectVeskError(
        [&] { Handler().Calibrate(); }, 0x2083, "Sensor has wrong position. Must be \"WhiteTile\"");
    EXPECT_TRUE(TakeRequests().empty());
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2081, "Device is not calibrated");
}

TEST_F(ReflectanceHandlerTest, ErrorsLeaveCalibrationAndMeasurementAsTheyWereThrown)
{
    SetPosition(SensorPositionType::Substrate);
    ExpectRaisedOnlyAt([&] { Handler().Calibrate(); }, 0x2083, "MeasurementHandler::CheckSensorPosition");
    ExpectRaisedOnlyAt(
        [&] { Handler().DoMeasurement(false); }, 0x2081, "MeasurementHandler::CheckCalibrated");

    SetPosition(SensorPositionType::WhiteTile);
    transport->respond = [](const MeasureSettingsType&) -> Records { throw std::runtime_error("bus gone"); };
    ExpectPassedUnchanged([&] { Handler().Calibrate(); }, "bus gone");
}

TEST_F(ReflectanceHandlerTest, CalibrationVoidedByTheDeviceRefusesMeasurements)
{
    CalibrateOnTheTile();
    MeasurementHandler& base = Handler();
    base.SetCalibrated(false);
    ExpectVeskError([&] { base.DoMeasurement(false); }, 0x2081);
    EXPECT_EQ(Node().GetValue<int32_t>("TimeSinceLastCalibration"), -1);
}

TEST_F(ReflectanceHandlerTest, SingleReadingIsTheMeanReflectanceOfItsRecords)
{
    CalibrateOnTheTile();
    // The first three records fall within the invalid time and must not count.
    reflectance = [](std::size_t xRecord) {
        const double values[] = {0.9, 0.9, 0.9, 0.4, 0.6, 0.4, 0.6, 0.5};
        return values[xRecord];
    };
    const std::vector<HvSpectrum> spectra = Handler().DoMeasurement(false);
    ASSERT_EQ(spectra.size(), 1u);
    // The bench's counts are whole numbers, so the reflectance is exact to their rounding.
    for (int band = 0; band < 36; ++band)
        EXPECT_NEAR(spectra[0][band], 0.5, 2e-4) << band;

    const auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].MeasureCount, 5u); // dark
    EXPECT_FALSE(requests[0].IsLampOn);
    EXPECT_EQ(requests[1].MeasureCount, 5u + 3u); // bright after three invalid ones
    EXPECT_EQ(Node().GetValue<int32_t>("MeasureCount"), 1);
}

TEST_F(ReflectanceHandlerTest, ScansAreUncountedOrCountedAfterTheInvalidRecords)
{
    CalibrateOnTheTile();
    std::vector<HvSpectrum> spectra = Handler().DoMeasurement(true);
    EXPECT_EQ(spectra.size(), kScanRecords - 3);
    auto requests = TakeRequests();
    EXPECT_TRUE(requests[1].IsScanMode);
    EXPECT_EQ(requests[1].MeasureCount, 0u);

    Node().SetValue<uint32_t>("MeasurementCountedScanCount", 3);
    spectra = Handler().DoMeasurement(true);
    EXPECT_EQ(spectra.size(), 3u);
    requests = TakeRequests();
    EXPECT_FALSE(requests[1].IsScanMode);
    EXPECT_EQ(requests[1].MeasureCount, 6u);

    // A count that would wrap when the invalid records are added is refused before it is asked for.
    Node().SetValue<uint32_t>("MeasurementCountedScanCount", std::numeric_limits<uint32_t>::max() - 1);
    ExpectVeskError([&] { Handler().DoMeasurement(true); }, 0x2089);
    EXPECT_EQ(TakeRequests().size(), 1u); // the dark records only
}

TEST_F(ReflectanceHandlerTest, NoBrightRecordsLeftIsTheCalculatorsError)
{
    CalibrateOnTheTile();
    Node().SetValue<uint16_t>("NumberOfBrightSamples", 0);
    ExpectVeskError([&] { Handler().DoMeasurement(false); }, 0x2002, "No bright samples: empty vector");
    EXPECT_EQ(TakeRequests().back().MeasureCount, 3u);
}

TEST_F(ReflectanceHandlerTest, MeasurementNeedsTheSubstrate)
{
    CalibrateOnTheTile();
    SetPosition(SensorPositionType::Projector);
    ExpectVeskError(
        [&] { Handler().DoMeasurement(false); }, 0x2083, "Sensor has wrong position. Must be \"Substrate\"");
    Node().SetValue<std::string>("IgnoreSensorPosition", "yes");
    EXPECT_EQ(Handler().DoMeasurement(false).size(), 1u);
}

TEST_F(ReflectanceHandlerTest, FailedRecognitionStillCountsTheMeasurement)
{
    CalibrateOnTheTile();
    Node().SetValue<std::string>("Recognition", "RecognitionBasic");
    // A plain sheet: no edge at all.
    ExpectVeskError([&] { Handler().DoMeasurement(true); }, 0x2102, "Strip recognition failed");
    EXPECT_EQ(Node().GetValue<int32_t>("MeasureCount"), 1);
}

TEST_F(ReflectanceHandlerTest, RecognitionSettingKeepsExistingStepsAndDropsOthersWithTheirSettings)
{
    const auto read = [&] { return Node().GetValue<std::string>("Recognition"); };
    EXPECT_EQ(read(), "RecognitionDisabled");
    EXPECT_FALSE(Node().HasProperty("RecognitionBasicUselessLimit"));

    Node().SetValue<std::string>("Recognition", "RecognitionCorrelation");
    EXPECT_EQ(read(), "RecognitionCorrelation");
    EXPECT_EQ(Handler().GetPatchRecognition(), "RecognitionBasic");
    EXPECT_TRUE(Node().HasProperty("ChartCorrelationReferenceLine"));
    Node().SetValue<float>("RecognitionBasicUselessLimit", 3.0f);

    Node().SetValue<std::string>("Recognition", "RecognitionBasic");
    EXPECT_EQ(read(), "RecognitionBasic");
    EXPECT_FALSE(Node().HasProperty("ChartCorrelationReferenceLine"));
    Node().SetValue<std::string>("Recognition", "RecognitionBasic");
    EXPECT_EQ(Node().GetValue<float>("RecognitionBasicUselessLimit"), 3.0f);

    ExpectVeskError([&] { Node().SetValue<std::string>("Recognition", "RecognitionFancy"); }, 0x2089,
        "unknown recognition algorithm");
    EXPECT_EQ(read(), "RecognitionBasic");

    Node().SetValue<std::string>("Recognition", "RecognitionDisabled");
    EXPECT_FALSE(Node().HasProperty("RecognitionBasicUselessLimit"));
    Node().SetValue<std::string>("Recognition", "RecognitionBasic");
    EXPECT_EQ(Node().GetValue<float>("RecognitionBasicUselessLimit"), 2.0f);
}

TEST_F(ReflectanceHandlerTest, InactiveHandlerHidesItsKeysButNotTheCalculators)
{
    Node().SetValue<std::string>("Recognition", "RecognitionCorrelation");
    lowLevel->GetProperties().AddProperty<std::string>("GetRawValuesAsProperties", "yes", false);
    CalibrateOnTheTile();
    Handler().SetActive(false);
    for (const char* key : {"NumberOfDarkSamples", "Recognition", "RecognitionBasicUselessLimit",
             "ChartCorrelationReferenceLine"})
        EXPECT_FALSE(device.HasProperty(key)) << key;
    EXPECT_TRUE(device.HasProperty("WhiteCalibrationSlopes"));
    Handler().SetActive(true);
    EXPECT_TRUE(device.HasProperty("ChartCorrelationReferenceLine"));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
