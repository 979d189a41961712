// The exported functions that reach the device, on the simulated instrument with the measurement
// engine behind them: what comes back is compared with what was laid before the sensor.
#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::BandArray;
using Simulator::Bus;
using Simulator::HeadPosition;
using Testing::LedShown;

constexpr std::size_t kBands = 36;

std::string Option(const char* xKey)
{
    return ZENTA_GetOption(xKey);
}

BandArray Flat(double xValue)
{
    BandArray bands {};
    bands.fill(xValue);
    return bands;
}

// CIE 15 L*a*b* of a tristimulus value against a white, in double precision.
std::array<double, 3> CieLab(const std::array<float, 3>& xXyz, const std::array<double, 3>& xWhite)
{
    std::array<double, 3> f {};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double t = xXyz[axis] / xWhite[axis];
        f[axis] = t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
    }
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

std::atomic<int> smRotations {0};

void OnMessage(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage == ZENTA_MSG_SENSOR_ROTATED)
        ++smRotations;
}

/// Has the registered handler count rotations, and waits until it has heard one. The event pipe is
/// cleared before the instrument's event thread starts, so nothing sent after the connection is lost
/// and one simulated rotation is enough: a second one, sent because the first seemed slow, would be
/// counted later as the operator's turn.
void ListenForRotations()
{
    // A count left by an earlier test would pass the wait below before this instrument's thread listens.
    smRotations = 0;
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    ASSERT_EQ(ZENTA_SetOption("SimulateEvent", "SensorRotated"), ZENTA_NO_ERROR);
    ASSERT_TRUE(Tests::WaitUntil([] { return smRotations > 0; }));
}

/// Turns the head as an operator does, and waits until the library has heard of it, as a host
/// does before it goes on: a turn heard during a calibration or measurement fails it.
void Turn(Simulator::Instrument& xInstrument, HeadPosition xPosition)
{
    if (xInstrument.GetHeadPosition() == xPosition)
        return;
    const int before = smRotations;
    xInstrument.RotateHead(xPosition);
    ASSERT_TRUE(Tests::WaitUntil([&] { return smRotations > before; }));
}

std::atomic<int> smLosses {0};

void CountLosses(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage == ZENTA_MSG_DEVICE_DISCONNECTED)
        ++smLosses;
}

class ExportedDeviceFunctions : public ::testing::Test {
protected:
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override
    {
        ZENTA_RegisterDeviceMessageHandler(nullptr);
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
    }
};

TEST_F(ExportedDeviceFunctions, WithoutAnInstrumentDeviceCallsFailAndGlobalOptionsAnswer)
{
    EXPECT_EQ(ZENTA_IsConnected(), ZENTA_NOT_CONNECTED);
    EXPECT_EQ(Option("LastErrorNumber"), std::to_string(0x1001));
    std::array<float, kBands> spectrum {};
    EXPECT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NOT_CONNECTED);
    EXPECT_EQ(Option("LastErrorText"), "Exception in ZENTA_GetSpectrum:\nNo device connected");
    EXPECT_EQ(ZENTA_GetNumberOfAvailableSamples(), 0);
    EXPECT_EQ(Option("LastError"), "2");

    EXPECT_EQ(Option("Colorimetric.DensityStandard"), "DIN");
    EXPECT_EQ(Option("LastError"), "0");
    EXPECT_EQ(ZENTA_SetOption("Colorimetric.DensityStandard", "ANSIA"), ZENTA_NO_ERROR);
    EXPECT_EQ(Option("Colorimetric.DensityStandard"), "ANSIA");
    EXPECT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NOT_CONNECTED);
    EXPECT_EQ(ZENTA_AddDeviceMessageHandler(nullptr, nullptr), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(Option("LastError"), "0");
    EXPECT_EQ(ZENTA_RemoveDeviceMessageHandler(nullptr), ZENTA_NO_ERROR);

    // "Reset" = "All" puts the defaults back at the next call.
    EXPECT_EQ(ZENTA_SetOption("Reset", "All"), ZENTA_NO_ERROR);
    EXPECT_EQ(Option("Colorimetric.DensityStandard"), "DIN");
}

