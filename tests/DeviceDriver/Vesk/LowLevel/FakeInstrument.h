// A scripted stand-in for the USB transport, for tests of the protocol and of what lies above it: it
// records every control request, answers input requests from a table, serves flash reads from an image
// and measurements from prepared bytes, and queues events on pipe 3. Transfer failures behave as the
// transport's do: a short read throws 0x1005 and keeps the buffer's size; an aborted or failed pipe-3 read
// throws; an abort once the instrument is gone throws 0x100a. Any thread may use it.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/USBDevice.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing {

struct ControlRequestRecord {
    uint8_t request;
    bool toHost;
    ByteVector data;
};

struct PipeReadRecord {
    uint8_t pipe;
    size_t length;
    USBTimeoutType timeouts;
};

class FakeInstrument : public USBDevice {
public:
    // --- what the test prepares ---

    /// The reply to input request xRequest.
    void SetReply(uint8_t xRequest, ByteVector xReply)
    {
        std::lock_guard lock(mMutex);
        mReplies[xRequest] = std::move(xReply);
    }
    void SetFlash(ByteVector xImage)
    {
        std::lock_guard lock(mMutex);
        mFlash = std::move(xImage);
    }
    /// The bytes that the next measure request sends on pipe 1.
    void SetMeasureData(ByteVector xData)
    {
        std::lock_guard lock(mMutex);
        mMeasureData = std::move(xData);
    }
    /// Bytes of an answer that was asked for before the opening and that the instrument sends ahead
    /// of the next answer, as one still producing it when the opening drained the pipe.
    void SetLateAnswer(ByteVector xBytes)
    {
        std::lock_guard lock(mMutex);
        mLateAnswer = std::move(xBytes);
    }
    /// Makes the next pipe-1 read give back a buffer of xSize bytes without failing, as no sound
    /// transport would.
    void ResizeNextRead(size_t xSize)
    {
        std::lock_guard lock(mMutex);
        mResizeNextRead = xSize;
    }
    /// Whether request 0x8e comes back on pipe 3, as the instrument does.
    void SetEchoSimulatedEvents(bool xEcho)
    {
        std::lock_guard lock(mMutex);
        mEcho = xEcho;
    }
    /// Whether an abort of pipe 3 also drops the events that have arrived but were not read yet.
    void SetAbortDropsEvents(bool xDrop)
    {
        std::lock_guard lock(mMutex);
        mAbortDropsEvents = xDrop;
    }
    /// Whether an abort of pipe 3 ends the reads pending on it, as it should.
    void SetAbortEndsReads(bool xEnds)
    {
        std::lock_guard lock(mMutex);
        mAbortEndsReads = xEnds;
    }
    /// Queues one 8-byte event record on pipe 3.
    void PushEvent(uint32_t xCode, uint32_t xValue)
    {
        std::lock_guard lock(mMutex);
        mEvents.push_back(EventRecord(xCode, xValue));
        mChanged.notify_all();
    }
    /// The instrument goes away: pending and later pipe reads fail, requests fail.
    void Unplug()
    {
        std::lock_guard lock(mMutex);
        mGone = true;
        mChanged.notify_all();
    }

    // --- what the test inspects ---

