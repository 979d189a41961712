// The device's measurement modes, its options, and calibration and measurement around the LED.
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"

#include "DeviceDriver/Vesk/src/SDK/GlobalOptions.h"

#include <array>
#include <string_view>
#include <utility>

#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/SDK/DeviceError.h"
#include "DeviceDriver/Vesk/src/SDK/MorseCode.h"
#include "DeviceDriver/Vesk/src/SDK/SDKError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

constexpr const char* kMeasurementModeKey = "MeasurementMode";
constexpr const char* kAvailableModesKey = "AvailableMeasurementModes";
constexpr const char* kIlluminationBackupKey = "ReflectanceIlluminationKeyBackup";
constexpr const char* kIlluminationKey = "Colorimetric.Illumination";
constexpr const char* kSayKey = "Say";
// Receives the pattern to show; the three keys below hold the patterns that SetLedToOption copies
// into it.
constexpr const char* kLedKey = "IndicatorLED";
constexpr const char* kLedOpenKey = "IndicatorLEDOpen";
constexpr const char* kLedCloseKey = "IndicatorLEDClose";
constexpr const char* kLedCalibratedKey = "IndicatorLEDCalibrated";

// The first value of the illumination backup, used until a switch to a non-reflectance mode saves
// the current one.
constexpr const char* kDefaultIllumination = "D50";
constexpr const char* kEmissionIllumination = "Emission";
// The two-field form of the LED request; it switches the LED off.
constexpr const char* kLedOff = "0;0";
constexpr const char* kModeSeparator = ";";

struct ModeNameType {
    VeskDevice::MeasureMode mode;
    const char* name;
};
// In the order in which a text is compared.
constexpr std::array<ModeNameType, 5> kModeNames {{
    {VeskDevice::SingleReflectance, "SingleReflectance"},
    {VeskDevice::ScanningReflectance, "ScanningReflectance"},
    {VeskDevice::SingleEmission, "SingleEmission"},
    {VeskDevice::SingleAmbientLight, "SingleAmbientLight"},
    {VeskDevice::MeasurementModeUndefined, "MeasurementModeUndefined"},
}};

// The two reflectance modes can share one handler, so creating and activating handlers must treat
// them as a pair.
bool IsReflectance(VeskDevice::MeasureMode xMode)
{
    return xMode == VeskDevice::SingleReflectance || xMode == VeskDevice::ScanningReflectance;
}

// Not the negation of IsReflectance: MeasurementModeUndefined belongs to neither group.
bool IsNonReflectance(VeskDevice::MeasureMode xMode)
{
    return xMode == VeskDevice::SingleEmission || xMode == VeskDevice::SingleAmbientLight;
}

// Being noreturn, this lets the string-returning TranslateMeasureMode end with a call to it
// instead of a return.
[[noreturn]] void ThrowUnknownMode(int32_t xMode, const std::string& xLocation)
{
    throw VeskException(DeviceError::UnknownMeasureMode,
        LowLevel::MessageText("Unknown measurement mode: %1%", xMode), xLocation);
}

} // namespace

VeskDevice::VeskDevice(LowLevelInterface_ptr xLowLevel)
    : VeskDevice(std::move(xLowLevel), MeasurementEngineHandlers())
{
}

// xLowLevel must not be null, as the property set is built from its properties. mLowLevel has to
// stay declared before mProperties, because members are initialised in the order of declaration.
VeskDevice::VeskDevice(LowLevelInterface_ptr xLowLevel, const HandlerFactory& xHandlers)
    : mLowLevel(std::move(xLowLevel))
    , mProperties(&mLowLevel->GetProperties(), "VeskDevice")
{
    mLowLevel->PrepareForMeasurement(ByteVector());
    SetLedToOption(kLedOpenKey);
    mProperties.AddProperty<std::string>(
        kMeasurementModeKey, TranslateMeasureMode(MeasurementModeUndefined), false);
    for (const MeasureMode mode :
        {SingleReflectance, ScanningReflectance, SingleEmission, SingleAmbientLight})
        AddMeasureMode(mode, xHandlers);
    // Lists just the modes that got a handler, in ascending mode number, since the map sorts by
    // it. If the SingleEmission handler could not be made, the text is
    // "SingleReflectance;ScanningReflectance;SingleAmbientLight".
    std::string available;
    for (const auto& entry : mHandlers) {
        if (!available.empty())
            available += kModeSeparator;
        available += TranslateMeasureMode(entry.first);
    }
    mProperties.AddProperty<std::string>(kAvailableModesKey, available, true);
    mProperties.AddProperty<std::string>(kIlluminationBackupKey, kDefaultIllumination, false);
}

VeskDevice::~VeskDevice()
{
    // A destructor is noexcept by default, so an exception leaving it would end the process.
    try {
        mLowLevel->SetIndicatorLED(kLedOff);
    } catch (...) {
        // The instrument may be gone already; the device goes quietly.
    }
}

