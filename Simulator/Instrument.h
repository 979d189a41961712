// One simulated instrument: its USB face (descriptors, control pipe, pipes 1 to 3, claim, plug
// state) for the connectors, and its bench handles (sensor head, button, LED, the scene before
// the sensor, injected faults, the log of requests) for the tests. The firmware answers every
// vendor request of the instrument's protocol; the optics turn the scene into raw records.
//
// Threads: every operation may be called from any thread at any time. Control requests are
// answered one at a time in the order they arrive; a transfer waiting on pipe 1 or pipe 3 never
// holds up a control request, and a measurement never holds up an event read. No operation calls
// user code except the bus's listeners (see Bus), and none blocks for long except
// InTransfer::WaitForProgress and WaitForChange.
//
// Pipes as the host sees them: pipe 1 carries the bytes of a flash read and the records of a
// measurement as one stream; a counted measurement or flash read ends with a short packet when
// its length is no multiple of 512, a scan is sent in chunks of 448 records each ended by a short
// packet and closed by a zero-length packet when its last chunk is full. Pipe 3 carries one 8-byte
// event per transfer. Clearing a halt (CLEAR_FEATURE or ClearHalt) also drops what is queued on
// that pipe, as the firmware resets the endpoint's buffer, unless the configuration asks the
// instrument to keep it (clearHaltKeepsQueue).
#pragma once

#include "Simulator/InTransfer.h"
#include "Simulator/SimulatorTypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Simulator {

class InstrumentCore;
class Firmware;

/// The set-up stage of a control request (USB 2.0, 9.3).
struct SetupType {
    uint8_t requestType = 0; ///< bit 7 set: device to host
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0; ///< wLength
};

/// The outcome of a control request: for a device-to-host request the bytes of the data stage,
/// at most wLength of them.
struct ControlResultType {
    TransferStatus status = TransferStatus::Completed;
    ByteVector data;
};

class Instrument : public std::enable_shared_from_this<Instrument> {
public:
    /// Builds the instrument, its flash image and its optics from xConfig; it is not attached to
    /// any bus yet (see Bus::Plug). Throws std::invalid_argument as Bus::Plug describes.
    explicit Instrument(const InstrumentConfigType& xConfig);
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    ~Instrument();

    // ---- USB face, for the connectors ----

    /// The 18-byte device descriptor; the configuration descriptor with its interface and three
    /// endpoints (wTotalLength bytes); a string descriptor (index 0: the languages), empty when
    /// there is none.
    ByteVector GetDeviceDescriptor() const;
    ByteVector GetConfigurationDescriptor() const;
    ByteVector GetStringDescriptor(uint8_t xIndex) const;

    /// Answers one control request. xData is the data stage of a host-to-device request. Vendor
    /// requests go to the firmware; of the standard requests GET_DESCRIPTOR, GET_STATUS,
    /// GET_CONFIGURATION, SET_CONFIGURATION and CLEAR_FEATURE(ENDPOINT_HALT) are answered, the
    /// others stall. Unknown vendor requests stall. NoDevice while unplugged.
    ControlResultType Control(const SetupType& xSetup, const ByteVector& xData);

    /// The active configuration: 1 from plugging, as the host system configures a device when it
    /// arrives; SetConfiguration accepts 0 and 1.
    uint8_t GetConfiguration() const;
    TransferStatus SetConfiguration(uint8_t xValue);

    /// Claims the interface for a host. False when another process holds it
    /// (SetHeldByOtherProcess), when a host has claimed it already, or while unplugged.
    bool Claim();
    void Release();

    /// Starts a device-to-host transfer of xLength bytes on pipe 1 or pipe 3 (also accepted: the
    /// endpoint addresses 0x81 and 0x83). A transfer on another pipe ends at once with Stall.
    /// Transfers of one pipe receive data in the order they were started.
    InTransfer_ptr StartIn(uint8_t xPipe, std::size_t xLength);

    /// A host-to-device transfer on pipe 2 (or endpoint 0x02). The instrument accepts and ignores
    /// the bytes. Another pipe gives Stall.
    TransferStatus WriteOut(uint8_t xPipe, const ByteVector& xData);

    /// CLEAR_FEATURE(ENDPOINT_HALT) for pipe xPipe (1 to 3, or its endpoint address): the halt
    /// ends and the pipe's queued data are dropped, or kept when the configuration says so.
    /// Transfers pending on it are not touched.
    TransferStatus ClearHalt(uint8_t xPipe);

