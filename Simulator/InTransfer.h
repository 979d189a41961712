// One device-to-host transfer on pipe 1 or pipe 3 of a simulated instrument, from the moment the
// host starts it until it ends. Made by Instrument::StartIn.
//
// Threads: every operation may be called from any thread, also while another thread waits in
// WaitForProgress. The object stays valid after its instrument has been unplugged or destroyed.
#pragma once

#include "Simulator/SimulatorTypes.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace Ostrel::Simulator {

class InstrumentCore;

class InTransfer {
public:
    using Clock = std::chrono::steady_clock;

    InTransfer(std::shared_ptr<InstrumentCore> xCore, uint8_t xPipe, std::size_t xLength);
    InTransfer(const InTransfer&) = delete;
    InTransfer& operator=(const InTransfer&) = delete;
    ~InTransfer();

    /// The pipe (1 or 3) and the number of bytes the host asked for.
    uint8_t GetPipe() const { return mPipe; }
    std::size_t GetRequestedLength() const { return mRequested; }

    /// Moves what the instrument has ready into the transfer without waiting. True when the
    /// transfer has ended.
    bool Poll();

    /// Waits, using no processor time, until the transfer holds more than xSeenLength bytes or
    /// has ended, or until xDeadline passes (none: no limit). True unless the deadline passed
    /// first. Cancel, unplugging and new data all wake it.
    bool WaitForProgress(std::size_t xSeenLength, std::optional<Clock::time_point> xDeadline);

    /// Ends the transfer with Cancelled unless it has ended already; the bytes received stay.
    void Cancel();

    /// True once the transfer has ended; then GetStatus and GetData are final.
    bool IsDone() const;
    TransferStatus GetStatus() const;
    /// The bytes received so far (at most the requested length).
    ByteVector GetData() const;
    std::size_t GetLength() const;

private:
    friend class InstrumentCore;

    std::shared_ptr<InstrumentCore> mCore;
    const uint8_t mPipe;
    const std::size_t mRequested;
    // Guarded by the core's pipe mutex.
    ByteVector mData;
    bool mDone = false;
    TransferStatus mStatus = TransferStatus::Completed;
    bool mCounted = false;
};

using InTransfer_ptr = std::shared_ptr<InTransfer>;

} // namespace Ostrel::Simulator
