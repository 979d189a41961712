// The device object on a simulated instrument, with handlers whose calibration and measurement the
// tests script: modes, options, calibration and measurement around the LED, the stored results and
// their colour values and densities, the button and head queries, and the reference chart line.
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Simulator::HeadPosition;
using Testing::ExpectVeskError;
using Testing::LedShown;
using Testing::ScriptedHandler;
using Utilities::Configuration::Properties;

// Patterns that tell the three LED options apart (their defaults are partly equal).
constexpr const char* kLedOpen = "10;20;1;1";
constexpr const char* kLedCalibrated = "30;40;2;2";
// Four fields on purpose: a destroyed device leaves the two-field text "0;0", and LedShown tells
// the two apart, so the constants cannot be swapped for each other.
constexpr const char* kLedClose = "0;0;0;0";

constexpr std::size_t kBands = 36;

Properties& Global()
{
    return *Properties::GetGlobalProperties();
}

std::string GlobalText(const std::string& xKey)
{
    return Global().GetValue<std::string>(xKey);
}

// A spectrum with the same value in all bands has results that can be worked out by hand: it is
// neutral in colour, and its density is -log10(xReflectance) in every channel.
Varlum::HvSpectrum Flat(float xReflectance)
{
    return Varlum::HvSpectrum(std::vector<float>(kBands, xReflectance));
}

// The device is built directly on a low-level interface, with no manager. The tests therefore
// report rotations and button presses themselves, through SetSensorRotated and SetButtonPressed,
// and drive calibration and measurement through the handlers' hooks.
class VeskDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        // Global properties live as long as the process, and several tests leave them changed, for
        // example the white base on "Paper". The defaults have to come back before the LED
        // patterns are set, or they would overwrite the patterns.
        VeskDeviceManager::InitGlobalProperties();
        Global().SetValue<std::string>("IndicatorLEDOpen", kLedOpen);
        Global().SetValue<std::string>("IndicatorLEDCalibrated", kLedCalibrated);
        Global().SetValue<std::string>("IndicatorLEDClose", kLedClose);
        mInstrument = Bus::Instance().Plug();
        mLowLevel = std::make_shared<LowLevel::LowLevelInterface>(0);
    }

    void TearDown() override
    {
        // The device goes first because its destructor still sends an LED request, for which it
        // needs both the interface and the plugged instrument.
        mDevice.reset();
        mLowLevel.reset();
        Bus::Instance().UnplugAll();
    }

    /// The device, its handlers made by xRefuse-free scripted handlers; modes in xRefuse get none.
    VeskDevice& MakeDevice(const std::vector<VeskDevice::MeasureMode>& xRefuse = {})
    {
        // The new device is complete before the assignment drops the one before it. References to
        // the earlier device end here, and its handlers are no longer the ones in mMade.
        mDevice = std::make_shared<VeskDevice>(mLowLevel,
            [this, xRefuse](VeskDevice::MeasureMode xMode, const VeskDevice::LowLevelInterface_ptr&,
                Properties* xParent) -> HighLevel::MeasurementHandler_ptr {
                // Throwing here stands for a handler that cannot be built. The constructor
                // survives it and leaves the mode out of the offered ones.
                for (const auto refused : xRefuse)
                    if (refused == xMode)
                        throw std::runtime_error("no handler for this mode");
                auto handler = std::make_shared<ScriptedHandler>(xParent);
                // Runs while the device is being constructed, so the map is filled when MakeDevice
                // returns. A second device in the same test replaces the entries, and Handler then
                // reaches the newer handlers.
                mMade[xMode] = handler;
                ++mMadeCount;
                return handler;
            });
        return *mDevice;
    }

    /// A calibrated device in xMode.
    VeskDevice& CalibratedIn(const char* xMode)
    {
        // The mode has to be selected before Calibrate, which otherwise fails with 0x3001. Only
        // the handler of xMode is calibrated, so a test that moves on to another handler must
        // calibrate again.
        VeskDevice& device = MakeDevice();
        device.SetOption("MeasurementMode", xMode);
        device.Calibrate();
        return device;
    }

    /// The handler made for xMode; the two reflectance modes have the one made for the first.
    ScriptedHandler& Handler(VeskDevice::MeasureMode xMode)
    {
        // For a mode that was refused, or before MakeDevice has run, the map has no entry and at()
        // throws std::out_of_range.
        return *mMade.at(xMode == VeskDevice::ScanningReflectance ? VeskDevice::SingleReflectance : xMode);
    }

    Simulator::Instrument_ptr mInstrument;
    std::shared_ptr<LowLevel::LowLevelInterface> mLowLevel;
    std::shared_ptr<VeskDevice> mDevice;
    // Ownership is shared with the device, so a test can script a handler or look into it after
    // the device has taken it.
    std::map<VeskDevice::MeasureMode, std::shared_ptr<ScriptedHandler>> mMade;
    // Refused modes are not counted, because the factory throws before it gets here. The count is
    // not set back when a test makes another device.
    int mMadeCount = 0;
};