void VeskDevice::AddMeasureMode(MeasureMode xMode, const HandlerFactory& xHandlers)
{
    try {
        HighLevel::MeasurementHandler_ptr handler;
        if (IsReflectance(xMode)) {
            const MeasureMode partner = xMode == SingleReflectance ? ScanningReflectance : SingleReflectance;
            // SingleReflectance is added first, so ScanningReflectance normally finds that handler
            // and stores the same pointer under its own mode. If the first attempt left no entry,
            // the factory is asked again, this time with ScanningReflectance.
            const auto shared = mHandlers.find(partner);
            handler = shared != mHandlers.end() ? shared->second : xHandlers(xMode, mLowLevel, &mProperties);
        } else if (IsNonReflectance(xMode)) {
            handler = xHandlers(xMode, mLowLevel, &mProperties);
        } else {
            ThrowUnknownMode(xMode, Here());
        }
        if (!handler)
            return;
        // Done before the handler is stored, so one that cannot be switched off is not entered for
        // this mode.
        handler->SetActive(false);
        mHandlers[xMode] = handler;
    } catch (...) {
        // The mode stays unavailable; an exception of the system has logged itself when raised.
    }
}

VeskDevice::MeasureMode VeskDevice::TranslateMeasureMode(const std::string& xName)
{
    // "MeasurementModeUndefined" is a valid name too, which lets SetMeasurementMode deselect every
    // mode.
    for (const ModeNameType& entry : kModeNames)
        if (xName == entry.name)
            return entry.mode;
    throw VeskException(DeviceError::UnknownMeasureMode, "Unknown measurement mode: " + xName, Here());
}

std::string VeskDevice::TranslateMeasureMode(MeasureMode xMode)
{
    for (const ModeNameType& entry : kModeNames)
        if (xMode == entry.mode)
            return entry.name;
    ThrowUnknownMode(xMode, Here());
}

// The mode is read from the property text on each call, so the property is the one record of the
// current mode. The undefined mode has no entry in the map, because the constructor adds just the
// four real modes.
HighLevel::MeasurementHandler_ptr VeskDevice::GetMeasurementHandler(bool xMustExist) const
{
    const MeasureMode mode = TranslateMeasureMode(mProperties.GetValue<std::string>(kMeasurementModeKey));
    const auto found = mHandlers.find(mode);
    if (found != mHandlers.end())
        return found->second;
    if (!xMustExist)
        return nullptr;
    if (mode == MeasurementModeUndefined)
        throw VeskException(DeviceError::NoMeasureMode, "No measure mode set", Here());
    // Only a handler that could not be made when the device was created leaves a mode without one.
    throw VeskException(DeviceError::UnknownMeasureMode,
        "Measurement mode not available: " + TranslateMeasureMode(mode), Here());
}

void VeskDevice::SetMeasurementMode(const std::string& xName)
{
    // The text is checked before anything changes, so that a mistyped mode keeps the last results.
    const MeasureMode newMode = TranslateMeasureMode(xName);
    mResults.clear();
    // Must be read before the property is set to undefined below; afterwards the old mode would be
    // lost and the backup test would take every switch for one from a reflectance mode.
    const MeasureMode oldMode = TranslateMeasureMode(mProperties.GetValue<std::string>(kMeasurementModeKey));
    mScanning = newMode == ScanningReflectance;
    // The real mode is written back as the last step, so an exception from a handler or a global
    // option in between leaves the mode undefined rather than half switched.
    mProperties.SetValue<std::string>(kMeasurementModeKey, TranslateMeasureMode(MeasurementModeUndefined));
    // Both reflectance entries must get the same answer because they may point to one handler. For
    // SingleReflectance a plain comparison would switch the shared handler on at entry 0 and off
    // again at entry 1.
    for (const auto& [mode, handler] : mHandlers)
        handler->SetActive(IsReflectance(mode) ? IsReflectance(newMode) : mode == newMode);

    Properties& global = GlobalOptions();
    if (IsNonReflectance(newMode)) {
        // From SingleEmission to SingleAmbientLight the backup is left alone: the global option
        // was already set to "Emission", and saving that would lose the illumination kept for
        // reflectance.
        if (!IsNonReflectance(oldMode))
            mProperties.SetValue<std::string>(
                kIlluminationBackupKey, global.GetValue<std::string>(kIlluminationKey));
        global.SetValue<std::string>(kIlluminationKey, kEmissionIllumination);
    } else {
        // Also runs for the undefined mode and between the two reflectance modes, so the backup
        // replaces whatever the global option held.
        global.SetValue<std::string>(
            kIlluminationKey, mProperties.GetValue<std::string>(kIlluminationBackupKey));
    }
    // A mode without a handler is accepted here as well; it fails later, when
    // GetMeasurementHandler is told that one must exist.
    mProperties.SetValue<std::string>(kMeasurementModeKey, TranslateMeasureMode(newMode));
}