TEST_F(ExportedDeviceFunctions, ReadingAGlobalOptionConnectsAnAttachedInstrument)
{
    const auto instrument = Bus::Instance().Plug();
    EXPECT_EQ(Option("Colorimetric.Illumination"), "D50");
    EXPECT_EQ(LedShown(*instrument), "50;7500;3;-1");
    EXPECT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
    EXPECT_EQ(ZENTA_GetNumberOfAvailableSamples(), 0);
    EXPECT_EQ(Option("LastError"), "12");
    EXPECT_EQ(Option("SerialNumber"), instrument->GetSerialNumber());

    EXPECT_EQ(ZENTA_SetOption("MeasurementMode", "SingleEmission"), ZENTA_NO_ERROR);
    EXPECT_EQ(Option("Colorimetric.Illumination"), "Emission");
    EXPECT_EQ(ZENTA_SetOption("Reset", "Zenta"), ZENTA_NO_ERROR);
    EXPECT_EQ(LedShown(*instrument), "0;0");
    // A new device, not calibrated, in no mode; the illuminant stays until a reflectance mode.
    EXPECT_EQ(Option("MeasurementMode"), "MeasurementModeUndefined");
    EXPECT_EQ(Option("Colorimetric.Illumination"), "Emission");
    EXPECT_EQ(ZENTA_SetOption("Reset", "All"), ZENTA_NO_ERROR);
    EXPECT_EQ(LedShown(*instrument), "0;0");
}

TEST_F(ExportedDeviceFunctions, ACalibratedReadingGivesTheSampleBackWithItsColour)
{
    const auto instrument = Bus::Instance().Plug();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    ListenForRotations();
    EXPECT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NOT_CALIBRATED);
    Turn(*instrument, HeadPosition::WhiteTile);
    EXPECT_EQ(ZENTA_GetSensorPosition(), ZENTA_POSITION_WHITE_TILE);
    ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << Option("LastErrorText");
    EXPECT_EQ(LedShown(*instrument), "50;7500;3;-1");

    Turn(*instrument, HeadPosition::Substrate);
    instrument->LaySample(Flat(0.5));
    ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << Option("LastErrorText");
    ASSERT_EQ(ZENTA_GetNumberOfAvailableSamples(), 1);
    std::array<float, kBands> spectrum {};
    EXPECT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NO_ERROR);
    for (const float value : spectrum)
        EXPECT_NEAR(value, 0.5F, 0.001F);

    // A flat 50 % has Y = 0.5 and no hue (CIE 15).
    std::array<float, 3> lab {};
    EXPECT_EQ(ZENTA_GetTriStimulus(lab.data(), 0), ZENTA_NO_ERROR);
    EXPECT_NEAR(lab[0], 116.0F * std::cbrt(0.5F) - 16.0F, 0.1F);
    EXPECT_NEAR(lab[1], 0.0F, 0.1F);
    EXPECT_NEAR(lab[2], 0.0F, 0.1F);
    std::array<float, 4> densities {};
    int32_t autoIndex = -7;
    EXPECT_EQ(ZENTA_GetDensities(densities.data(), &autoIndex, 0), ZENTA_NO_ERROR);
    EXPECT_NEAR(densities[3], -std::log10(0.5F), 0.002F);
    EXPECT_EQ(ZENTA_GetTriStimulus(lab.data(), 1), ZENTA_DATA_NOT_AVAILABLE);

    // A mistyped mode keeps the reading.
    EXPECT_EQ(ZENTA_SetOption("MeasurementMode", "Singlereflectance"), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(ZENTA_GetNumberOfAvailableSamples(), 1);
}