TEST_F(VeskDeviceTest, NewDeviceShowsTheOpenPatternAndOffersEveryMode)
{
    VeskDevice& device = MakeDevice();
    EXPECT_EQ(LedShown(*mInstrument), kLedOpen);
    EXPECT_EQ(device.GetOption("MeasurementMode"), "MeasurementModeUndefined");
    EXPECT_EQ(device.GetOption("AvailableMeasurementModes"),
        "SingleReflectance;ScanningReflectance;SingleEmission;SingleAmbientLight");
    ExpectVeskError([&] { device.SetOption("AvailableMeasurementModes", "SingleEmission"); }, 0x10001);
    // Creating the handlers does not switch them on; that takes a selected mode.
    for (const auto& [mode, handler] : mMade)
        EXPECT_FALSE(handler->active) << mode;
}

TEST_F(VeskDeviceTest, AModeWhoseHandlerCouldNotBeMadeIsNotOffered)
{
    VeskDevice& device = MakeDevice({VeskDevice::SingleEmission});
    EXPECT_EQ(device.GetOption("AvailableMeasurementModes"),
        "SingleReflectance;ScanningReflectance;SingleAmbientLight");
    // The mode text is valid, so selecting it succeeds even though no handler exists. The missing
    // handler shows only when the device has to use it.
    device.SetOption("MeasurementMode", "SingleEmission");
    ExpectVeskError([&] { device.Calibrate(); }, 0x3006);
}

TEST_F(VeskDeviceTest, TheReflectanceModesShareOneHandlerAndOnlyTheScanScans)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    // Four modes but three handlers: the factory is called once for the two reflectance modes,
    // under SingleReflectance.
    EXPECT_EQ(mMadeCount, 3);
    const auto single = device.GetMeasurementHandler(true);
    device.SetOption("MeasurementMode", "ScanningReflectance");
    EXPECT_EQ(device.GetMeasurementHandler(true), single);
    // No second calibration is needed after the switch, since the calibration belongs to the
    // shared handler and not to the mode.
    EXPECT_EQ(device.TriggerMeasurement(), ZENTA_NO_ERROR);
    device.SetOption("MeasurementMode", "SingleReflectance");
    device.TriggerMeasurement();
    // The handler notes one flag per measurement: true for the one made in ScanningReflectance,
    // then false for the one made in SingleReflectance.
    EXPECT_EQ(Handler(VeskDevice::SingleReflectance).scans, (std::vector<bool> {true, false}));

    // The emission handler was never calibrated.
    device.SetOption("MeasurementMode", "SingleEmission");
    ExpectVeskError([&] { device.TriggerMeasurement(); }, 0x2081);
}

TEST_F(VeskDeviceTest, SelectingAModeSwitchesOnlyItsHandlerOn)
{
    VeskDevice& device = MakeDevice();
    // The rows build on each other, so the order matters: each one also checks that the handler
    // switched on by the row before it is off again, and the last one that a handler can be
    // switched on after the undefined mode.
    const struct {
        const char* mode;
        bool reflectance, emission, ambient;
    } cases[] = {
        {"ScanningReflectance", true, false, false},
        {"SingleEmission", false, true, false},
        {"SingleAmbientLight", false, false, true},
        {"MeasurementModeUndefined", false, false, false},
        {"SingleReflectance", true, false, false},
    };
    for (const auto& step : cases) {
        device.SetOption("MeasurementMode", step.mode);
        EXPECT_EQ(device.GetOption("MeasurementMode"), step.mode);
        EXPECT_EQ(Handler(VeskDevice::SingleReflectance).active, step.reflectance) << step.mode;
        EXPECT_EQ(Handler(VeskDevice::SingleEmission).active, step.emission) << step.mode;
        EXPECT_EQ(Handler(VeskDevice::SingleAmbientLight).active, step.ambient) << step.mode;
    }
}

