// The first interface of an opened device, with its numbered pipes. Pipe 0 is the default
// control pipe; pipe n (n >= 1) is the n-th endpoint of the interface's descriptor, so that no
// endpoint address is written into a driver. Destroying the interface ends what is pending on
// its pipes (as Abort does), waits until those transfers have completed, and releases its claim.
//
// Threads: operations on different pipes may run at the same time on different threads (a read
// blocked on one pipe never holds up control requests or reads on another). Abort and ClearStall
// may be called from any thread. The caller serialises the transfers of one pipe, and owes that
// no transfer is running when the interface is destroyed.
#pragma once

#include "Platform/Usb/UsbTypes.h"

#include <cstdint>
#include <span>

namespace Ostrel::Platform::Usb {

class Interface {
public:
    virtual ~Interface() = default;

    /// Claims the interface for this process. ExclusiveAccess when another process holds it,
    /// NotResponding when the device has gone. Transfers on pipes 1 and up need a claim; control
    /// requests do not.
    virtual ResultType Claim() = 0;

    /// The number of endpoints of the interface, that is the highest pipe number.
    virtual uint8_t GetPipeCount() const = 0;

    /// Address, transfer type and packet size of pipe xPipe (from 1) as the descriptors give
    /// them. BadArgument for pipe 0 or a pipe above GetPipeCount().
    virtual ResultType GetPipeInfo(uint8_t xPipe, PipeInfoType& xInfo) const = 0;

    /// One control request on the default pipe. The direction bit of xSetup.requestType says
    /// whether xData is sent (host to device) or filled (device to host); its size is wLength, at
    /// most 65535. xTimeout in milliseconds, 0 = none. The length counts the bytes that crossed.
    /// A device that stalls the request gives PipeStalled; the default pipe needs no clearing.
    virtual TransferResultType ControlRequest(
        const SetupType& xSetup, std::span<unsigned char> xData, uint32_t xTimeout)
        = 0;

    /// Reads from the device-to-host pipe xPipe into xBuffer. Ends with Success when the buffer is
    /// full or the device ended the transfer with a short packet (fewer bytes than asked, 0
    /// included). Ends with Timeout when the whole read took completionTimeout, or when no data
    /// came for noDataTimeout: after the last byte, the read notices such a pause after between
    /// one and two noDataTimeouts. With both time-outs 0 it waits for as long as it takes, using
    /// no processor time. Ends with Aborted when Abort(xPipe) is called after the read began; with
    /// PipeStalled, Overrun, NotResponding or GeneralError as the device and system report. Whatever
    /// the result, the bytes received are at the start of xBuffer and counted in the length;
    /// the rest of the buffer is left as it was. BadArgument for a pipe that is not a
    /// device-to-host pipe of this interface.
    virtual TransferResultType Read(
        uint8_t xPipe, std::span<unsigned char> xBuffer, const TimeoutsType& xTimeouts)
        = 0;

    /// Writes xData to the host-to-device pipe xPipe, with the same time-outs and results as Read.
    virtual TransferResultType Write(
        uint8_t xPipe, std::span<const unsigned char> xData, const TimeoutsType& xTimeouts)
        = 0;

    /// Ends every read or write on pipe xPipe that began before this call, on whatever thread it
    /// waits, with Aborted; returns once they have ended. Success also when nothing was pending.
    /// A transfer that begins after Abort has returned is not affected. BadArgument for a pipe
    /// above GetPipeCount(); pipe 0 has nothing to abort and gives Success.
    virtual ResultType Abort(uint8_t xPipe) = 0;

    /// Clears a halt of pipe xPipe on both ends: sends CLEAR_FEATURE(ENDPOINT_HALT) for its
    /// endpoint and resets the host's data toggle. Owed by the caller: no transfer pending on the
    /// pipe (Abort first). BadArgument for pipe 0 or a pipe above GetPipeCount().
    virtual ResultType ClearStall(uint8_t xPipe) = 0;
};

} // namespace Ostrel::Platform::Usb