TEST_F(ExportedDeviceFunctions, AnEmissionReadingIsSeenAgainstTheEqualEnergyWhite)
{
    // The equal-energy white at Y = 100 of the 2 degree observer: 100 * sum(xbar) / sum(ybar), 100,
    // 100 * sum(zbar) / sum(ybar), summed at 1 nm over 360 to 780 nm (CIE 15).
    constexpr std::array<double, 3> kWhite {100.00767, 100.0, 100.03325};
    const auto instrument = Bus::Instance().Plug();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleEmission"), ZENTA_NO_ERROR);
    ListenForRotations();
    Turn(*instrument, HeadPosition::WhiteTile);
    ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << Option("LastErrorText");
    Turn(*instrument, HeadPosition::Substrate);
    instrument->LayLight(HeadPosition::Substrate, Flat(20.0));
    ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << Option("LastErrorText");

    std::array<float, 3> xyz {};
    ASSERT_EQ(ZENTA_SetOption("ColorSpaceDescription.Type", "CIEXYZ"), ZENTA_NO_ERROR);
    ASSERT_EQ(ZENTA_GetTriStimulus(xyz.data(), 0), ZENTA_NO_ERROR);
    std::array<float, 3> lab {};
    ASSERT_EQ(ZENTA_SetOption("ColorSpaceDescription.Type", "CIELab"), ZENTA_NO_ERROR);
    ASSERT_EQ(ZENTA_GetTriStimulus(lab.data(), 0), ZENTA_NO_ERROR);
    const std::array<double, 3> expected = CieLab(xyz, kWhite);
    for (std::size_t component = 0; component < 3; ++component)
        EXPECT_NEAR(lab[component], expected[component], 0.01) << component;
    // Light is relative to Y = 100, and this one is far brighter. It comes back flat to a few parts in
    // ten thousand, which leaves it next to no hue.
    EXPECT_GT(lab[0], 100.0F);
    EXPECT_NEAR(lab[1], 0.0F, 0.05F);
    EXPECT_NEAR(lab[2], 0.0F, 0.05F);
}

/// The worst relative difference between the band values of the last reading and xLight.
double WorstLightError(const BandArray& xLight)
{
    std::array<float, kBands> spectrum {};
    EXPECT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NO_ERROR) << Option("LastErrorText");
    double worst = 0.0;
    for (std::size_t band = 0; band < kBands; ++band)
        worst = std::max(worst, std::abs(spectrum[band] - xLight[band]) / xLight[band]);
    return worst;
}

TEST_F(ExportedDeviceFunctions, ARobotCalibrationHoldsAtItsOwnIntegrationTimeOnly)
{
    // A light of 12 units gives the brightest pixel at most 3600 counts in 100 ms and 36000 in
    // 1000 ms behind the diffuser. One record at 100 ms reads out with 1 count of noise and about 2
    // more of shot noise, and the dark record taken with the light off adds 1: a few counts in some
    // thousands per pixel, which the bands' unmixing of neighbouring pixels raises to a few tenths
    // of a per cent. A dark taken at 100 ms and subtracted at 1000 ms leaves the dark current of
    // the other 900 ms, 360 to 1080 counts in every pixel, which the weaker bands of this light do
    // not hide: tens of per cent.
    constexpr double kTolerance = 0.01;
    const BandArray light = Flat(12.0);
    const auto instrument = Bus::Instance().Plug();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleAmbientLight"), ZENTA_NO_ERROR);
    ListenForRotations();
    instrument->LayLight(HeadPosition::Ambient, light);
    const auto calibrateAndRead = [&] {
        // On the white tile, with the lamp off, no light reaches the sensor.
        Turn(*instrument, HeadPosition::WhiteTile);
        ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << Option("LastErrorText");
        Turn(*instrument, HeadPosition::Ambient);
        ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << Option("LastErrorText");
    };

    const struct {
        const char* what;
        const char* key;
        const char* other;
        const char* time; // "IntegrationTime" after a calibration and a reading at the other value
    } cases[] = {
        // The automatic time of this light is the longest one.
        {"automatic time", "CalibrateAmbientOnRobot", "no", "1000"},
        {"another fixed time", "IntegrationTime", "1000", "1000"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ZENTA_SetOption("CalibrateAmbientOnRobot", "yes"), ZENTA_NO_ERROR);
        ASSERT_EQ(ZENTA_SetOption("IntegrationTime", "100"), ZENTA_NO_ERROR);
        calibrateAndRead();
        EXPECT_LT(WorstLightError(light), kTolerance) << c.what;

        const std::string before = Option(c.key);
        ASSERT_EQ(ZENTA_SetOption(c.key, c.other), ZENTA_NO_ERROR);
        EXPECT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NOT_CALIBRATED) << c.what;
        EXPECT_EQ(Option("LastErrorNumber"), std::to_string(0x2081));
        EXPECT_EQ(
            Option("LastErrorText"), "Exception in ZENTA_TriggerMeasurement:\nDevice is not calibrated");
        EXPECT_EQ(Option("IntegrationTime"), c.key == std::string("IntegrationTime") ? c.other : "100");
        // Back at the calibration's own time the calibration holds.
        ASSERT_EQ(ZENTA_SetOption(c.key, before.c_str()), ZENTA_NO_ERROR);
        ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << c.what << ": " << Option("LastErrorText");
        EXPECT_LT(WorstLightError(light), kTolerance) << c.what;

        // A new calibration holds at the other time.
        ASSERT_EQ(ZENTA_SetOption(c.key, c.other), ZENTA_NO_ERROR);
        calibrateAndRead();
        EXPECT_LT(WorstLightError(light), kTolerance) << c.what;
        EXPECT_EQ(Option("IntegrationTime"), c.time) << c.what;
    }
}