TEST_F(VeskDeviceTest, TheNonReflectanceModesSwapTheIlluminantAndEveryOtherModePutsItBack)
{
    VeskDevice& device = MakeDevice();
    // Follow the backup through the rows. Going from emission to ambient light must not save
    // again, or the backup would become "Emission" and D50 would be lost. In the later rows the
    // host sets D65 or A while no non-reflectance mode is active; that is not saved, so the next
    // mode change puts D50 back over it.
    const struct {
        const char* mode;
        const char* hostIlluminant; // set by the host before the switch, if any
        const char* illuminant;
        const char* backup;
    } cases[] = {
        {"SingleEmission", nullptr, "Emission", "D50"},
        {"SingleAmbientLight", nullptr, "Emission", "D50"},
        {"SingleReflectance", nullptr, "D50", "D50"},
        {"ScanningReflectance", "D65", "D50", "D50"},
        {"SingleReflectance", "A", "D50", "D50"},
        {"MeasurementModeUndefined", "D65", "D50", "D50"},
    };
    for (const auto& step : cases) {
        if (step.hostIlluminant != nullptr)
            Global().SetValue<std::string>("Colorimetric.Illumination", step.hostIlluminant);
        device.SetOption("MeasurementMode", step.mode);
        EXPECT_EQ(GlobalText("Colorimetric.Illumination"), step.illuminant) << step.mode;
        EXPECT_EQ(device.GetOption("ReflectanceIlluminationKeyBackup"), step.backup) << step.mode;
    }

    // Entering a non-reflectance mode saves what the host chose last.
    Global().SetValue<std::string>("Colorimetric.Illumination", "D65");
    // This step stores D65 in the backup, replacing D50, and the next one brings it back. The same
    // value was discarded in the table because no emission or ambient mode was entered after it
    // was set.
    device.SetOption("MeasurementMode", "SingleEmission");
    device.SetOption("MeasurementMode", "SingleReflectance");
    EXPECT_EQ(GlobalText("Colorimetric.Illumination"), "D65");
}

TEST_F(VeskDeviceTest, ARejectedModeTextKeepsTheModeAndTheLastMeasurement)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    device.TriggerMeasurement();
    // The second text differs from a valid mode only in its letter case, so names are compared
    // exactly. The text is checked before anything changes, which is why the mode and the one
    // stored sample survive.
    for (const char* rejected : {"Foo", "singlereflectance"}) {
        ExpectVeskError([&] { device.SetOption("MeasurementMode", rejected); }, 0x3006,
            std::string("Unknown measurement mode: ") + rejected);
        EXPECT_EQ(device.GetOption("MeasurementMode"), "SingleReflectance");
        EXPECT_EQ(device.GetNumberOfAvailableSamples(), 1);
    }
    // An accepted one empties the results.
    device.SetOption("MeasurementMode", "SingleReflectance");
    // Selecting the mode that is already active still drops the results. Afterwards the count is
    // an error and not zero.
    ExpectVeskError([&] { device.GetNumberOfAvailableSamples(); }, 0x3002, "No measurement done");
}

TEST_F(VeskDeviceTest, ARotationDuringCalibrationLeavesTheHandlerNotCalibrated)
{
    VeskDevice& device = MakeDevice();
    device.SetOption("MeasurementMode", "SingleReflectance");
    ScriptedHandler& handler = Handler(VeskDevice::SingleReflectance);

    // A rotation reported before the calibration starts does not count.
    device.SetSensorRotated();
    EXPECT_EQ(device.Calibrate(), ZENTA_NO_ERROR);
    EXPECT_EQ(LedShown(*mInstrument), kLedCalibrated);

    // The hook runs inside Calibrate, after the earlier rotation has been forgotten and before the
    // device checks for a new one, so this rotation counts.
    handler.OnCalibrate = [&] { device.SetSensorRotated(); };
    ExpectVeskError([&] { device.Calibrate(); }, 0x300c, "Sensor rotated during calibration");
    EXPECT_EQ(LedShown(*mInstrument), kLedOpen);
    // The calibration before this one had succeeded, yet the time is back at zero: the failed
    // attempt withdraws the older calibration too.
    EXPECT_EQ(device.GetOption("CalibrationTime"), "0");
    // The references taken while the head moved serve no measurement.
    ExpectVeskError([&] { device.TriggerMeasurement(); }, 0x2081);
}

