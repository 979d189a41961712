// The per-instrument object and the root of the instrument's property group: it opens the instrument,
// decodes its calibration data into itself and checks that they belong to it, publishes firmware, status
// and LED as properties, measures from the measurement properties, and runs the device-event thread.
//
// Threads: the property operations and PrepareForMeasurement belong to one thread at a time, as the
// property store does. Every instrument command runs under the protocol's mutex, so a status read on one
// thread and a measurement on another are serialised on the wire. The device-event thread reads the event
// pipe outside that mutex and touches no property. The object may be destroyed from inside the event
// callback, on the event thread itself: the thread then ends by itself once the callback returns.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/FlashReader.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "Utilities/Tools/Thread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// Receives instrument events: (serial number, event value, event kind). The kinds are 0 button released,
/// 1 button pressed, 256 sensor rotated and 0xFFFFFFFF the end of the event stream.
using DeviceEventCallback = std::function<void(const std::string&, uint32_t, uint32_t)>;

class LowLevelInterface : public Utilities::Configuration::Properties {
public:
    /// Opens the xDeviceNumber-th attached instrument. An open failure (0x1001, 0x1003, ...) leaves no
    /// object.
    explicit LowLevelInterface(uint16_t xDeviceNumber);
    /// Opens the instrument behind the given protocol; tests hand in a protocol of their own here.
    LowLevelInterface(std::shared_ptr<VeskProtocol> xProtocol, uint16_t xDeviceNumber);
    /// Stops and joins the event thread, then releases the protocol, which closes the instrument. Never
    /// throws, and does not hang on an instrument that stays silent. On the event thread itself it
    /// waits for nothing and closes the instrument all the same.
    ~LowLevelInterface();
    LowLevelInterface(const LowLevelInterface&) = delete;
    LowLevelInterface& operator=(const LowLevelInterface&) = delete;

    /// The object as its property set, the parent of the other sets of the instrument's group.
    Properties& GetProperties();

    /// Decodes the calibration data (from flash when xCalibrationData is empty) into this set, checks that
    /// their chip id is the instrument's own (0x1201 otherwise), and adds the version, firmware and
    /// initialisation parameters, the LED, status, event, supplier and OEM entries and the six measure
    /// settings at their defaults. Calibration, flash, protocol and transport errors pass through. May run
    /// again; every run replaces what it writes.
    void PrepareForMeasurement(const ByteVector& xCalibrationData);

    /// One measurement with the settings of the six Measurement properties. Before preparation it fails
    /// in the property store (0x10002).
    RawSamples_ptr Measure();

    /// "TimeOnMS;TimeOffMS": fails with 0x1202 unless the text has exactly two fields.
    void SetIndicatorLED(const std::string& xPattern);
    /// "TimeOnMS;TimeOffMS;Ramp;Blinks" with an optional fifth field: fails with 0x1202 unless it has four
    /// or five. Firmware before 1.31 gets only time on and time off.
    void SetIndicatorLEDAdvanced(const std::string& xPattern);
    /// "ButtonReleased", "ButtonIsPressed" or "Invalid".
    std::string GetButtonState();
    /// "Projector", "Substrate", "WhiteTile" or "Ambient"; another position fails with 0x1044.
    std::string GetSensorPosition();
    /// Makes the instrument emit "ButtonIsPressed", "ButtonReleased" or "SensorRotated"; any other text
    /// sends nothing.
    void SimulateEvent(const std::string& xEvent);
    /// The supplier text of the user data. Fails with 0x1089 when there is none, except for the serial
    /// numbers of instruments known to have left without one.
    std::string GetSupplier();
    /// The OEM data of the user data as decimals joined by ",". Fails with 0x1089 when there are none.
    std::string GetOEMData();
    /// The instrument's own chip id as text; 0x1203 for an id of the wrong size or all zero.
    std::string GetChipIdString();

    /// Stores xCallback (an empty one clears it) and starts the event thread if it has not been started,
    /// preparing the object first if it was never prepared. Preparation errors pass out, and then no
    /// thread is started. When the event pipe cannot be aborted first (the instrument has gone), the
    /// thread reports the end of the events at once, as for a lost instrument. Must not be called from
    /// inside the callback.
    void StartEventThread(const DeviceEventCallback& xCallback);

private:
    static constexpr const char* kLogCategory = "Vesk.LowLevel.LowLevelInterface";

    struct EventThreadState;
    static std::shared_ptr<EventThreadState> MakeEventThreadState(
        const std::shared_ptr<VeskProtocol>& xProtocol);
    static void RunEventThread(const std::shared_ptr<EventThreadState>& xState);
    static void EventLoop(EventThreadState& xState);
    void StopEventThread() noexcept;

    std::shared_ptr<VeskProtocol> mProtocol;
    std::shared_ptr<FlashReader> mFlashReader;
    ::Ostrel::Utilities::Tools::Thread mEventThread;
    // What the event thread uses: stop flag, callback and its lock, serial number. The thread shares it,
    // so that nothing it touches can go away under it.
    std::shared_ptr<EventThreadState> mEventState;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
