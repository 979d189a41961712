// The small types that cross the USB seam: result codes, time-outs, pipe descriptions and
// control-request set-up. Plain values; any thread may use them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrel::Platform::Usb {

/// Outcome of a USB operation. The values are the 32-bit result codes that the transport shows
/// in its messages, so that an implementation's result reaches the user's text unchanged.
/// An implementation maps every failure of its USB stack onto one of these; GeneralError is
/// the code for a failure that fits none of the others.
enum class ResultType : uint32_t {
    Success = 0,
    GeneralError = 0xE00002BC,
    BadArgument = 0xE00002C2, ///< no such pipe, a pipe of the wrong direction, a bad index
    ExclusiveAccess = 0xE00002C5, ///< the interface is claimed by another process
    Timeout = 0xE00002D6, ///< one of the two time-outs of a transfer expired
    NotPermitted = 0xE00002E2, ///< the process may not open the device (its node's permissions)
    Overrun = 0xE00002E8, ///< the device sent more than the buffer holds
    Aborted = 0xE00002EB, ///< ended by Interface::Abort
    NotResponding = 0xE00002ED, ///< the device has gone (unplugged) or stopped answering
    PipeStalled = 0xE000404F, ///< the endpoint halted; Interface::ClearStall clears it
    TransactionTimeout = 0xE0004051,
};

/// The two time-outs of a pipe transfer, in milliseconds; 0 means none.
/// noDataTimeout: the longest pause without any data; completionTimeout: the longest time for
/// the whole transfer.
struct TimeoutsType {
    uint32_t noDataTimeout = 0;
    uint32_t completionTimeout = 0;
};

/// Endpoint transfer types, with the values of bits 0-1 of bmAttributes (USB 2.0, 9.6.6).
enum class TransferKindType : uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

/// What the descriptors say of one pipe of the interface.
struct PipeInfoType {
    uint8_t address = 0; ///< bEndpointAddress; bit 7 set: device to host
    TransferKindType kind = TransferKindType::Bulk;
    uint16_t maxPacketSize = 0;

    bool IsIn() const { return (address & 0x80) != 0; }
};

/// The set-up stage of a control request (USB 2.0, 9.3). wLength is the size of the data
/// buffer handed with it.
struct SetupType {
    uint8_t requestType = 0; ///< bmRequestType; bit 7 set: device to host
    uint8_t request = 0; ///< bRequest
    uint16_t value = 0; ///< wValue
    uint16_t index = 0; ///< wIndex
};

/// The outcome of a transfer together with the number of bytes that crossed the wire. The
/// count is valid with every result: bytes received before a time-out, an abort or an error
/// are in the buffer and counted.
struct TransferResultType {
    ResultType result = ResultType::Success;
    size_t length = 0;
};

} // namespace Ostrel::Platform::Usb