TEST_F(VeskDeviceTest, ARotationDuringMeasurementFailsItButKeepsItsResults)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    ScriptedHandler& handler = Handler(VeskDevice::SingleReflectance);
    handler.Results = {Flat(0.25F), Flat(0.5F)};
    // The rotation is reported while the handler is measuring. The device looks for it only after
    // storing the results, which is why both samples can be read although the call throws.
    handler.OnMeasure = [&] { device.SetSensorRotated(); };
    ExpectVeskError([&] { device.TriggerMeasurement(); }, 0x300c, "Sensor rotated during measurement");
    EXPECT_EQ(device.GetNumberOfAvailableSamples(), 2);
    // Unlike a rotation during calibration, this one does not lead back to the open pattern,
    // because the references are still valid.
    EXPECT_EQ(LedShown(*mInstrument), kLedCalibrated);
    // The calibration stands.
    handler.OnMeasure = nullptr;
    EXPECT_EQ(device.TriggerMeasurement(), ZENTA_NO_ERROR);
}

TEST_F(VeskDeviceTest, TheLedTellsHowACalibrationOrMeasurementEnded)
{
    VeskDevice& device = MakeDevice();
    ExpectVeskError([&] { device.Calibrate(); }, 0x3001, "No measure mode set");
    EXPECT_EQ(LedShown(*mInstrument), kLedOpen);
    ExpectVeskError([&] { device.TriggerMeasurement(); }, 0x3001);
    // The pattern follows the kind of error and not the calibration state: 0x3001 ends on the
    // calibrated pattern although no handler has been calibrated yet, whereas 0x2081 below ends on
    // the open one.
    EXPECT_EQ(LedShown(*mInstrument), kLedCalibrated);

    device.SetOption("MeasurementMode", "SingleEmission");
    ExpectVeskError([&] { device.TriggerMeasurement(); }, 0x2081);
    EXPECT_EQ(LedShown(*mInstrument), kLedOpen);

    ScriptedHandler& handler = Handler(VeskDevice::SingleEmission);
    handler.OnCalibrate = [] { throw VeskException(0x2083, "Sensor has wrong position", Here()); };
    ExpectVeskError([&] { device.Calibrate(); }, 0x2083);
    EXPECT_EQ(LedShown(*mInstrument), kLedOpen);

    handler.OnCalibrate = nullptr;
    device.Calibrate();
    // The same handler is calibrated by now, so a failure reported by the measurement itself
    // returns to the calibrated pattern.
    handler.OnMeasure = [] { throw VeskException(0x2082, "Sensor of device is saturated", Here()); };
    ExpectVeskError([&] { device.TriggerMeasurement(); }, 0x2082);
    EXPECT_EQ(LedShown(*mInstrument), kLedCalibrated);

    // A failure that is not the system's leaves the busy pattern.
    handler.OnMeasure = [] { throw std::runtime_error("out of memory"); };
    EXPECT_THROW(device.TriggerMeasurement(), std::runtime_error);
    // The device restores a pattern only for a VeskException. Any other exception passes through,
    // and the LED keeps what was set when the measurement began.
    EXPECT_EQ(LedShown(*mInstrument), kLedClose);
}

TEST_F(VeskDeviceTest, OptionsGoToTheActiveHandlerOrElseToTheDevice)
{
    VeskDevice& device = MakeDevice();
    // Without a mode there is no active handler to ask, and neither the device nor the global
    // properties know this key.
    ExpectVeskError([&] { device.GetOption("IntegrationTime"); }, 0x10002);
    ExpectVeskError([&] { device.SetOption("NoSuchOption", "1"); }, 0x10002);
    ExpectVeskError([&] { device.GetOption(nullptr); }, 0x3005, "xKey must not be null");
    ExpectVeskError([&] { device.SetOption(nullptr, "1"); }, 0x3005, "xKey must not be null");
    // This key would not be found here either, so the 0x3005 shows that the null check comes
    // before the lookup.
    ExpectVeskError([&] { device.SetOption("IntegrationTime", nullptr); }, 0x3005, "xValue must not be null");

    device.SetOption("MeasurementMode", "SingleEmission");
    device.SetOption("IntegrationTime", "12.5");
    // The text was converted to the property's own type on the way in, so it can be read back as a
    // double.
    EXPECT_EQ(Handler(VeskDevice::SingleEmission).GetProperties()->GetValue<double>("IntegrationTime"), 12.5);
    device.SetOption("MeasurementMode", "SingleReflectance");
    // Each handler has its own IntegrationTime. The 12.5 stayed with the emission handler, and
    // this one still has its initial value.
    EXPECT_EQ(device.GetOption("IntegrationTime"), "0");
    // Global options are reached through the device too.
    device.SetOption("ColorSpaceDescription.Type", "CIEXYZ");
    EXPECT_EQ(GlobalText("ColorSpaceDescription.Type"), "CIEXYZ");
}

