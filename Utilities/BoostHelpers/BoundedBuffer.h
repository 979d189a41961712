// A first-in first-out queue of fixed capacity: producers block while it is full, the consumer blocks
// while it is empty, and ClearAndPush replaces the whole contents by one item without ever blocking
// (the way to hand the consumer its stop item). Close releases producers for good when the consumer is
// stopping; a producer may also give up waiting on a condition of its own. Any thread may use it; it
// must not be destroyed while a thread waits inside it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Ostrel::Utilities::BoostHelpers {

template <typename T> class BoundedBuffer {
public:
    /// An empty buffer for xCapacity items (at least 1); the slots are allocated here, once.
    explicit BoundedBuffer(uint32_t xCapacity)
        : mSlots(xCapacity)
    {
    }
    BoundedBuffer(const BoundedBuffer&) = delete;
    BoundedBuffer& operator=(const BoundedBuffer&) = delete;

    /// Appends a copy of xItem, waiting while the buffer is full. Returns false, adding nothing, once the
    /// buffer is closed, also when it was closed while this call waited. A throwing copy leaves the
    /// buffer as it was.
    bool PushBack(const T& xItem)
    {
        return PushBack(xItem, [] { return false; });
    }

    /// As PushBack, but a wait for room also ends once xGiveUp() holds: then nothing is added and the
    /// result is false. A waiting call tests xGiveUp at each WakeProducers; room, when there is some,
    /// is taken whatever xGiveUp says.
    template <typename GiveUp> bool PushBack(const T& xItem, GiveUp&& xGiveUp)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mNotFull.wait(lock, [&] { return mClosed || mCount < Capacity() || xGiveUp(); });
        if (mClosed || mCount == Capacity())
            return false;
        mSlots[mEnd] = xItem;
        mEnd = (mEnd + 1) % Capacity();
        ++mCount;
        mNotEmpty.notify_one();
        return true;
    }

    /// Removes and returns the oldest item, waiting while the buffer is empty. A throwing copy leaves the
    /// buffer as it was.
    T PopFront()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mNotEmpty.wait(lock, [this] { return mCount != 0; });
        T item = mSlots[mBegin];
        mBegin = (mBegin + 1) % Capacity();
        --mCount;
        mNotFull.notify_one();
        return item;
    }

    /// Drops every item held and leaves only a copy of xItem, which the next PopFront returns. Never
    /// waits; a producer blocked on a full buffer stays blocked until a PopFront frees a slot.
    void ClearAndPush(const T& xItem)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSlots[mBegin] = xItem;
        mEnd = (mBegin + 1) % Capacity();
        mCount = 1;
        mNotEmpty.notify_one();
    }

    /// Wakes every producer waiting for room, so that it tests its give-up condition again; for a caller
    /// that has just made that condition true.
    void WakeProducers()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNotFull.notify_all();
    }

    /// Accepts no further items and releases every producer waiting for room; their PushBack returns
    /// false. The consumer's side is untouched: PopFront and ClearAndPush work as before. For the owner,
    /// once the consumer is stopping and before it drops the buffer.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
        mNotFull.notify_all();
    }

private:
    uint32_t Capacity() const { return static_cast<uint32_t>(mSlots.size()); }

    uint32_t mBegin = 0;
    uint32_t mEnd = 0;
    uint32_t mCount = 0;
    std::vector<T> mSlots;
    std::condition_variable mNotFull;
    std::condition_variable mNotEmpty;
    std::mutex mMutex;
    bool mClosed = false;
};

} // namespace Ostrel::Utilities::BoostHelpers