    /// True while the instrument is plugged into a bus; its address on that bus (0 while not).
    bool IsAttached() const;
    uint8_t GetAddress() const;

    /// A counter that grows with every change a connector may wait for: data queued on a pipe, a
    /// transfer ended, plugging, unplugging, Wake. WaitForChange blocks, using no processor time,
    /// until the counter differs from xSeen or xDeadline passes; true unless the deadline passed.
    uint64_t GetChangeCount() const;
    bool WaitForChange(uint64_t xSeen, std::optional<std::chrono::steady_clock::time_point> xDeadline) const;
    /// Wakes every WaitForChange and InTransfer::WaitForProgress (for a connector's own abort).
    void Wake();

    // ---- Bench handles, for the tests ----

    const InstrumentConfigType& GetConfig() const { return mConfig; }
    /// The serial number text and the 8 chip-id bytes the instrument reports.
    std::string GetSerialNumber() const { return mConfig.serialNumber; }
    ByteVector GetChipId() const;
    /// The flash image as served (flash size bytes).
    ByteVector GetFlashImage() const;
    /// Replaces the flash image (bytes beyond xImage read as erased).
    void SetFlashImage(const ByteVector& xImage);

    /// Turns the sensor head; when it moves, the instrument sends the rotation event (code 0x100,
    /// value the new position).
    void RotateHead(HeadPosition xPosition);
    HeadPosition GetHeadPosition() const;
    /// Presses or releases the button; each change sends its event (code 1 or 2, value 0).
    void PressButton();
    void ReleaseButton();
    /// Queues an arbitrary 8-byte event on pipe 3 (also codes the protocol does not know).
    void InjectEvent(uint32_t xCode, uint32_t xValue);
    /// Makes the status request answer these two bytes (position, button) instead of the real
    /// state; none restores the real state.
    void SetRawStatus(std::optional<std::array<uint8_t, 2>> xStatus);
    /// Whether request 0x8e is echoed on pipe 3 (the default) or swallowed.
    void SetEchoSimulatedEvents(bool xEcho);
    LedStateType GetLed() const;

    /// The scene: what lies before the sensor. A reflectance sample at the substrate; a light
    /// (in the instrument's radiometric units) at any position but the white tile; a strip, which
    /// a scan slides under the substrate aperture and which a single reading sees at its start.
    void LaySample(const BandArray& xReflectance);
    void LayLight(HeadPosition xPosition, const BandArray& xLight);
    void LayStrip(const StripType& xStrip);
    void ClearScene();
    /// Records of an uncounted scan when no strip is laid (default 1000).
    void SetScanLength(uint32_t xRecords);
    /// Lets simulated time pass (the lamp off), so that the sensor cools towards the room.
    void AdvanceTime(double xMilliseconds);
    /// The sensor temperature in degrees Celsius; the record's word 136 holds it in 1/100 degree.
    double GetTemperature() const;

    /// Makes the xCount-th transfer from now that matches xFilter fail with xKind; with
    /// xBytesBefore, that many bytes still get through first. Several faults may be armed; each
    /// fires once.
    void FailTransfer(
        uint32_t xCount, FaultKind xKind, TransferFilterType xFilter, std::size_t xBytesBefore = 0);
    void ClearFaults();
    /// The transfers that FailTransfer would have counted since the instrument was made, for
    /// xFilter.
    uint32_t CountTransfers(TransferFilterType xFilter) const;
    /// While true, Claim fails as when another process holds the interface.
    void SetHeldByOtherProcess(bool xHeld);
    /// While true, the instrument's device node refuses this process: connectors fail to open it
    /// as for a missing permission.
    void SetAccessDenied(bool xDenied);
    bool IsAccessDenied() const;

    /// The vendor requests received so far, oldest first, and their number for one request code.
    std::vector<RequestRecordType> GetRequestLog() const;
    std::size_t CountRequests(uint8_t xRequest) const;
    void ClearRequestLog();

private:
    friend class Bus;
    void Attach(uint8_t xAddress, std::function<void()> xOnGone);
    void Detach();

    const InstrumentConfigType mConfig;
    std::shared_ptr<InstrumentCore> mCore;
    std::unique_ptr<Firmware> mFirmware;
    std::atomic<bool> mAccessDenied {false};
};

using Instrument_ptr = std::shared_ptr<Instrument>;

} // namespace Ostrel::Simulator
