/*
 * Turns one opened instrument into a set of named properties and into measurements. Preparation
 * fills the property store from the calibration data and the instrument's answers, then registers
 * callbacks that lead back into the methods below, so a read or write by name becomes an
 * instrument command or a flash lookup. Settings travel through the store as well: measuring
 * collects them there, the advanced LED path looks up the firmware version there, and the supplier
 * fallback looks up the serial number. Preparation therefore has to come before measuring, while
 * the LED and status methods can also be called directly without it.
 */
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"

#include "DeviceDriver/Vesk/src/LowLevel/CalibrationDataReader.h"
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/SupplierRepairSerials.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/LexicalConversion.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/tokenizer.hpp>

#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

using Utilities::InterfaceLogger;

namespace {

constexpr size_t kLedFields = 2;
constexpr size_t kLedAdvancedMinFields = 4;
constexpr size_t kLedAdvancedMaxFields = 5;
constexpr uint32_t kDefaultRamp = 4;
constexpr int32_t kDefaultBlinks = -1;
// Firmware from 1.31 on understands the advanced LED request.
constexpr float kFirstAdvancedLedFirmware = 1.31f;
// Scales the minor number into the fraction: version 1.31 becomes 1 + 31 / 100.
constexpr float kMinorVersionsPerMajor = 100.0f;

// Position decides a field's meaning, and a dropped empty field moves the later ones forward:
// "100;;4;-1" yields three fields, which the advanced pattern rejects.
std::vector<std::string> SplitFields(const std::string& xPattern)
{
    // Empty fields are dropped, so "50;;7500" has two.
    const boost::char_separator<char> separator(";");
    const boost::tokenizer<boost::char_separator<char>> tokens(xPattern, separator);
    // The two iterators are not strings, so the braces select the vector's range constructor and
    // copy each token.
    return {tokens.begin(), tokens.end()};
}

/// A field as a decimal number, surrounding white space ignored, in the store's own text conversion.
template <typename T> T FieldValue(const std::string& xField)
{
    // Trimming here lets "50; 7500" deliver "7500" as its second field.
    return Utilities::Configuration::LexicalFromString<T>(boost::trim_copy(xField));
}

// Returns string literals, so the pointer stays valid without an owner. Event types other than the
// two button states give a text and not an exception.
const char* ButtonStateText(DeviceEventMessageType xButton)
{
    switch (xButton) {
    case DeviceEventMessageType::ButtonReleased:
        return "ButtonReleased";
    case DeviceEventMessageType::ButtonIsPressed:
        return "ButtonIsPressed";
    default:
        return "Invalid";
    }
}

} // namespace

LowLevelInterface::LowLevelInterface(uint16_t xDeviceNumber)
    : LowLevelInterface(std::make_shared<VeskProtocol>(), xDeviceNumber)
{
}

// The parameter is moved into mProtocol first, so the later initialisers must use the member; the
// moved-from parameter is null by then. This relies on mProtocol being declared ahead of
// mFlashReader and mEventState.
LowLevelInterface::LowLevelInterface(std::shared_ptr<VeskProtocol> xProtocol, uint16_t xDeviceNumber)
    : Properties(nullptr, "LowLevelInterface")
    , mProtocol(std::move(xProtocol))
    , mFlashReader(std::make_shared<FlashReader>(mProtocol))
    , mEventState(MakeEventThreadState(mProtocol))
{
    // If this throws, the destructor does not run, only those of the members; no event thread
    // exists yet that would need stopping.
    mProtocol->Open(static_cast<int16_t>(xDeviceNumber));
}

LowLevelInterface::~LowLevelInterface()
{
    // Must happen in the body, while the protocol, the thread and its state still exist: stopping
    // sends a command through the protocol and waits on the state.
    StopEventThread();
}

Utilities::Configuration::Properties& LowLevelInterface::GetProperties()
{
    return *this;
}