TEST_F(ExportedDeviceFunctions, AFixedTimeBelowTheInstrumentsShortestIsRefused)
{
    // The simulated instrument's shortest integration is 20 ticks of 0.1 ms.
    const struct {
        const char* mode;
        bool robot;
        bool measure; // a reading after a calibration on the white tile, not the calibration
        const char* time;
        ZENTA_ResultType code;
    } cases[] = {
        {"SingleReflectance", false, false, "1.9", ZENTA_OTHER_ERROR},
        {"SingleReflectance", false, false, "2", ZENTA_NO_ERROR},
        {"SingleEmission", false, true, "0.3", ZENTA_OTHER_ERROR},
        {"SingleEmission", false, true, "1.9", ZENTA_OTHER_ERROR},
        {"SingleEmission", false, true, "2", ZENTA_NO_ERROR},
        {"SingleAmbientLight", true, false, "1.9", ZENTA_OTHER_ERROR},
        {"SingleAmbientLight", true, false, "2", ZENTA_NO_ERROR},
    };
    const auto instrument = Bus::Instance().Plug();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    ListenForRotations();
    for (const auto& c : cases) {
        const std::string what = std::string(c.mode) + " at " + c.time;
        ASSERT_EQ(ZENTA_SetOption("MeasurementMode", c.mode), ZENTA_NO_ERROR);
        ASSERT_EQ(ZENTA_SetOption("AutoIntegrationTime", "no"), ZENTA_NO_ERROR);
        ASSERT_EQ(ZENTA_SetOption("IntegrationTime", c.time), ZENTA_NO_ERROR);
        if (c.robot) {
            ASSERT_EQ(ZENTA_SetOption("CalibrateAmbientOnRobot", "yes"), ZENTA_NO_ERROR);
        }
        Turn(*instrument, HeadPosition::WhiteTile);
        ZENTA_ResultType code = ZENTA_Calibrate();
        if (c.measure) {
            ASSERT_EQ(code, ZENTA_NO_ERROR) << what << ": " << Option("LastErrorText");
            Turn(*instrument, HeadPosition::Substrate);
            code = ZENTA_TriggerMeasurement();
        }
        EXPECT_EQ(code, c.code) << what << ": " << Option("LastErrorText");
        if (c.code != ZENTA_NO_ERROR) {
            EXPECT_EQ(Option("LastErrorNumber"), std::to_string(0x2087)) << what;
            EXPECT_NE(Option("LastErrorText").find("Integration time less than minimal integration time"),
                std::string::npos)
                << what;
        }
    }
}