TEST_F(VeskDeviceTest, ADestroyedDeviceSwitchesTheLedOffAndGoesQuietlyWhenTheInstrumentIsGone)
{
    MakeDevice();
    mDevice.reset();
    EXPECT_EQ(LedShown(*mInstrument), "0;0");

    MakeDevice();
    Bus::Instance().Unplug(mInstrument);
    // The destructor still tries to switch the LED off, and with the instrument unplugged that
    // request fails. The failure has to be swallowed inside, because an exception that leaves a
    // destructor normally terminates the program.
    EXPECT_NO_THROW(mDevice.reset());
}

TEST_F(VeskDeviceTest, SayBlinksTheTextOnTheLed)
{
    VeskDevice& device = MakeDevice();
    const uint32_t before = mInstrument->GetLed().requests;
    EXPECT_EQ(device.SetOption("Say", "E"), ZENTA_NO_ERROR);
    // Building the device has already sent LED requests, so only the difference counts: this one
    // letter takes two.
    EXPECT_EQ(mInstrument->GetLed().requests, before + 2);
    EXPECT_EQ(LedShown(*mInstrument), "0;0;0;0");
}

// ---- results ----

TEST_F(VeskDeviceTest, GettersRefuseNullOutputsFirstAndThenIndicesOutsideTheResults)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    ExpectVeskError([&] { device.GetNumberOfAvailableSamples(); }, 0x3002, "No measurement done");
    float values[kBands] = {};
    // Before the first measurement the getters see an empty result list, so even index 0 is out of
    // range. GetNumberOfAvailableSamples reports the same state with a different error, 0x3002.
    ExpectVeskError(
        [&] { device.GetSpectrum(values, 0); }, 0x3003, "Illegal sample index (0). Must be >= 0 and < 0");

    Handler(VeskDevice::SingleReflectance).Results = {Flat(0.5F), Flat(0.5F)};
    device.TriggerMeasurement();
    int32_t autoIndex = 7;
    const struct {
        const char* name;
        std::function<void(int32_t)> call;
        std::function<void(int32_t)> callWithNull;
    } getters[] = {
        {"xSpectrum", [&](int32_t i) { device.GetSpectrum(values, i); },
            [&](int32_t i) { device.GetSpectrum(nullptr, i); }},
        {"xTristimulus", [&](int32_t i) { device.GetTriStimulus(values, i); },
            [&](int32_t i) { device.GetTriStimulus(nullptr, i); }},
        {"xDensity", [&](int32_t i) { device.GetDensity(values, i); },
            [&](int32_t i) { device.GetDensity(nullptr, i); }},
        {"xDensities", [&](int32_t i) { device.GetDensities(values, &autoIndex, i); },
            [&](int32_t i) { device.GetDensities(nullptr, &autoIndex, i); }},
    };
    for (const auto& getter : getters) {
        SCOPED_TRACE(getter.name);
        // Index 5 is illegal as well, since there are two samples. Getting 0x3005 and not 0x3003
        // shows that the pointer is checked first.
        ExpectVeskError(
            [&] { getter.callWithNull(5); }, 0x3005, std::string(getter.name) + " must not be null");
        // With two samples the legal indices are 0 and 1, so -1 and 2 are the nearest illegal ones
        // on either side. INT32_MIN covers the far end of the negative range.
        for (const int32_t index : {-1, 2, INT32_MIN}) {
            ExpectVeskError([&] { getter.call(index); }, 0x3003,
                "Illegal sample index (" + std::to_string(index) + "). Must be >= 0 and < 2");
        }
    }
    // Refused calls must leave the outputs alone: the array is still zero and autoIndex keeps its
    // 7, which is no index into four densities.
    EXPECT_EQ(values[0], 0.0F);
    EXPECT_EQ(autoIndex, 7);
}

