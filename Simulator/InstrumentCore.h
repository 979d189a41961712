// The USB state of one simulated instrument that transfers share: the queues of pipes 1 and 3,
// the transfers waiting on them, halts, the claim, the plug state and the armed faults. Held by
// shared pointer so that a transfer outlives its instrument.
//
// Threads: every operation may be called from any thread; one mutex guards all of it. The
// firmware's lock, when held, is always taken before this one.
#pragma once

#include "Simulator/InTransfer.h"
#include "Simulator/SimulatorTypes.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Ostrel::Simulator {

/// A fault that has fired for one transfer.
struct FiredFaultType {
    FaultKind kind = FaultKind::Stall;
    std::size_t bytesBefore = 0;
};

class InstrumentCore {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kPipeSlots = 4;

    /// Queues bytes on pipe 1 or 3. With xEndsTransfer the data end with a short packet (or, when
    /// they are empty, are a zero-length packet).
    void Queue(uint8_t xPipe, ByteVector xBytes, bool xEndsTransfer);
    /// Drops what is queued on the pipe.
    void Flush(uint8_t xPipe);

    /// Counts a vendor request against the armed faults; the fault that fires for it, if any.
    std::optional<FiredFaultType> CountVendorRequest(uint8_t xRequest);
    /// Counts a transfer on pipe 2 the same way.
    std::optional<FiredFaultType> CountOutTransfer();

    void Arm(uint32_t xCount, FaultKind xKind, TransferFilterType xFilter, std::size_t xBytesBefore);
    void ClearFaults();
    /// The transfers counted so far that match xFilter.
    uint32_t CountTransfers(const TransferFilterType& xFilter) const;

    void SetHalted(uint8_t xPipe, bool xHalted);
    bool IsHalted(uint8_t xPipe) const;

    bool Claim();
    void Release();
    void SetHeldByOtherProcess(bool xHeld);

    uint8_t GetConfiguration() const;
    void SetConfiguration(uint8_t xValue);

    void Attach(uint8_t xAddress, std::function<void()> xOnGone);
    /// Ends every pending transfer with NoDevice and forgets queues, halts, claim and
    /// configuration, as a device that lost power.
    void Detach();
    bool IsAttached() const;
    uint8_t GetAddress() const;
    /// Unplugs as a fired Gone fault does: through the bus when attached to one.
    void Vanish();

    uint64_t GetChangeCount() const;
    bool WaitForChange(uint64_t xSeen, std::optional<Clock::time_point> xDeadline) const;
    void Wake();

    // For InTransfer.
    void Start(InTransfer* xTransfer);
    void Forget(InTransfer* xTransfer);
    bool Poll(InTransfer* xTransfer);
    bool WaitForProgress(
        InTransfer* xTransfer, std::size_t xSeen, std::optional<Clock::time_point> xDeadline);
    void Cancel(InTransfer* xTransfer);
    bool IsDone(const InTransfer* xTransfer) const;
    TransferStatus GetStatus(const InTransfer* xTransfer) const;
    ByteVector GetData(const InTransfer* xTransfer) const;
    std::size_t GetLength(const InTransfer* xTransfer) const;

private:
    struct SegmentType {
        ByteVector bytes;
        std::size_t offset = 0;
        bool endsTransfer = false;
    };
    struct ArmedFaultType {
        uint32_t remaining = 0;
        FaultKind kind = FaultKind::Stall;
        TransferFilterType filter;
        std::size_t bytesBefore = 0;
    };
    struct ActiveType {
        InTransfer* transfer = nullptr;
        std::optional<FiredFaultType> fault;
    };

    std::optional<FiredFaultType> CountLocked(bool xIsPipe, uint8_t xPipeOrRequest);
    void PumpLocked(uint8_t xPipe);
    void PumpAllLocked();
    void EndLocked(InTransfer* xTransfer, TransferStatus xStatus);
    void DropToEndOfTransferLocked(uint8_t xPipe);
    void ChangedLocked();
    /// Runs the unplugging that a fired Gone fault asked for, outside the lock.
    void RunPendingVanish(std::unique_lock<std::mutex>& xLock);

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    uint64_t mChangeCount = 0;

    std::array<std::deque<SegmentType>, kPipeSlots> mQueues;
    std::array<std::deque<ActiveType>, kPipeSlots> mActive;
    std::array<bool, kPipeSlots> mHalted {};
    std::vector<ArmedFaultType> mFaults;
    /// The transfers counted so far, by whether on a pipe and by pipe or request: a long run's
    /// count takes no more room than a short one's.
    std::map<std::pair<bool, uint8_t>, uint32_t> mCounted;

    bool mAttached = false;
    uint8_t mAddress = 0;
    std::function<void()> mOnGone;
    bool mVanishPending = false;
    bool mClaimed = false;
    bool mHeldByOther = false;
    uint8_t mConfiguration = 0;
};

} // namespace Ostrel::Simulator
