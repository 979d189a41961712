// The instrument's command layer: one object per opened instrument. Every command is one vendor control
// request with a little-endian payload; bulk data come back on pipe 1 and instrument events on pipe 3.
// Every other component talks to the instrument only through this class.
//
// Thread safety: any thread may call any operation. The instrument mutex serialises every command,
// including the whole of a flash read or a measurement, so that nothing interleaves on the wire. The event
// wait, its abort, Open and the device count take no lock, so a thread blocked on pipe 3 never holds up
// the commands of other threads.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/USBDevice.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocolChecksum.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

class VeskProtocol {
public:
    /// A closed protocol on a new transport for the instrument's vendor and product id. Touches no hardware.
    VeskProtocol();
    /// A closed protocol on the given transport; tests hand in a transport of their own here.
    explicit VeskProtocol(std::shared_ptr<USBDevice> xDevice);
    /// Releases the transport, which closes the instrument; never throws.
    ~VeskProtocol();
    VeskProtocol(const VeskProtocol&) = delete;
    VeskProtocol& operator=(const VeskProtocol&) = delete;

    /// The number of attached instruments. Touches no object and takes no lock.
    static int GetNumberOfDevices();

    /// Opens the xNumber-th attached instrument (from 0), its pipes emptied of what a process before
    /// this one left. Transport errors (0x1001, 0x1003) pass through.
    void Open(int16_t xNumber);

    /// xLength flash bytes from xAddress. A length of 0 sends nothing and gives no bytes. Fails with the
    /// transport's 0x1004 or 0x1005 (also when fewer bytes arrive).
    ByteVector ReadFlash(uint32_t xAddress, uint32_t xLength);

    /// Makes the instrument emit xEvent on its event pipe.
    void SimulateEvent(const DeviceEventType& xEvent);

    /// LED pattern through request 0x92; what ramp and the fifth value mean is the firmware's business.
    void SetIndicatorLEDAdvanced(
        uint32_t xTimeOn, uint32_t xTimeOff, uint32_t xRamp, int32_t xBlinks, uint32_t xFifth);

    /// LED pattern through request 0x8d: time on and time off in milliseconds.
    void SetIndicatorLED(uint32_t xTimeOn, uint32_t xTimeOff);

    /// The instrument's 8 chip-id bytes, not validated.
    ChipID GetChipID();

    InitializationParameterType GetInitializationParameter();

    /// Also keeps the tick duration, from which the measure time-outs are computed.
    FirmwareParameterType GetFirmwareParameter();

    /// The version text, at most 64 characters.
    std::string GetVersionString();

    /// Blocks until the next event arrives on pipe 3; with xAbortFirst, first aborts whatever is pending on
    /// the pipe (a failure of that abort passes to the caller). A failed read is no error: it gives NoEvent
    /// with value 0, which also marks the end of the event stream. An event code that the instrument does
    /// not define fails with 0x1044 "Unknown event: 0x%X".
    DeviceEventType WaitForDeviceEvent(bool xAbortFirst);

    /// Ends a WaitForDeviceEvent pending on another thread, which then gives NoEvent. Takes no lock.
    /// Transport errors (0x1002, 0x1007, 0x100a) pass through.
    void AbortDeviceEventWait();

    /// Sensor position and button state. A position byte outside 0 to 3 fails with 0x1044 and leaves the
    /// button untouched; a button byte other than 0 or 1 gives NoEvent.
    void GetDeviceStatus(SensorPositionType& xPosition, DeviceEventMessageType& xButton);

    /// One measurement: counted records, or a scan whose length the instrument decides. Fails with 0x1042
    /// when the received bytes are no whole number of the expected records, or when the records asked for
    /// do not fit one transfer (then nothing is allocated or sent); transport errors pass through.
    RawSamples_ptr Measure(const MeasureSettingsType& xSettings);

private:
    RawSamples_ptr MeasureSingle(const ByteVector& xPayload, const MeasureSettingsType& xSettings);
    RawSamples_ptr MeasureScan(const ByteVector& xPayload, const MeasureSettingsType& xSettings);
    /// The time of one record in milliseconds, from the cached tick duration (2 ms a tick before it is
    /// known).
    uint64_t RecordTime(uint32_t xIntegrationTicks) const;
    void Send(uint8_t xRequest, ByteVector& xPayload);
    /// After the first answer on pipe 1 since the opening or since a transfer there failed, under the
    /// mutex: waits xProductionMs, the time the instrument takes to produce that answer, and fails
    /// with 0x1005 when more bytes follow it then, which shows that what was read began with an older
    /// answer (the pipe is then drained, and the next answer is checked again).
    void CheckFirstAnswer(uint64_t xProductionMs);
    /// Sends a request whose data then come on pipe 1 within xTimeouts; the caller holds the mutex. A
    /// request reported as failed may still have reached the instrument, which then sends its data all
    /// the same: pipe 1 is cleared of them, waiting out their time, before the failure passes on, so
    /// that the next command does not take them for its own.
    void SendDataRequest(uint8_t xRequest, ByteVector& xPayload, const USBTimeoutType& xTimeouts);
    /// Runs xTransfer, a read on pipe 1 under the mutex; when it fails, the next answer is checked as
    /// the first one after the opening is.
    template <typename Transfer> void ReadAnswer(Transfer xTransfer);
    /// Sends an input request and decodes its reply of xLength bytes while the mutex is still held.
    template <typename Decoder> auto Query(uint8_t xRequest, size_t xLength, Decoder xDecode);

    std::shared_ptr<USBDevice> mDevice;
    std::mutex mMutex;
    // Written under the mutex, read by the measure time-outs before it is taken.
    std::atomic<uint32_t> mTickDuration {0};
    // Set by Open and by a failed request or transfer whose answer comes on pipe 1, cleared by the
    // next answer that nothing followed; read under the mutex.
    std::atomic<bool> mFirstAnswerPending {false};
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