TEST_F(ExportedDeviceFunctions, TheReferenceLineReachesTheChartCorrelationOfTheReflectanceHandler)
{
    Bus::Instance().Plug();
    const std::vector<float> line(3 * 101, 50.0F);
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "ScanningReflectance"), ZENTA_NO_ERROR);
    EXPECT_EQ(ZENTA_SetReferenceChartLine(line.data(), 3), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(Option("LastErrorNumber"), std::to_string(0x2089));

    ASSERT_EQ(ZENTA_SetOption("Recognition", "RecognitionCorrelation"), ZENTA_NO_ERROR);
    ASSERT_EQ(ZENTA_SetOption("ReferenceChartColorSpace", "ReferenceChartLab"), ZENTA_NO_ERROR);
    EXPECT_EQ(ZENTA_SetReferenceChartLine(line.data(), 101), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(Option("LastErrorText"), "Exception in ZENTA_SetReferenceChartLine:\nInvalid linesize (101)");
    EXPECT_EQ(ZENTA_SetReferenceChartLine(line.data(), 100), ZENTA_NO_ERROR) << Option("LastErrorText");
    EXPECT_EQ(ZENTA_SetReferenceChartLine(nullptr, 0), ZENTA_NO_ERROR);
}

TEST_F(ExportedDeviceFunctions, AnInstrumentUnpluggedAsItConnectsIsConnectedAnewOnceItIsBack)
{
    // The LED is the connection's last request. Unplugged as soon as it shows, the instrument goes
    // either before the event pipe is first cleared or after the connection is complete, about half
    // the rounds each: both times its loss is heard, and once it is back the next call that needs
    // it connects it anew.
    constexpr int kRounds = 10;
    constexpr const char* kOpenLed = "50;7500;3;-1";
    const auto instrument = Bus::Instance().Plug();
    instrument->RotateHead(HeadPosition::Substrate);
    smLosses = 0;
    ZENTA_RegisterDeviceMessageHandler(CountLosses);
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(ZENTA_SetOption("Reset", "Zenta"), ZENTA_NO_ERROR) << Option("LastErrorText");
        const int losses = smLosses;
        std::atomic<bool> returned {false};
        std::thread unplugger([&] {
            while (!returned && LedShown(*instrument) != kOpenLed)
                std::this_thread::yield();
            Bus::Instance().Unplug(instrument);
        });
        const ZENTA_ResultType connected = ZENTA_IsConnected();
        returned = true;
        unplugger.join();
        if (connected == ZENTA_NO_ERROR) {
            ASSERT_TRUE(Tests::WaitUntil([&] { return smLosses > losses; })) << "round " << round;
        }
        Bus::Instance().Plug(instrument);
        EXPECT_EQ(ZENTA_GetSensorPosition(), ZENTA_POSITION_SUBSTRATE)
            << "round " << round << ": " << Option("LastErrorText");
    }
}

// CIE 1931 2 degree y-bar at 380 to 730 nm in 10 nm steps (CIE 15): enough to weigh a reading as Y
// does, for the ratio of two spectra.
constexpr std::array<double, kBands> kYBar {0.000039, 0.00012, 0.000396, 0.00121, 0.004, 0.0116, 0.023, 0.038,
    0.06, 0.09098, 0.13902, 0.20802, 0.323, 0.503, 0.71, 0.862, 0.954, 0.99495, 0.995, 0.952, 0.87, 0.757,
    0.631, 0.503, 0.381, 0.265, 0.175, 0.107, 0.061, 0.032, 0.017, 0.00821, 0.004102, 0.002091, 0.001047,
    0.00052};

/// Y of the last reading over Y of xLight, less 1.
double YDeviation(const BandArray& xLight)
{
    std::array<float, kBands> spectrum {};
    EXPECT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NO_ERROR) << Option("LastErrorText");
    double read = 0.0;
    double laid = 0.0;
    for (std::size_t band = 0; band < kBands; ++band) {
        read += kYBar[band] * spectrum[band];
        laid += kYBar[band] * xLight[band];
    }
    return read / laid - 1.0;
}

/// The ticks of the measure requests (0x80) in the instrument's log since it was last cleared.
std::vector<uint32_t> TicksSent(Simulator::Instrument& xInstrument)
{
    constexpr uint8_t kMeasure = 0x80;
    constexpr std::size_t kTicksField = 4;
    std::vector<uint32_t> ticks;
    for (const Simulator::RequestRecordType& request : xInstrument.GetRequestLog()) {
        if (request.request != kMeasure || request.data.size() < kTicksField + 4)
            continue;
        uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= uint32_t {request.data[kTicksField + i]} << (8 * i);
        ticks.push_back(value);
    }
    xInstrument.ClearRequestLog();
    return ticks;
}