void LowLevelInterface::PrepareForMeasurement(const ByteVector& xCalibrationData)
{
    const CalibrationDataReader reader = xCalibrationData.empty() ? CalibrationDataReader(mFlashReader)
                                                                  : CalibrationDataReader(xCalibrationData);
    // Extraction precedes the chip id check because the check reads the "ChipId" that it has just
    // stored.
    reader.ExtractProperties(*this);

    if (GetValue<std::string>("ChipId") != GetChipIdString())
        throw VeskException(
            LowLevelError::ChipIdMismatch, "Chip id in calibration is not equal to the real chip id", Here());

    AddProperty<std::string>("VersionString", mProtocol->GetVersionString(), true);

    const FirmwareParameterType firmware = mProtocol->GetFirmwareParameter();
    // SetIndicatorLEDAdvanced looks these two up by name to choose its request, so the names must
    // stay in step.
    AddProperty<uint32_t>("MajorVersion", firmware.MajorVersion, true);
    AddProperty<uint32_t>("MinorVersion", firmware.MinorVersion, true);
    AddProperty<uint32_t>("TickDuration", firmware.TickDuration, true);
    AddProperty<uint32_t>("MinimalIntegrationTickCount", firmware.MinimalIntegrationTickCount, true);
    AddProperty<uint32_t>("NumberOfFlashBlocks", firmware.NumberOfFlashBlocks, true);
    AddProperty<uint32_t>("FlashBlockSize", firmware.FlashBlockSize, true);

    const InitializationParameterType initialization = mProtocol->GetInitializationParameter();
    AddProperty<uint32_t>("LEDTemperatureRange", initialization.LEDTemperatureRange, true);
    AddProperty<uint32_t>("MeasuredLEDTemperature", initialization.MeasuredLEDTemperature, true);
    AddProperty<uint32_t>("DutyCycle", initialization.DutyCycle, true);
    AddProperty<uint32_t>("ADFeedback", initialization.ADFeedback, true);

    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;
    // An empty getter or setter marks the direction that an entry does not offer. The lambdas
    // capture this, which holds because they are stored in this very object and it cannot be
    // copied. "IndicatorLED" takes the four or five field pattern, "IndicatorLEDOld" the two field
    // one.
    AddDynamicProperty<std::string>(
        "IndicatorLED", Getter(), [this](const std::string& xText) { SetIndicatorLEDAdvanced(xText); },
        false);
    AddDynamicProperty<std::string>(
        "IndicatorLEDOld", Getter(), [this](const std::string& xText) { SetIndicatorLED(xText); }, false);
    AddDynamicProperty<std::string>(
        "ButtonState", [this] { return GetButtonState(); }, Setter(), false);
    AddDynamicProperty<std::string>(
        "SensorPosition", [this] { return GetSensorPosition(); }, Setter(), false);
    AddDynamicProperty<std::string>(
        "SimulateEvent", Getter(), [this](const std::string& xText) { SimulateEvent(xText); }, true);
    AddDynamicProperty<std::string>(
        "Supplier", [this] { return GetSupplier(); }, Setter(), true);
    AddDynamicProperty<std::string>(
        "OEMData", [this] { return GetOEMData(); }, Setter(), true);

    // Each preparation puts these back to their defaults, so a caller sets them afterwards. Names
    // and types match what Measure asks for.
    AddProperty<bool>("MeasurementIsLampOn", false, false);
    AddProperty<bool>("MeasurementIsScanMode", false, false);
    AddProperty<bool>("MeasurementIsHighGain", false, false);
    AddProperty<uint16_t>("MeasurementLedHoldTemperatureDuty", 0, false);
    AddProperty<uint32_t>("MeasurementIntegrationTicks", 0, false);
    AddProperty<uint32_t>("MeasurementMeasureCount", 0, false);
}

// Works on the settings as they stand at the call. A hold duty of 300, for example, goes out as
// 44.
RawSamples_ptr LowLevelInterface::Measure()
{
    MeasureSettingsType settings {};
    settings.MeasureCount = GetValue<uint32_t>("MeasurementMeasureCount");
    settings.IntegrationTicks = GetValue<uint32_t>("MeasurementIntegrationTicks");
    // The request carries the duty in one byte: its low 8 bits.
    settings.LedHoldTemperatureDuty
        = static_cast<uint8_t>(GetValue<uint16_t>("MeasurementLedHoldTemperatureDuty"));
    settings.IsHighGain = GetValue<bool>("MeasurementIsHighGain");
    settings.IsScanMode = GetValue<bool>("MeasurementIsScanMode");
    settings.IsLampOn = GetValue<bool>("MeasurementIsLampOn");
    return mProtocol->Measure(settings);
}

void LowLevelInterface::SetIndicatorLED(const std::string& xPattern)
{
    const std::vector<std::string> fields = SplitFields(xPattern);
    if (fields.size() != kLedFields)
        throw VeskException(LowLevelError::InvalidLedPattern,
            "Invalid value for setting indicator LED. Must be \"TimeOnMS;TimeOffMS\"", Here());
    // Both fields are converted before the command is sent.
    const auto timeOn = FieldValue<uint32_t>(fields[0]);
    const auto timeOff = FieldValue<uint32_t>(fields[1]);
    mProtocol->SetIndicatorLED(timeOn, timeOff);
}