TEST_F(VeskDeviceTest, ASpectrumComesBackAsStoredAndItsColourInTheChosenSpace)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    std::vector<float> ramp(kBands);
    for (std::size_t band = 0; band < kBands; ++band)
        ramp[band] = 0.01F * static_cast<float>(band);
    Handler(VeskDevice::SingleReflectance).Results = {Flat(1.0F), Varlum::HvSpectrum(ramp), Flat(0.5F)};
    device.TriggerMeasurement();
    ASSERT_EQ(device.GetNumberOfAvailableSamples(), 3);

    float spectrum[kBands] = {};
    device.GetSpectrum(spectrum, 1);
    // Compared exactly, without a tolerance, because the stored values are handed out with no
    // arithmetic in between.
    EXPECT_EQ(std::vector<float>(spectrum, spectrum + kBands), ramp);

    // A perfect white is the white point itself; a flat 50 % has Y = 0.5 and no hue (CIE 15).
    const float kLightnessOfHalf = 116.0F * std::cbrt(0.5F) - 16.0F;
    // For the half-reflecting sample the cube root of 0.5 is about 0.794, which gives a lightness
    // of about 76.07. Index 1 is left out because the ramp has no such simple colour.
    const struct {
        int32_t index;
        float l, a, b;
    } cases[] = {{0, 100.0F, 0.0F, 0.0F}, {2, kLightnessOfHalf, 0.0F, 0.0F}};
    for (const auto& sample : cases) {
        // The fourth element is a guard: GetTriStimulus may write three floats and no more, so the
        // -99 has to survive.
        std::array<float, 4> lab {0.0F, 0.0F, 0.0F, -99.0F};
        device.GetTriStimulus(lab.data(), sample.index);
        EXPECT_NEAR(lab[0], sample.l, 0.01F);
        EXPECT_NEAR(lab[1], sample.a, 0.01F);
        EXPECT_NEAR(lab[2], sample.b, 0.01F);
        EXPECT_EQ(lab[3], -99.0F);
    }
    // The colour space is read at each call, so the stored spectrum gives XYZ values without a new
    // measurement. They are scaled to 100 for a perfect white, hence 50 for the flat half.
    Global().SetValue<std::string>("ColorSpaceDescription.Type", "CIEXYZ");
    std::array<float, 3> xyz {};
    device.GetTriStimulus(xyz.data(), 2);
    EXPECT_NEAR(xyz[1], 50.0F, 0.01F);
}

TEST_F(VeskDeviceTest, AGreyHasItsOpticalDensityInEveryChannelAndACyanPicksCyan)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    // Absorbs from 600 nm on, as a cyan ink does.
    std::vector<float> cyan(kBands, 0.8F);
    // Bands 22 to 35 reflect 0.05, a density of about 1.30, and the others 0.8, a density of about
    // 0.10. A filter that lies mostly in the upper bands therefore sees far more density than the
    // rest.
    for (std::size_t band = 22; band < kBands; ++band)
        cyan[band] = 0.05F;
    Handler(VeskDevice::SingleReflectance).Results = {Flat(0.1F), Varlum::HvSpectrum(cyan)};
    device.TriggerMeasurement();

    // A reflectance of 0.1 everywhere has the density -log10(0.1) = 1 through any filter (ISO 5-3).
    std::array<float, 4> densities {};
    int32_t autoIndex = -7;
    // The index output is optional: with a null pointer the four densities are still filled.
    device.GetDensities(densities.data(), nullptr, 0);
    for (const float density : densities)
        EXPECT_NEAR(density, 1.0F, 0.001F);
    float single = 0.0F;
    for (const char* channel : {"Cyan", "Black", "Auto"}) {
        Global().SetValue<std::string>("Colorimetric.DensityFilterMode", channel);
        device.GetDensity(&single, 0);
        EXPECT_NEAR(single, 1.0F, 0.001F) << channel;
    }

    Global().SetValue<std::string>("Colorimetric.DensityFilterMode", "Yellow");
    device.GetDensities(densities.data(), &autoIndex, 1);
    // The reported index names the densest channel and ignores the filter mode, which is set to
    // Yellow here. Index 0 is cyan, and the last check of this test shows that yellow is at index
    // 2.
    EXPECT_EQ(autoIndex, 0);
    EXPECT_GT(densities[0], densities[1]);
    EXPECT_GT(densities[0], densities[2]);
    // The single density follows the option, the four do not.
    device.GetDensity(&single, 1);
    EXPECT_EQ(single, densities[2]);
}

