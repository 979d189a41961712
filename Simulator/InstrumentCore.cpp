/*
 * Pairs the bytes queued on a pipe with the transfers waiting there, oldest first, and applies
 * armed faults on the way. Start puts a transfer into mActive together with the fault it drew,
 * Queue puts bytes into mQueues, and both then call PumpLocked, which moves the bytes and ends
 * transfers through EndLocked. Methods whose names end in Locked expect the caller to hold mMutex.
 * That mutex is not recursive, so the unplugging a Gone fault asks for is only noted under the
 * lock and carried out by RunPendingVanish, from Start, SetHalted, Poll or WaitForProgress.
 */
#include "Simulator/InstrumentCore.h"

#include <algorithm>
#include <cstddef>

namespace Ostrel::Simulator {

namespace {

uint16_t PacketSizeOf(uint8_t xPipe)
{
    return xPipe == 3 ? kEventPacketSize : kBulkPacketSize;
}

// A VendorRequest filter without a request code matches every vendor request; Any takes pipe
// transfers and vendor requests alike.
bool Matches(const TransferFilterType& xFilter, bool xIsPipe, uint8_t xPipeOrRequest)
{
    switch (xFilter.kind) {
    case TransferFilterType::Kind::Any:
        return true;
    case TransferFilterType::Kind::VendorRequest:
        return !xIsPipe && (!xFilter.request || *xFilter.request == xPipeOrRequest);
    case TransferFilterType::Kind::Pipe:
        return xIsPipe && xFilter.pipe == xPipeOrRequest;
    }
    return false;
}

} // namespace

void InstrumentCore::Queue(uint8_t xPipe, ByteVector xBytes, bool xEndsTransfer)
{
    std::lock_guard lock(mMutex);
    // Bytes queued while unplugged are dropped; as Detach empties the queues too, the next
    // plugging starts with none.
    if (!mAttached || xPipe >= kPipeSlots)
        return;
    mQueues[xPipe].push_back(SegmentType {std::move(xBytes), 0, xEndsTransfer});
    PumpLocked(xPipe);
    ChangedLocked();
    // The firmware queues under its own lock: an unplugging that a fault asks for here is left to
    // the thread of the failed transfer, which the change has woken.
}

void InstrumentCore::Flush(uint8_t xPipe)
{
    std::lock_guard lock(mMutex);
    if (xPipe < kPipeSlots)
        mQueues[xPipe].clear();
    ChangedLocked();
}

std::optional<FiredFaultType> InstrumentCore::CountVendorRequest(uint8_t xRequest)
{
    std::lock_guard lock(mMutex);
    return CountLocked(false, xRequest);
}

std::optional<FiredFaultType> InstrumentCore::CountOutTransfer()
{
    std::lock_guard lock(mMutex);
    return CountLocked(true, 2);
}

// Each matching fault counts down on its own, even when another one fires for the same transfer.
// Armed with a count of 3, a fault goes to 2 and then 1 over two matching transfers and fires at
// the third.
std::optional<FiredFaultType> InstrumentCore::CountLocked(bool xIsPipe, uint8_t xPipeOrRequest)
{
    ++mCounted[{xIsPipe, xPipeOrRequest}];
    std::optional<FiredFaultType> fired;
    for (auto it = mFaults.begin(); it != mFaults.end();) {
        if (!Matches(it->filter, xIsPipe, xPipeOrRequest)) {
            ++it;
            continue;
        }
        if (it->remaining > 1) {
            --it->remaining;
            ++it;
            continue;
        }
        // Due now. Two faults due at the same transfer fire one after the other.
        if (fired) {
            // Its count stays at 1, so it is due again at the next matching transfer.
            ++it;
            continue;
        }
        fired = FiredFaultType {it->kind, it->bytesBefore};
        it = mFaults.erase(it);
    }
    return fired;
}

void InstrumentCore::Arm(
    uint32_t xCount, FaultKind xKind, TransferFilterType xFilter, std::size_t xBytesBefore)
{
    std::lock_guard lock(mMutex);
    // A count of 0 is taken as 1, the next matching transfer.
    mFaults.push_back(ArmedFaultType {std::max<uint32_t>(xCount, 1), xKind, xFilter, xBytesBefore});
}

void InstrumentCore::ClearFaults()
{
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

void InstrumentCore::SetHalted(uint8_t xPipe, bool xHalted)
{
    std::unique_lock lock(mMutex);
    if (xPipe >= kPipeSlots)
        return;
    mHalted[xPipe] = xHalted;
    // On a halted pipe the pump ends whatever is waiting with Stall, so setting a halt leaves no
    // transfer hanging.
    PumpLocked(xPipe);
    ChangedLocked();
    RunPendingVanish(lock);
}

bool InstrumentCore::IsHalted(uint8_t xPipe) const
{
    std::lock_guard lock(mMutex);
    return xPipe < kPipeSlots && mHalted[xPipe];
}

uint32_t InstrumentCore::CountTransfers(const TransferFilterType& xFilter) const
{
    std::lock_guard lock(mMutex);
    uint32_t count = 0;
    for (const auto& [transfer, times] : mCounted) {
        if (Matches(xFilter, transfer.first, transfer.second))
            count += times;
    }
    return count;
}

bool InstrumentCore::Claim()
{
    std::lock_guard lock(mMutex);
    if (!mAttached || mHeldByOther || mClaimed)
        return false;
    mClaimed = true;
    return true;
}

void InstrumentCore::Release()
{
    std::lock_guard lock(mMutex);
    mClaimed = false;
}

void InstrumentCore::SetHeldByOtherProcess(bool xHeld)
{
    std::lock_guard lock(mMutex);
    mHeldByOther = xHeld;
}

uint8_t InstrumentCore::GetConfiguration() const
{
    std::lock_guard lock(mMutex);
    return mConfiguration;
}

void InstrumentCore::SetConfiguration(uint8_t xValue)
{
    std::lock_guard lock(mMutex);
    mConfiguration = xValue;
}

void InstrumentCore::Attach(uint8_t xAddress, std::function<void()> xOnGone)
{
    std::lock_guard lock(mMutex);
    mAttached = true;
    mAddress = xAddress;
    mOnGone = std::move(xOnGone);
    // A request to vanish left over from an earlier plugging must not unplug the instrument anew.
    mVanishPending = false;
    mConfiguration = kConfigurationValue;
    ChangedLocked();
}

// The hold by another process, the armed faults and the transfer counts survive an unplugging.
void InstrumentCore::Detach()
{
    std::lock_guard lock(mMutex);
    mAttached = false;
    mAddress = 0;
    mClaimed = false;
    mConfiguration = 0;
    mHalted = {};
    for (auto& queue : mQueues)
        queue.clear();
    // With mAttached already false, the pump ends the waiting transfers instead of feeding them,
    // so this has to come after the flag is cleared.
    PumpAllLocked();
    ChangedLocked();
}

bool InstrumentCore::IsAttached() const
{
    std::lock_guard lock(mMutex);
    return mAttached;
}

uint8_t InstrumentCore::GetAddress() const
{
    std::lock_guard lock(mMutex);
    return mAddress;
}

void InstrumentCore::Vanish()
{
    std::function<void()> onGone;
    {
        std::lock_guard lock(mMutex);
        if (!mAttached)
            return;
        // Copied here and called once the lock is released: Detach, which the callback may lead
        // to, takes mMutex itself and would deadlock.
        onGone = mOnGone;
    }
    if (onGone)
        onGone();
    else
        Detach();
}

uint64_t InstrumentCore::GetChangeCount() const
{
    std::lock_guard lock(mMutex);
    return mChangeCount;
}

bool InstrumentCore::WaitForChange(uint64_t xSeen, std::optional<Clock::time_point> xDeadline) const
{
    std::unique_lock lock(mMutex);
    // Tested before the first wait, so a change between the caller's reading of the counter and
    // this call returns at once instead of being missed.
    auto changed = [&] { return mChangeCount != xSeen; };
    if (!xDeadline) {
        mChanged.wait(lock, changed);
        return true;
    }
    return mChanged.wait_until(lock, *xDeadline, changed);
}

void InstrumentCore::Wake()
{
    std::lock_guard lock(mMutex);
    ChangedLocked();
}

void InstrumentCore::Start(InTransfer* xTransfer)
{
    std::unique_lock lock(mMutex);
    const uint8_t pipe = xTransfer->mPipe;
    ActiveType active {xTransfer, std::nullopt};
    if (pipe != 1 && pipe != 3) {
        EndLocked(xTransfer, TransferStatus::Stall);
        return;
    }
    if (!mAttached) {
        EndLocked(xTransfer, TransferStatus::NoDevice);
        return;
    }
    // The fault is drawn when the transfer starts, not when its bytes arrive, and stays with it
    // while it waits. Transfers refused above are not counted.
    active.fault = CountLocked(true, pipe);
    mActive[pipe].push_back(active);
    PumpLocked(pipe);
    ChangedLocked();
    RunPendingVanish(lock);
}

// mActive holds raw pointers, so a transfer must be forgotten before its memory goes.
void InstrumentCore::Forget(InTransfer* xTransfer)
{
    std::lock_guard lock(mMutex);
    for (auto& list : mActive)
        std::erase_if(list, [&](const ActiveType& xActive) { return xActive.transfer == xTransfer; });
}

bool InstrumentCore::Poll(InTransfer* xTransfer)
{
    std::unique_lock lock(mMutex);
    PumpLocked(xTransfer->mPipe);
    // Read before RunPendingVanish, which may release the lock for a while.
    const bool done = xTransfer->mDone;
    RunPendingVanish(lock);
    return done;
}

bool InstrumentCore::WaitForProgress(
    InTransfer* xTransfer, std::size_t xSeen, std::optional<Clock::time_point> xDeadline)
{
    std::unique_lock lock(mMutex);
    for (;;) {
        PumpLocked(xTransfer->mPipe);
        // Queue can leave an unplugging pending, and this thread carries it out. The lock was
        // released meanwhile, so the loop looks at everything afresh.
        if (mVanishPending) {
            RunPendingVanish(lock);
            continue;
        }
        if (xTransfer->mDone || xTransfer->mData.size() > xSeen)
            return true;
        if (!xDeadline)
            mChanged.wait(lock);
        else if (mChanged.wait_until(lock, *xDeadline) == std::cv_status::timeout) {
            // Bytes may have come in just as the deadline passed, so one last look decides the
            // result.
            PumpLocked(xTransfer->mPipe);
            return xTransfer->mDone || xTransfer->mData.size() > xSeen;
        }
    }
}

void InstrumentCore::Cancel(InTransfer* xTransfer)
{
    std::lock_guard lock(mMutex);
    // A transfer that has ended keeps its status. One cancelled here keeps the bytes it has
    // received so far.
    if (xTransfer->mDone)
        return;
    EndLocked(xTransfer, TransferStatus::Cancelled);
    ChangedLocked();
}

bool InstrumentCore::IsDone(const InTransfer* xTransfer) const
{
    std::lock_guard lock(mMutex);
    return xTransfer->mDone;
}

TransferStatus InstrumentCore::GetStatus(const InTransfer* xTransfer) const
{
    std::lock_guard lock(mMutex);
    return xTransfer->mStatus;
}

ByteVector InstrumentCore::GetData(const InTransfer* xTransfer) const
{
    std::lock_guard lock(mMutex);
    return xTransfer->mData;
}

std::size_t InstrumentCore::GetLength(const InTransfer* xTransfer) const
{
    std::lock_guard lock(mMutex);
    return xTransfer->mData.size();
}

// Erasing from mActive invalidates references into it, so PumpLocked copies what it needs from the
// head first and restarts its loop after each call. A transfer that is in no list yet, as when
// Start refuses it, is fine.
void InstrumentCore::EndLocked(InTransfer* xTransfer, TransferStatus xStatus)
{
    xTransfer->mDone = true;
    xTransfer->mStatus = xStatus;
    for (auto& list : mActive)
        std::erase_if(list, [&](const ActiveType& xActive) { return xActive.transfer == xTransfer; });
}

// Drops up to and including the next segment that ends a transfer, or the whole queue when there
// is none, so that the following transfer begins with fresh data.
void InstrumentCore::DropToEndOfTransferLocked(uint8_t xPipe)
{
    auto& queue = mQueues[xPipe];
    while (!queue.empty()) {
        const bool ends = queue.front().endsTransfer;
        queue.pop_front();
        if (ends)
            break;
    }
}

void InstrumentCore::PumpAllLocked()
{
    for (uint8_t pipe = 1; pipe < kPipeSlots; ++pipe)
        PumpLocked(pipe);
}

// Moves queued bytes into the oldest transfer of the pipe until it ends or the queue runs dry,
// then goes on with the next transfer.
void InstrumentCore::PumpLocked(uint8_t xPipe)
{
    if (xPipe >= kPipeSlots)
        return;
    auto& active = mActive[xPipe];
    auto& queue = mQueues[xPipe];
    bool changed = false;
    while (!active.empty()) {
        ActiveType& head = active.front();
        InTransfer* transfer = head.transfer;
        if (!mAttached) {
            EndLocked(transfer, TransferStatus::NoDevice);
            changed = true;
            continue;
        }
        if (mHalted[xPipe]) {
            EndLocked(transfer, TransferStatus::Stall);
            changed = true;
            continue;
        }
        // A fault lowers the limit to its bytesBefore. With 0 no byte is moved and the fault fires
        // below even while the queue is empty.
        const std::size_t cap
            = head.fault ? std::min(head.fault->bytesBefore, transfer->mRequested) : transfer->mRequested;
        bool shortEnd = false;
        bool overrun = false;
        while (transfer->mData.size() < cap && !queue.empty()) {
            SegmentType& segment = queue.front();
            const std::size_t room = cap - transfer->mData.size();
            const std::size_t left = segment.bytes.size() - segment.offset;
            // With 512-byte packets and 1024 bytes queued, a request for 1000 leaves 1000 % 512 =
            // 488, so it takes 1000 bytes and ends with Overrun. A request for 512 leaves no
            // remainder, completes, and the other 512 bytes wait for the next transfer.
            if (!head.fault && room < left
                && (transfer->mRequested - transfer->mData.size()) % PacketSizeOf(xPipe) != 0) {
                // The next packet does not fit what is left of the host's buffer.
                overrun = true;
            }
            const std::size_t take = std::min(room, left);
            const auto first = segment.bytes.begin() + static_cast<std::ptrdiff_t>(segment.offset);
            transfer->mData.insert(transfer->mData.end(), first, first + static_cast<std::ptrdiff_t>(take));
            segment.offset += take;
            changed = changed || take > 0;
            if (overrun) {
                DropToEndOfTransferLocked(xPipe);
                break;
            }
            // An empty segment that ends a transfer passes through here as the zero-length packet:
            // it adds nothing, yet completes the transfer.
            if (segment.offset == segment.bytes.size()) {
                const bool ends = segment.endsTransfer;
                queue.pop_front();
                if (ends) {
                    shortEnd = true;
                    break;
                }
            }
        }
        if (overrun) {
            EndLocked(transfer, TransferStatus::Overrun);
            changed = true;
            continue;
        }
        // The fault also fires when the data end early: with bytesBefore 100 and a closing segment
        // of 40 bytes, it fires after 40.
        if (head.fault && (transfer->mData.size() >= cap || shortEnd)) {
            const FaultKind kind = head.fault->kind;
            switch (kind) {
            case FaultKind::Stall:
                // The halt outlasts the fault: the loop goes on to end the other transfers waiting
                // on this pipe with Stall too.
                mHalted[xPipe] = true;
                EndLocked(transfer, TransferStatus::Stall);
                break;
            case FaultKind::Timeout:
                // The queue is left alone, so the next transfer goes on at the byte where this one
                // stopped.
                EndLocked(transfer, TransferStatus::Timeout);
                break;
            case FaultKind::ShortRead:
                // After a short end the closing segment is already gone, and dropping again would
                // eat the data of the next transfer.
                if (!shortEnd)
                    DropToEndOfTransferLocked(xPipe);
                EndLocked(transfer, TransferStatus::Completed);
                break;
            case FaultKind::Overrun:
                if (!shortEnd)
                    DropToEndOfTransferLocked(xPipe);
                EndLocked(transfer, TransferStatus::Overrun);
                break;
            case FaultKind::Gone:
                // The instrument is still attached at this point, so the transfer gets its
                // NoDevice here and not from the check at the top of the loop.
                EndLocked(transfer, TransferStatus::NoDevice);
                mVanishPending = true;
                break;
            }
            changed = true;
            continue;
        }
        if (shortEnd || transfer->mData.size() >= transfer->mRequested) {
            EndLocked(transfer, TransferStatus::Completed);
            changed = true;
            continue;
        }
        // The queue ran dry: the oldest transfer keeps its bytes and waits, and those behind it
        // wait their turn.
        break;
    }
    // WaitForProgress pumps on every wake-up, so notifying without a change would let two waiting
    // threads wake each other endlessly.
    if (changed)
        ChangedLocked();
}

void InstrumentCore::ChangedLocked()
{
    ++mChangeCount;
    mChanged.notify_all();
}

void InstrumentCore::RunPendingVanish(std::unique_lock<std::mutex>& xLock)
{
    if (!mVanishPending)
        return;
    // Cleared before the lock is released, so that a second thread does not run the same
    // unplugging.
    mVanishPending = false;
    std::function<void()> onGone = mOnGone;
    xLock.unlock();
    if (onGone)
        onGone();
    else
        Detach();
    // The caller holds the lock again on return, but the state may have changed in between.
    xLock.lock();
}

} // namespace Ostrel::Simulator