    std::vector<ControlRequestRecord> Requests() const
    {
        std::lock_guard lock(mMutex);
        return mRequests;
    }
    std::vector<ControlRequestRecord> RequestsOf(uint8_t xRequest) const
    {
        std::vector<ControlRequestRecord> found;
        for (const auto& record : Requests())
            if (record.request == xRequest)
                found.push_back(record);
        return found;
    }
    std::vector<PipeReadRecord> Reads() const
    {
        std::lock_guard lock(mMutex);
        return mReads;
    }
    int AbortCount(uint8_t xPipe) const
    {
        std::lock_guard lock(mMutex);
        return static_cast<int>(std::count(mAborts.begin(), mAborts.end(), xPipe));
    }
    bool IsEventReadPending() const
    {
        std::lock_guard lock(mMutex);
        return mEventReaders > 0;
    }
    /// Blocks until a thread waits on pipe 3 with no event queued.
    void WaitForEventReader() const
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mEventReaders > 0 && mEvents.empty(); });
    }
    bool IsOpen() const
    {
        std::lock_guard lock(mMutex);
        return mOpen;
    }

    // --- the transport ---

    void Open(short int) override
    {
        std::lock_guard lock(mMutex);
        mOpen = true;
    }
    void Close() override
    {
        std::lock_guard lock(mMutex);
        mOpen = false;
    }

    void DeviceIo(short int xRequest, uint32_t, uint32_t, char xDirection, ByteVector& xData) override
    {
        std::lock_guard lock(mMutex);
        const auto request = static_cast<uint8_t>(xRequest);
        if (mGone)
            throw VeskException(0x1004, "Device IO failed (device not responding)", Here());
        if (xDirection != 0) {
            const auto reply = mReplies.find(request);
            if (reply != mReplies.end())
                std::copy_n(
                    reply->second.begin(), std::min(reply->second.size(), xData.size()), xData.begin());
        }
        mRequests.push_back({request, xDirection != 0, xData});
        if (xDirection != 0)
            return;
        if (request == 0x81) {
            const uint32_t address = Field(xData, 0);
            const uint32_t length = Field(xData, 4);
            mPipe1.assign(mLateAnswer.begin(), mLateAnswer.end());
            mLateAnswer.clear();
            for (uint64_t i = address; i < uint64_t {address} + length && i < mFlash.size(); ++i)
                mPipe1.push_back(mFlash[i]);
        } else if (request == 0x80) {
            mPipe1.assign(mLateAnswer.begin(), mLateAnswer.end());
            mLateAnswer.clear();
            mPipe1.insert(mPipe1.end(), mMeasureData.begin(), mMeasureData.end());
        } else if (request == 0x8e) {
            if (mEcho)
                mEvents.push_back(xData);
            mChanged.notify_all();
        }
    }

    void Abort(uint8_t xPipe) override
    {
        std::lock_guard lock(mMutex);
        mAborts.push_back(xPipe);
        // The transport clears the pipe's halt after the abort, which an instrument that is gone
        // cannot answer.
        if (mGone)
            throw VeskException(0x100a, "ClearPipeStallBothEnds", Here());
        if (xPipe == 3) {
            if (mAbortEndsReads)
                ++mAbortGeneration;
            if (mAbortDropsEvents)
                mEvents.clear();
            mChanged.notify_all();
        }
    }

    void Read(uint8_t xPipe, ByteVector& xBuffer, const USBTimeoutType& xTimeouts) override
    {
        std::unique_lock lock(mMutex);
        mReads.push_back({xPipe, xBuffer.size(), xTimeouts});
        if (xPipe == 3) {
            ReadEvent(lock, xBuffer);
            return;
        }
        if (mResizeNextRead) {
            xBuffer.assign(*mResizeNextRead, 0);
            mResizeNextRead.reset();
            return;
        }
        const size_t received = std::min(mPipe1.size(), xBuffer.size());
        std::copy_n(mPipe1.begin(), received, xBuffer.begin());
        mPipe1.erase(mPipe1.begin(), mPipe1.begin() + static_cast<ptrdiff_t>(received));
        if (received != xBuffer.size() || mGone)
            throw VeskException(0x1005, "Device read failed on pipe 1", Here());
    }

    void ReadUnknownSize(uint8_t xPipe, std::list<ByteVector>& xChunks, size_t xChunkSize,
        const USBTimeoutType& xTimeouts) override
    {
        std::lock_guard lock(mMutex);
        mReads.push_back({xPipe, xChunkSize, xTimeouts});
        xChunks.clear();
        for (;;) {
            const size_t size = std::min(mPipe1.size(), xChunkSize);
            xChunks.emplace_back(mPipe1.begin(), mPipe1.begin() + static_cast<ptrdiff_t>(size));
            mPipe1.erase(mPipe1.begin(), mPipe1.begin() + static_cast<ptrdiff_t>(size));
            if (size < xChunkSize)
                return;
        }
    }

    void Write(uint8_t, const ByteVector&, const USBTimeoutType&) override { }

    size_t Drain(uint8_t xPipe) override
    {
        std::lock_guard lock(mMutex);
        if (xPipe != 1)
            return 0;
        const size_t dropped = mPipe1.size();
        mPipe1.clear();
        return dropped;
    }

    static ByteVector EventRecord(uint32_t xCode, uint32_t xValue)
    {
        ByteVector record(8, 0);
        for (int i = 0; i < 4; ++i) {
            record[i] = static_cast<uint8_t>(xCode >> (8 * i));
            record[4 + i] = static_cast<uint8_t>(xValue >> (8 * i));
        }
        return record;
    }

    static uint32_t Field(const ByteVector& xBytes, size_t xOffset)
    {
        return uint32_t {xBytes[xOffset]} | uint32_t {xBytes[xOffset + 1]} << 8
            | uint32_t {xBytes[xOffset + 2]} << 16 | uint32_t {xBytes[xOffset + 3]} << 24;
    }

private:
    void ReadEvent(std::unique_lock<std::mutex>& xLock, ByteVector& xBuffer)
    {
        const uint64_t generation = mAbortGeneration;
        ++mEventReaders;
        mChanged.notify_all();
        mChanged.wait(xLock, [&] { return !mEvents.empty() || mGone || mAbortGeneration != generation; });
        --mEventReaders;
        if (mEvents.empty())
            throw VeskException(0x1005, "Device read failed on pipe 3", Here());
        xBuffer = mEvents.front();
        mEvents.pop_front();
    }

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::map<uint8_t, ByteVector> mReplies;
    ByteVector mFlash;
    ByteVector mMeasureData;
    ByteVector mLateAnswer;
    std::deque<uint8_t> mPipe1;
    std::optional<size_t> mResizeNextRead;
    std::deque<ByteVector> mEvents;
    bool mEcho = true;
    bool mAbortDropsEvents = false;
    bool mAbortEndsReads = true;
    bool mGone = false;
    bool mOpen = false;
    int mEventReaders = 0;
    uint64_t mAbortGeneration = 0;
    std::vector<ControlRequestRecord> mRequests;
    std::vector<PipeReadRecord> mReads;
    std::vector<uint8_t> mAborts;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing
