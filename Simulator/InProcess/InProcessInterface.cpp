/*
 * Carries control, read, write and abort calls from the USB seam to a simulated instrument and
 * turns its outcomes into result codes. Pipe numbers count from 1 in the order of the endpoint
 * descriptors and are translated to endpoint addresses for the instrument. Read and Write need a
 * successful Claim first; ControlRequest does not. A running Read is listed in mPending under
 * mMutex, which lets Abort cancel it from another thread and wait until it has left the list.
 */
#include "Simulator/InProcess/InProcessInterface.h"

#include "Simulator/InProcess/InProcessResults.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Ostrel::Simulator::InProcess {

using Platform::Usb::PipeInfoType;
using Platform::Usb::ResultType;
using Platform::Usb::TransferKindType;
using Platform::Usb::TransferResultType;

namespace {

constexpr uint8_t kEndpointDescriptor = 5;
constexpr std::size_t kMaxControlData = std::numeric_limits<uint16_t>::max();

// Walks the chain of descriptors, each starting with its length and its type, and keeps the
// endpoints. With the standard lengths, 9 bytes of configuration and 9 of interface put the first
// endpoint at offset 18 and the next, 7 bytes on, at 25.
std::vector<PipeInfoType> ReadPipes(const ByteVector& xConfiguration)
{
    std::vector<PipeInfoType> pipes;
    // A zero length ends the walk, as it would never move on.
    for (std::size_t at = 0; at + 1 < xConfiguration.size() && xConfiguration[at] > 0;
         at += xConfiguration[at]) {
        if (xConfiguration[at + 1] != kEndpointDescriptor)
            continue;
        PipeInfoType pipe;
        pipe.address = xConfiguration[at + 2];
        // The low two bits of the attributes give the transfer kind.
        pipe.kind = static_cast<TransferKindType>(xConfiguration[at + 3] & 0x03);
        pipe.maxPacketSize = static_cast<uint16_t>(xConfiguration[at + 4] | xConfiguration[at + 5] << 8);
        pipes.push_back(pipe);
    }
    return pipes;
}

} // namespace

InProcessInterface::InProcessInterface(PluggedType xPlugged)
    : mPlugged(std::move(xPlugged))
    , mPipes(ReadPipes(mPlugged.instrument->GetConfigurationDescriptor()))
{
}

InProcessInterface::~InProcessInterface()
{
    // Abort locks mMutex itself, so it must run before the lock below. Running reads are ended
    // before the claim is given back.
    for (uint8_t pipe = 1; pipe <= GetPipeCount(); ++pipe)
        Abort(pipe);
    std::lock_guard lock(mMutex);
    if (mClaimed)
        mPlugged.instrument->Release();
}

ResultType InProcessInterface::Claim()
{
    std::lock_guard lock(mMutex);
    // A repeated claim succeeds without asking the instrument again, so one Release in the
    // destructor balances it.
    if (mClaimed)
        return ResultType::Success;
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    if (!mPlugged.instrument->Claim())
        return ResultType::ExclusiveAccess;
    mClaimed = true;
    return ResultType::Success;
}

uint8_t InProcessInterface::GetPipeCount() const
{
    return static_cast<uint8_t>(mPipes.size());
}

ResultType InProcessInterface::GetPipeInfo(uint8_t xPipe, PipeInfoType& xInfo) const
{
    if (xPipe == 0 || xPipe > GetPipeCount())
        return ResultType::BadArgument;
    xInfo = mPipes[xPipe - 1];
    return ResultType::Success;
}

// The request's length field is taken from the size of xData, which is the answer buffer for a
// device-to-host request and the bytes to send otherwise.
TransferResultType InProcessInterface::ControlRequest(
    const Platform::Usb::SetupType& xSetup, std::span<unsigned char> xData, uint32_t /*xTimeout*/)
{
    // wLength has 16 bits: a longer buffer cannot be described, so nothing is sent.
    if (xData.size() > kMaxControlData)
        return {ResultType::BadArgument, 0};
    if (!mPlugged.IsPresent())
        return {ResultType::NotResponding, 0};
    const bool deviceToHost = (xSetup.requestType & 0x80) != 0;
    const SetupType setup {
        xSetup.requestType, xSetup.request, xSetup.value, xSetup.index, static_cast<uint16_t>(xData.size())};
    const ControlResultType result = mPlugged.instrument->Control(
        setup, deviceToHost ? ByteVector {} : ByteVector(xData.begin(), xData.end()));
    std::size_t length = 0;
    if (deviceToHost) {
        // An answer longer than the buffer is cut and a shorter one gives its own length: 18 bytes
        // into a buffer of 8 yield 8. The bytes are copied whatever the status is.
        length = std::min(result.data.size(), xData.size());
        std::copy_n(result.data.begin(), length, xData.begin());
    } else if (result.status == TransferStatus::Completed) {
        length = xData.size();
    }
    return {ToResult(result.status), length};
}