TEST_F(ExportedDeviceFunctions, LightIsDividedByTheTimeOfTheTicksSentAtEitherTickLength)
{
    // Behind the diffuser one unit of a flat light gives the brightest pixel about 3 counts per ms:
    // each light below brings it near 30000, where shot noise over 20 records and the weighting of
    // Y leave a few parts in 100000. A tick too many would read 1 / n high, 0.5 % at 200 ticks.
    constexpr double kTolerance = 0.001;
    constexpr double kCountsPerUnitAndMs = 3.0;
    constexpr double kPeak = 30000.0;
    const struct {
        uint32_t tickDuration;
        std::vector<const char*> times; // each a whole number of ticks; most came to one tick more
    } lengths[] = {
        {100, {"2.4", "2.9", "3", "4.8", "9.6", "12.6", "19.7", "20"}},
        {10, {"2.01", "2.22", "2.5", "4.02", "8.04", "19.99"}},
    };
    for (const auto& length : lengths) {
        Simulator::InstrumentConfigType config;
        config.tickMicroseconds = length.tickDuration;
        const auto instrument = Bus::Instance().Plug(config);
        ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleAmbientLight"), ZENTA_NO_ERROR);
        ListenForRotations();
        Turn(*instrument, HeadPosition::WhiteTile);
        ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << Option("LastErrorText");
        Turn(*instrument, HeadPosition::Ambient);

        ASSERT_EQ(ZENTA_SetOption("AutoIntegrationTime", "no"), ZENTA_NO_ERROR);
        ASSERT_EQ(ZENTA_SetOption("NonReflMeasNumOfBrightSamples", "20"), ZENTA_NO_ERROR);
        for (const char* time : length.times) {
            const std::string what
                = std::string(time) + " ms of " + std::to_string(length.tickDuration) + " µs";
            const auto ticks
                = static_cast<uint32_t>(std::lround(std::stod(time) * 1000.0 / length.tickDuration));
            const BandArray light = Flat(kPeak / kCountsPerUnitAndMs / std::stod(time));
            instrument->LayLight(HeadPosition::Ambient, light);
            ASSERT_EQ(ZENTA_SetOption("IntegrationTime", time), ZENTA_NO_ERROR);
            TicksSent(*instrument);
            ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << what << ": " << Option("LastErrorText");
            const double deviation = YDeviation(light);
            std::cout << "Y at a fixed " << what << ": " << deviation * 100.0 << " %\n";
            EXPECT_LT(std::abs(deviation), kTolerance) << what;
            EXPECT_EQ(TicksSent(*instrument).back(), ticks) << what;
        }

        // The automatic choice over 40 levels, evenly in log from 3000 to 12000 units (some 10 to 2.5
        // ms): the time it writes is that of the ticks it sent.
        ASSERT_EQ(ZENTA_SetOption("AutoIntegrationTime", "yes"), ZENTA_NO_ERROR);
        constexpr int32_t kLevels = 40;
        for (int32_t i = 0; i < kLevels; ++i) {
            const double level = 3000.0 * std::pow(4.0, i / (kLevels - 1.0));
            const BandArray light = Flat(level);
            instrument->LayLight(HeadPosition::Ambient, light);
            TicksSent(*instrument);
            ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << level << ": " << Option("LastErrorText");
            const uint32_t ticks = TicksSent(*instrument).back();
            const std::string time = Option("IntegrationTime");
            const double deviation = YDeviation(light);
            std::cout << "Y at the automatic " << time << " ms of " << length.tickDuration << " µs (" << ticks
                      << " ticks): " << deviation * 100.0 << " %\n";
            EXPECT_EQ(std::stod(time), std::stod(HighLevel::Testing::DecimalTime(ticks, length.tickDuration)))
                << level;
            EXPECT_LT(std::abs(deviation), kTolerance) << level;
        }
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
    }
}