ZENTA_ResultType VeskDevice::Calibrate()
{
    // Cleared before any work, so a turn from before the call does not count, while one reported
    // by the event thread from here on does.
    mSensorRotated = false;
    try {
        SetLedToOption(kLedCloseKey);
        const HighLevel::MeasurementHandler_ptr handler = GetMeasurementHandler(true);
        handler->Calibrate();
        // Tested after the handler returns, so that the flag covers the whole calibration.
        if (mSensorRotated) {
            // The references were taken while the head moved: they must not serve later measurements.
            handler->SetCalibrated(false);
            throw VeskException(DeviceError::SensorRotated, "Sensor rotated during calibration", Here());
        }
        SetLedToOption(kLedCalibratedKey);
        return ZENTA_NO_ERROR;
    } catch (...) {
        // The inner try keeps an LED failure from replacing the first exception; once it is
        // swallowed, the bare throw below passes on the original one.
        try {
            SetLedToOption(kLedOpenKey);
        } catch (...) {
            // The calibration's own failure is the one to report.
        }
        throw;
    }
}

ZENTA_ResultType VeskDevice::TriggerMeasurement()
{
    mSensorRotated = false;
    try {
        // The old spectra go before anything can fail, so a failed measurement cannot hand out
        // those of an earlier one.
        mResults.clear();
        SetLedToOption(kLedCloseKey);
        const HighLevel::MeasurementHandler_ptr handler = GetMeasurementHandler(true);
        // Stored before the rotation test, which is why the results stay available when that test
        // throws.
        mResults = handler->DoMeasurement(mScanning);
        if (mSensorRotated)
            throw VeskException(DeviceError::SensorRotated, "Sensor rotated during measurement", Here());
    } catch (const VeskException& xException) {
        try {
            // Without a calibration the LED goes back to the open pattern. After other errors of
            // this type, rotation included, it shows the calibrated one, as this method does not
            // revoke the handler's calibration.
            SetLedToOption(xException.GetErrorNumber() == HighLevel::MeasurementHandlerError::NotCalibrated
                    ? kLedOpenKey
                    : kLedCalibratedKey);
        } catch (...) {
            // The measurement's own failure is the one to report.
        }
        throw;
    }
    // Outside the try block: an LED failure here goes straight to the caller, and the new results
    // stay stored.
    SetLedToOption(kLedCalibratedKey);
    return ZENTA_NO_ERROR;
}

std::string VeskDevice::GetOption(const char* xKey) const
{
    if (xKey == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xKey must not be null", Here());
    // With no handler for the current mode the device's own set answers, so options can be read
    // before a mode is chosen.
    if (const HighLevel::MeasurementHandler_ptr handler = GetMeasurementHandler(false))
        return handler->GetProperties()->GetValue<std::string>(xKey);
    return mProperties.GetValue<std::string>(xKey);
}

ZENTA_ResultType VeskDevice::SetOption(const char* xKey, const char* xValue)
{
    if (xKey == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xKey must not be null", Here());
    if (xValue == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xValue must not be null", Here());
    // A string_view compares the characters; comparing the raw pointers would compare addresses.
    const std::string_view key(xKey);
    // Has to come before the general write, which would change the mode text without switching
    // handlers, results or illumination.
    if (key == kMeasurementModeKey)
        SetMeasurementMode(xValue);
    else if (key == kSayKey)
        Say(xValue);
    else if (const HighLevel::MeasurementHandler_ptr handler = GetMeasurementHandler(false))
        handler->GetProperties()->SetValue(xKey, xValue);
    else
        mProperties.SetValue(xKey, xValue);
    // Failures leave as exceptions, so this is the one code returned.
    return ZENTA_NO_ERROR;
}

void VeskDevice::SetButtonPressed()
{
    mButtonPressed = true;
}

void VeskDevice::SetSensorRotated()
{
    // Stays set until the next Calibrate or TriggerMeasurement clears it at its start.
    mSensorRotated = true;
}

std::string VeskDevice::GetPropertiesDump()
{
    return Properties::DumpToString();
}

void VeskDevice::SetLedToOption(const char* xKey)
{
    // The pattern is read first, so if that fails the LED option keeps its value.
    mProperties.SetValue<std::string>(kLedKey, mProperties.GetValue<std::string>(xKey));
}

void VeskDevice::Say(const std::string& xText)
{
    // Each pattern goes through the same option that SetLedToOption writes, and an exception from
    // that write passes into MorseCode::Say.
    MorseCode::Say(
        xText, [this](const std::string& xPattern) { mProperties.SetValue<std::string>(kLedKey, xPattern); });
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