TransferResultType InProcessInterface::Read(
    uint8_t xPipe, std::span<unsigned char> xBuffer, const Platform::Usb::TimeoutsType& xTimeouts)
{
    using Clock = std::chrono::steady_clock;
    if (xPipe == 0 || xPipe > GetPipeCount() || !mPipes[xPipe - 1].IsIn())
        return {ResultType::BadArgument, 0};
    if (!mPlugged.IsPresent())
        return {ResultType::NotResponding, 0};
    InTransfer_ptr transfer;
    {
        // Starting and listing the transfer under one lock means that Abort cannot run between the
        // two and miss it.
        std::lock_guard lock(mMutex);
        if (!mClaimed)
            return {ResultType::GeneralError, 0};
        transfer = mPlugged.instrument->StartIn(mPipes[xPipe - 1].address, xBuffer.size());
        mPending.push_back({xPipe, transfer});
    }
    const Clock::time_point start = Clock::now();
    // Until the first bytes come, the no-data time counts from the start.
    Clock::time_point lastData = start;
    const auto noData = std::chrono::milliseconds(xTimeouts.noDataTimeout);
    const auto completion = std::chrono::milliseconds(xTimeouts.completionTimeout);
    // The firmware queues a whole answer within its request, and an event when it happens: for a test
    // that moves the instrument only between calls, a read that finds nothing more queued waits only
    // for its time-out, which an instrument configured so ends at once.
    const bool endsAtOnce = mPlugged.instrument->GetConfig().readsTimeOutAtOnce
        && (xTimeouts.noDataTimeout != 0 || xTimeouts.completionTimeout != 0);
    std::size_t seen = 0;
    bool timedOut = false;
    while (!transfer->IsDone()) {
        std::optional<Clock::time_point> deadline;
        if (xTimeouts.completionTimeout != 0)
            deadline = start + completion;
        // The earlier limit wins. With 1000 ms for completion and 200 ms without data, data last
        // seen at 300 ms give a deadline of 500 ms, and at 900 ms one of 1000 ms. If both are 0
        // there is no deadline.
        if (xTimeouts.noDataTimeout != 0)
            deadline = deadline ? std::min(*deadline, lastData + noData) : lastData + noData;
        if (endsAtOnce)
            deadline = Clock::now();
        const bool progressed = transfer->WaitForProgress(seen, deadline);
        const std::size_t length = transfer->GetLength();
        if (length > seen) {
            seen = length;
            lastData = Clock::now();
        }
        // The transfer may have ended, or data may have come, just as the wait gave up, so the
        // limits are checked again with the updated lastData before anything is cancelled.
        if (!progressed && !transfer->IsDone()) {
            const Clock::time_point now = Clock::now();
            if (endsAtOnce || (xTimeouts.completionTimeout != 0 && now >= start + completion)
                || (xTimeouts.noDataTimeout != 0 && now >= lastData + noData)) {
                timedOut = true;
                transfer->Cancel();
            }
        }
    }
    {
        std::lock_guard lock(mMutex);
        std::erase_if(mPending, [&](const PendingType& xPending) { return xPending.transfer == transfer; });
        // Notified under the lock: a waiting Abort goes on only once it is released, and from
        // there this Read uses no member of the interface.
        mEnded.notify_all();
    }
    const ByteVector data = transfer->GetData();
    std::copy(data.begin(), data.end(), xBuffer.begin());
    const TransferStatus status = transfer->GetStatus();
    // Tells our own cancellation from one by Abort, which is reported as Aborted. Both conditions
    // are needed: a transfer that ended by itself just before Cancel keeps its own status. Bytes
    // received before the time-out are still counted.
    if (timedOut && status == TransferStatus::Cancelled)
        return {ResultType::Timeout, data.size()};
    return {ToResult(status), data.size()};
}

TransferResultType InProcessInterface::Write(
    uint8_t xPipe, std::span<const unsigned char> xData, const Platform::Usb::TimeoutsType& /*xTimeouts*/)
{
    if (xPipe == 0 || xPipe > GetPipeCount() || mPipes[xPipe - 1].IsIn())
        return {ResultType::BadArgument, 0};
    if (!mPlugged.IsPresent())
        return {ResultType::NotResponding, 0};
    {
        std::lock_guard lock(mMutex);
        if (!mClaimed)
            return {ResultType::GeneralError, 0};
    }
    const TransferStatus status
        = mPlugged.instrument->WriteOut(mPipes[xPipe - 1].address, ByteVector(xData.begin(), xData.end()));
    // A write counts in full or not at all; partial lengths are not reported.
    return {ToResult(status), status == TransferStatus::Completed ? xData.size() : 0};
}

ResultType InProcessInterface::Abort(uint8_t xPipe)
{
    if (xPipe > GetPipeCount())
        return ResultType::BadArgument;
    std::unique_lock lock(mMutex);
    std::vector<InTransfer_ptr> aborted;
    for (const PendingType& pending : mPending)
        if (pending.pipe == xPipe) {
            // Read does not hold mMutex while it waits, so it can wake, take the lock that the
            // wait below gives up, and remove its entry.
            pending.transfer->Cancel();
            // Keeping the pointers also keeps the transfers alive, so a new one cannot get the
            // same address and be mistaken for one of these.
            aborted.push_back(pending.transfer);
        }
    // Wait only for the transfers ended here: one that begins meanwhile is not ours to wait for.
    mEnded.wait(lock, [&] {
        return std::none_of(mPending.begin(), mPending.end(), [&](const PendingType& xPending) {
            return std::find(aborted.begin(), aborted.end(), xPending.transfer) != aborted.end();
        });
    });
    return ResultType::Success;
}

ResultType InProcessInterface::ClearStall(uint8_t xPipe)
{
    if (xPipe == 0 || xPipe > GetPipeCount())
        return ResultType::BadArgument;
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    // Besides lifting the halt, ClearHalt flushes the pipe unless the instrument is configured to
    // keep its queue.
    return ToResult(mPlugged.instrument->ClearHalt(mPipes[xPipe - 1].address));
}

} // namespace Ostrel::Simulator::InProcess