void LowLevelInterface::SetIndicatorLEDAdvanced(const std::string& xPattern)
{
    const std::vector<std::string> fields = SplitFields(xPattern);
    if (fields.size() < kLedAdvancedMinFields || fields.size() > kLedAdvancedMaxFields)
        throw VeskException(LowLevelError::InvalidLedPattern,
            "Invalid value for setting indicator LED advanced. Must be \"TimeOnMS;TimeOffMS;Ramp;Blinks\"",
            Here());
    uint32_t timeOn = 0;
    uint32_t timeOff = 0;
    uint32_t ramp = kDefaultRamp;
    int32_t blinks = kDefaultBlinks;
    // Stays 0 when the pattern has only four fields.
    uint32_t fifth = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        switch (i) {
        case 0:
            timeOn = FieldValue<uint32_t>(fields[i]);
            break;
        case 1:
            timeOff = FieldValue<uint32_t>(fields[i]);
            break;
        case 2:
            ramp = FieldValue<uint32_t>(fields[i]);
            break;
        case 3:
            blinks = FieldValue<int32_t>(fields[i]);
            break;
        case 4:
            fifth = FieldValue<uint32_t>(fields[i]);
            break;
        // Not reached while the size check above caps the index at 4. Should the maximum be raised
        // without a new case, the extra field is reported and not silently dropped.
        default:
            throw VeskException(
                LowLevelError::InvalidLedPattern, "Invalid number of advanced LED arguments", Here());
        }
    }

    // Without the version properties, as before preparation, the basic request is used.
    bool advanced = false;
    if (HasProperty("MajorVersion") && HasProperty("MinorVersion")) {
        const auto major = static_cast<float>(GetValue<uint32_t>("MajorVersion"));
        const auto minor = static_cast<float>(GetValue<uint32_t>("MinorVersion"));
        // Version 1.30 stays below the limit, 1.31 meets it, and 2.0 passes it.
        advanced = major + minor / kMinorVersionsPerMajor >= kFirstAdvancedLedFirmware;
    }
    if (advanced)
        mProtocol->SetIndicatorLEDAdvanced(timeOn, timeOff, ramp, blinks, fifth);
    else
        mProtocol->SetIndicatorLED(timeOn, timeOff);
}

std::string LowLevelInterface::GetButtonState()
{
    SensorPositionType position {};
    DeviceEventMessageType button {};
    // One status command delivers both values; the position is discarded here, as the button is in
    // GetSensorPosition.
    mProtocol->GetDeviceStatus(position, button);
    return ButtonStateText(button);
}

std::string LowLevelInterface::GetSensorPosition()
{
    SensorPositionType position {};
    DeviceEventMessageType button {};
    mProtocol->GetDeviceStatus(position, button);
    const char* const name = SensorPositionName(position);
    // Constructing a std::string from a null pointer is undefined, hence the empty text.
    return name != nullptr ? name : "";
}

void LowLevelInterface::SimulateEvent(const std::string& xEvent)
{
    // The value stays 0 and NoEvent is never sent from here: the event loop ends on a NoEvent, and
    // the stop request is a NoEvent with value 1.
    DeviceEventType event {DeviceEventMessageType::NoEvent, 0};
    if (xEvent == "ButtonIsPressed")
        event.Type = DeviceEventMessageType::ButtonIsPressed;
    else if (xEvent == "ButtonReleased")
        event.Type = DeviceEventMessageType::ButtonReleased;
    else if (xEvent == "SensorRotated")
        event.Type = DeviceEventMessageType::SensorRotated;
    else
        return;
    mProtocol->SimulateEvent(event);
}

std::string LowLevelInterface::GetSupplier()
{
    try {
        const ByteVector entry = mFlashReader->GetUserDataBlock(FlashUserDataEntries::Supplier);
        return std::string(entry.begin(), entry.end());
    } catch (const VeskException& exception) {
        // Only a missing entry may be repaired; a CRC or transport error must still reach the
        // caller.
        if (exception.GetErrorNumber() != LowLevelError::NoSuchEntry)
            throw;
        uint32_t serial = 0;
        try {
            // A serial number that is absent or does not convert must not replace the
            // missing-entry error, so it counts as 0.
            serial = GetValue<uint32_t>("SerialNumber");
        } catch (...) {
            serial = 0;
        }
        for (const auto& range : kSupplierRepairSerials) {
            // Both ends belong to the range.
            if (serial >= range.first && serial <= range.last) {
                // This getter writes to the property store, so reading "Supplier" falls under the
                // store's one-thread rule like a write.
                AddProperty<bool>("ModifiedSupplier", true, false);
                InterfaceLogger logger(kLogCategory);
                logger.Log("Fixed empty supplier");
                return kRepairedSupplier;
            }
        }
        // The inner handler has finished by now, so this rethrows the original missing-entry
        // exception.
        throw;
    }
}

std::string LowLevelInterface::GetOEMData()
{
    const ByteVector entry = mFlashReader->GetUserDataBlock(FlashUserDataEntries::OEMData);
    std::string text;
    for (size_t i = 0; i < entry.size(); ++i) {
        if (i != 0)
            text += ',';
        // Widening to unsigned prints the byte as a number and not as a character: the bytes 0x01
        // and 0xFF give "1,255". An empty entry gives an empty text.
        text += std::to_string(unsigned {entry[i]});
    }
    return text;
}

std::string LowLevelInterface::GetChipIdString()
{
    // Asks the instrument on each call and not the "ChipId" property, which is what gives the
    // comparison in PrepareForMeasurement its meaning.
    return mProtocol->GetChipID().ToString();
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