TEST_F(VeskDeviceTest, PaperDensitiesNeedASubstrateThatOutlivesTheDevice)
{
    VeskDevice& device = CalibratedIn("SingleReflectance");
    device.TriggerMeasurement();
    float density = 0.0F;
    std::array<float, 4> densities {};
    // "Automatic" needs a substrate just as "Paper" does. Both checks depend on no substrate being
    // set yet, so they have to come before SetSubstrate succeeds.
    for (const char* whiteBase : {"Paper", "Automatic"}) {
        Global().SetValue<std::string>("Colorimetric.WhiteBase", whiteBase);
        ExpectVeskError([&] { device.GetDensity(&density, 0); }, 0x3004,
            "Substrate must be set for paper density values");
        ExpectVeskError([&] { device.GetDensities(densities.data(), nullptr, 0); }, 0x3004);
    }
    ExpectVeskError([&] { device.SetSubstrate(nullptr); }, 0x3005, "xSpectrum must not be null");

    // No length goes with the pointer, so the array must hold one value for each band.
    const std::vector<float> paper(kBands, 0.9F);
    EXPECT_EQ(device.SetSubstrate(paper.data()), ZENTA_NO_ERROR);
    // A new device, as after a reset, needs no second substrate.
    VeskDevice& next = CalibratedIn("SingleReflectance");
    // CalibratedIn has replaced the device, so the earlier reference is dead and Handler now means
    // the new device's handler.
    Handler(VeskDevice::SingleReflectance).Results = {Flat(0.09F)};
    next.TriggerMeasurement();
    Global().SetValue<std::string>("Colorimetric.WhiteBase", "Paper");
    // 0.09 / 0.9 = 0.1, which is a density of 1. Without the paper it would be -log10(0.09), about
    // 1.046, well outside the tolerance, so the check shows that the substrate is used.
    next.GetDensity(&density, 0);
    // Relative to a paper of 0.9, a tenth of its reflectance is one density unit.
    EXPECT_NEAR(density, 1.0F, 0.001F);
}

TEST_F(VeskDeviceTest, TheButtonQueryForgetsThePressItReports)
{
    VeskDevice& device = MakeDevice();
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_NOT_PRESSED);
    device.SetButtonPressed();
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_PRESSED);
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_NOT_PRESSED);

    // Any value but exactly "no" asks the instrument.
    Global().SetValue<std::string>("UseAdvancedButtonPressMode", "No");
    // In this mode the answer combines the button's real state with the remembered press. While
    // the button is held, each query says pressed; once it is released, a remembered press is
    // reported a single time as "was pressed".
    mInstrument->PressButton();
    device.SetButtonPressed();
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_PRESSED);
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_PRESSED);
    mInstrument->ReleaseButton();
    device.SetButtonPressed();
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_WAS_PRESSED);
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_NOT_PRESSED);

    // A query that fails forgets nothing.
    device.SetButtonPressed();
    // The stall hits the request that asks for the button state, so the query throws before it
    // clears the remembered press. Once the faults are cleared, the next query still finds that
    // press.
    mInstrument->FailTransfer(1, Simulator::FaultKind::Stall, Simulator::TransferFilterType::Request(0x87));
    EXPECT_THROW(device.ButtonPressed(), VeskException);
    mInstrument->ClearFaults();
    EXPECT_EQ(device.ButtonPressed(), ZENTA_BUTTON_WAS_PRESSED);
}

TEST_F(VeskDeviceTest, TheSensorPositionIsReportedForEachPositionOfTheHead)
{
    VeskDevice& device = MakeDevice();
    const struct {
        HeadPosition head;
        ZENTA_ResultType result;
    } cases[] = {
        {HeadPosition::Substrate, ZENTA_POSITION_SUBSTRATE},
        {HeadPosition::WhiteTile, ZENTA_POSITION_WHITE_TILE},
        {HeadPosition::Ambient, ZENTA_POSITION_AMBIENT},
        {HeadPosition::Projector, ZENTA_POSITION_PROJECTOR},
    };
    for (const auto& position : cases) {
        // No rotation is reported to the device here, so the right answers show that the position
        // is read from the instrument on each call.
        mInstrument->RotateHead(position.head);
        EXPECT_EQ(device.GetSensorPosition(), position.result);
    }
}

// ---- reference chart line ----

