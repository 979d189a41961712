// The USB transport as the instrument protocol sees it: finds the n-th attached instrument of one
// vendor and product id, opens it, and carries vendor control requests, reads of known and
// unknown length, writes, and the abort of a pipe with the clearing of its stall.
//
// Threads: the object takes no lock. Its user serialises requests and reads, with one exception:
// one thread may block in Read on pipe 3 (and abort pipe 3) while another sends control requests
// and reads pipe 1 through the same object. Every failure is a VeskException with a number from
// 0x1001 to 0x100a.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "Utilities/Logging/Loggable.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// The instrument's ids on USB.
inline constexpr int32_t kInstrumentVendorId = 0x0971;
inline constexpr int32_t kInstrumentProductId = 0x2007;

class USBDevice;
using USBDevice_ptr = std::shared_ptr<USBDevice>;

class USBDevice : public ::Ostrel::Utilities::Logging::Loggable {
public:
    /// The category of the transport's log lines.
    static constexpr const char* kLogCategory = "Vesk.LowLevel.USBDevice";

    /// A new, closed transport for the instruments with these ids. Touches no hardware.
    static USBDevice_ptr Create(int32_t xVendorId, int32_t xProductId);

    ~USBDevice() override;
    USBDevice(const USBDevice&) = delete;
    USBDevice& operator=(const USBDevice&) = delete;

    /// Closes the object if anything is open, then opens the matching device at position
    /// xDeviceIndex (from 0) of the system's enumeration. Throws 0x1001 when there is no such
    /// device, 0x1003 when it cannot be opened ("Device already open by other process" when
    /// another process holds it); the object is then closed.
    virtual void Open(int16_t xDeviceIndex) = 0;

    /// Aborts pipes 1 to 3, then releases whatever is open. Never throws; does nothing when closed.
    virtual void Close() = 0;

    /// One vendor control request on the default pipe, after a pause of 5 ms and without
    /// time-out. xDirection non-zero: device to host, the answer fills xData (its size is the
    /// length asked for); zero: xData is sent. The request goes out as its low 8 bits, value and
    /// index as their low 16 bits. Throws 0x1002 when closed, 0x1004 when the request fails.
    virtual void DeviceIo(
        int16_t xRequest, uint32_t xValue, uint32_t xIndex, char xDirection, ByteVector& xData)
        = 0;

    /// Ends the transfers pending on xPipe and clears its stall. Throws 0x1002 when closed, 0x1007
    /// when the abort fails, 0x100a when the stall cannot be cleared.
    virtual void Abort(uint8_t xPipe) = 0;

    /// Reads exactly xBuffer.size() bytes from xPipe within the time-outs; pipe 3 waits without
    /// time-out until an event arrives or the pipe is aborted. Throws 0x1002 when closed, 0x1005
    /// when the transfer fails or brings another number of bytes; xBuffer keeps its size.
    virtual void Read(uint8_t xPipe, ByteVector& xBuffer, const USBTimeoutType& xTimeouts) = 0;

    /// Reads a transfer of unknown length into xChunks, one chunk of at most xChunkSize bytes per
    /// read, until a chunk comes back short (possibly empty) or a read times out. Throws 0x1002
    /// when closed, 0x1005 when a read fails otherwise (xChunks then holds what arrived).
    virtual void ReadUnknownSize(uint8_t xPipe, std::list<ByteVector>& xChunks, std::size_t xChunkSize,
        const USBTimeoutType& xTimeouts)
        = 0;

    /// Writes xData to xPipe within the time-outs. Throws 0x1002 when closed, 0x1006 on failure.
    virtual void Write(uint8_t xPipe, const ByteVector& xData, const USBTimeoutType& xTimeouts) = 0;

    /// Reads and drops what the instrument holds on the device-to-host pipe xPipe, in whole
    /// packets, until the pipe has stayed quiet for a short time (about 50 ms on the data pipe);
    /// the number of bytes dropped. Nothing queued costs that quiet time once. Throws 0x1002 when
    /// closed, 0x1003 when the pipe has not gone quiet before a cap on the bytes and the time (an
    /// instrument still streaming). On the event pipe, where what the user does now follows what
    /// came before, a few hundred events end the drain without failure. A device that is gone ends
    /// it at once. The default drops nothing.
    virtual std::size_t Drain(uint8_t xPipe);

    /// The clean-up after a transfer on xPipe failed, or after a request whose answer comes on
    /// xPipe failed: ends what is pending and clears the stall, then, unless the device is gone,
    /// waits xWaitMs (what is left of the answer's known length, during which the instrument may
    /// still be producing it) and drains the pipe, so that the rest of this answer is not taken
    /// for the next one's. Never throws. The default only aborts.
    virtual void RecoverPipe(uint8_t xPipe, uint32_t xWaitMs);

protected:
    USBDevice();
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