TEST_F(ExportedDeviceFunctions, TimesARequestCannotCarryOrBelowTheShortestAreRefusedAndNeverSent)
{
    enum class Step { Calibrate, Robot, Measure };
    const struct {
        const char* mode;
        Step step;
        const char* key;
        const char* value;
        ZENTA_ResultType code;
        int32_t number;
        const char* text;
    } cases[] = {
        {"SingleReflectance", Step::Calibrate, "IntegrationTime", "1e9", ZENTA_INVALID_ARGUMENT, 0x2089,
            "IntegrationTime must be at most 429496729.5 ms"},
        {"SingleEmission", Step::Measure, "IntegrationTime", "1e308", ZENTA_INVALID_ARGUMENT, 0x2089,
            "IntegrationTime must be at most 429496729.5 ms"},
        {"SingleAmbientLight", Step::Robot, "IntegrationTime", "1e9", ZENTA_INVALID_ARGUMENT, 0x2089,
            "IntegrationTime must be at most 429496729.5 ms"},
        {"SingleEmission", Step::Calibrate, "CalibrationIntegrationTime1", "1", ZENTA_OTHER_ERROR, 0x2087,
            "Integration time less than minimal integration time"},
        {"SingleEmission", Step::Calibrate, "CalibrationIntegrationTime2", "1.5", ZENTA_OTHER_ERROR, 0x2087,
            "Integration time less than minimal integration time"},
        {"SingleAmbientLight", Step::Measure, "SampleStartIntegrationTime", "0", ZENTA_OTHER_ERROR, 0x2087,
            "Integration time less than minimal integration time"},
        {"SingleAmbientLight", Step::Measure, "SampleStartIntegrationTime", "0.04", ZENTA_OTHER_ERROR, 0x2087,
            "Integration time less than minimal integration time"},
        {"SingleEmission", Step::Measure, "MaxIntegrationTime", "0.04", ZENTA_OTHER_ERROR, 0x2087,
            "Integration time less than minimal integration time"},
        {"SingleAmbientLight", Step::Robot, "MaxIntegrationTime", "1.5", ZENTA_OTHER_ERROR, 0x2087,
            "Integration time less than minimal integration time"},
    };
    const auto instrument = Bus::Instance().Plug();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    ListenForRotations();
    for (const auto& c : cases) {
        const std::string what = std::string(c.mode) + ", " + c.key + " " + c.value;
        ASSERT_EQ(ZENTA_SetOption("MeasurementMode", c.mode), ZENTA_NO_ERROR);
        const bool reflectance = c.mode == std::string("SingleReflectance");
        const HeadPosition port
            = c.mode == std::string("SingleEmission") ? HeadPosition::Substrate : HeadPosition::Ambient;
        Turn(*instrument, HeadPosition::WhiteTile);
        if (c.step == Step::Measure) {
            ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << what << ": " << Option("LastErrorText");
            Turn(*instrument, port);
        }
        const std::string before = Option(c.key);
        if (c.step == Step::Robot) {
            ASSERT_EQ(ZENTA_SetOption("CalibrateAmbientOnRobot", "yes"), ZENTA_NO_ERROR);
        }
        if (reflectance || (c.step != Step::Robot && std::string(c.key) == "IntegrationTime")) {
            ASSERT_EQ(ZENTA_SetOption("AutoIntegrationTime", "no"), ZENTA_NO_ERROR);
        }
        ASSERT_EQ(ZENTA_SetOption(c.key, c.value), ZENTA_NO_ERROR);
        TicksSent(*instrument);
        const ZENTA_ResultType code
            = c.step == Step::Measure ? ZENTA_TriggerMeasurement() : ZENTA_Calibrate();
        EXPECT_EQ(code, c.code) << what << ": " << Option("LastErrorText");
        EXPECT_EQ(Option("LastErrorNumber"), std::to_string(c.number)) << what;
        EXPECT_NE(Option("LastErrorText").find(c.text), std::string::npos)
            << what << ": " << Option("LastErrorText");
        EXPECT_TRUE(TicksSent(*instrument).empty()) << what;
        ASSERT_EQ(ZENTA_SetOption(c.key, before.c_str()), ZENTA_NO_ERROR);
        ASSERT_EQ(ZENTA_SetOption("AutoIntegrationTime", "yes"), ZENTA_NO_ERROR);
        if (c.step == Step::Robot) {
            ASSERT_EQ(ZENTA_SetOption("CalibrateAmbientOnRobot", "no"), ZENTA_NO_ERROR);
        }
    }
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