class ReferenceLineTest : public VeskDeviceTest {
protected:
    /// A device in "ScanningReflectance" whose handler's set holds what a chart correlation
    /// publishes; the line it receives lands in mReceived.
    VeskDevice& DeviceWithCorrelation()
    {
        VeskDevice& device = MakeDevice();
        device.SetOption("MeasurementMode", "ScanningReflectance");
        // The properties are added to the live handler's own set. The device looks them up by name
        // when a line is set, so a handler without them counts as having no chart correlation.
        const auto node = Handler(VeskDevice::ScanningReflectance).GetProperties();
        node->AddProperty<int32_t>("ChartCorrelationMaxPatches", 100, false);
        node->AddProperty<std::string>("ReferenceChartColorSpace", "ReferenceChartRGB", false);
        node->AddDynamicProperty<std::vector<std::vector<float>>>(
            "ChartCorrelationReferenceLine", {},
            [this](const std::vector<std::vector<float>>& xLine) { mReceived = xLine; }, true);
        return device;
    }

    // The optional keeps "no line has arrived" apart from "an empty line has arrived", which is
    // itself valid input.
    std::optional<std::vector<std::vector<float>>> mReceived;
};

TEST_F(ReferenceLineTest, NeedsAHandlerWithAChartCorrelation)
{
    VeskDevice& device = MakeDevice();
    const float line[3] = {};
    ExpectVeskError([&] { device.SetReferenceChartLine(line, 1); }, 0x3001);
    // Neither handler has the chart properties, as this test does not use DeviceWithCorrelation.
    for (const char* mode : {"SingleEmission", "ScanningReflectance"}) {
        device.SetOption("MeasurementMode", mode);
        // Reported before the size is looked at.
        ExpectVeskError([&] { device.SetReferenceChartLine(nullptr, -1); }, 0x2089,
            "Reference not supported for this algorithm");
    }
}

TEST_F(ReferenceLineTest, ChecksSizePointerAndColourSpaceInThatOrderAndKeepsTheLastLine)
{
    VeskDevice& device = DeviceWithCorrelation();
    // 404 floats are 101 patches of four components, so the buffer is large enough for every size
    // used here in any of the colour spaces.
    const std::vector<float> line(404, 1.0F);
    // The rows keep later arguments wrong as well: the second has a bad size, a null pointer and
    // an unknown colour space, and only the size is reported. That pins down the order of the
    // checks.
    const struct {
        const float* line;
        int32_t size;
        const char* colorSpace;
        int32_t number;
        const char* message;
    } cases[] = {
        {line.data(), -1, "ReferenceChartRGB", 0x2122, "Invalid linesize (-1)"},
        {nullptr, 101, "Nonsense", 0x2122, "Invalid linesize (101)"},
        {nullptr, 5, "Nonsense", 0x2122, "Invalid reference chart line ptr"},
        {line.data(), 5, "ReferenceChartXYZ", 0x2123, "Invalid colorspace 'ReferenceChartXYZ'"},
    };
    for (const auto& step : cases) {
        device.SetOption("ReferenceChartColorSpace", step.colorSpace);
        ExpectVeskError(
            [&] { device.SetReferenceChartLine(step.line, step.size); }, step.number, step.message);
        EXPECT_FALSE(mReceived.has_value()) << step.message;
    }
    device.SetOption("ReferenceChartColorSpace", "ReferenceChartLab");
    // 100 equals ChartCorrelationMaxPatches and is accepted, while 101 was refused above, so the
    // limit is inclusive.
    EXPECT_EQ(device.SetReferenceChartLine(line.data(), 100), ZENTA_NO_ERROR);
    ASSERT_TRUE(mReceived.has_value());
    EXPECT_EQ(mReceived->size(), 100U);
    EXPECT_EQ(mReceived->at(99).size(), 3U);
}

TEST_F(ReferenceLineTest, PatchesAreCutByTheirColourSpaceAndAnEmptyLineNeedsNoPointer)
{
    VeskDevice& device = DeviceWithCorrelation();
    const float cmyk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device.SetOption("ReferenceChartColorSpace", "ReferenceChartCMYK");
    device.SetReferenceChartLine(cmyk, 2);
    EXPECT_EQ(*mReceived, (std::vector<std::vector<float>> {{1, 2, 3, 4}, {5, 6, 7, 8}}));
    device.SetOption("ReferenceChartColorSpace", "ReferenceChartRGB");
    // The size counts patches and not floats: two RGB patches take the first six values, and the 7
    // and 8 are never used.
    device.SetReferenceChartLine(cmyk, 2);
    EXPECT_EQ(*mReceived, (std::vector<std::vector<float>> {{1, 2, 3}, {4, 5, 6}}));
    // With zero patches the null pointer is accepted, and the empty line replaces the one stored
    // before.
    EXPECT_EQ(device.SetReferenceChartLine(nullptr, 0), ZENTA_NO_ERROR);
    EXPECT_TRUE(mReceived->empty());
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
