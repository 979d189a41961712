/*
 * Checks who gets a ReadWriteMutex, and in which order, when readers and writers compete. The main
 * thread holds the lock, starts threads that block on it, and uses ReadWriteMutexProbe to see that
 * the writers are queued before it goes on. Threads that get through add an entry to a Journal
 * while still holding the lock, so the entries show the order of entry.
 */
#include "Utilities/Tools/ReadWriteMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::Utilities::Tools {

// Lets the tests wait until a writer is really queued instead of guessing with a pause.
class ReadWriteMutexProbe {
public:
    // Takes the inner mutex for the read, because other threads change the count meanwhile. That
    // mutex guards only the bookkeeping, so the probe also works while the ReadWriteMutex itself
    // is held.
    static uint32_t WaitingWriters(ReadWriteMutex& xMutex)
    {
        std::lock_guard<std::mutex> lock(xMutex.mMutex);
        return xMutex.mWaitingWriters;
    }
    static uint32_t Readers(ReadWriteMutex& xMutex)
    {
        std::lock_guard<std::mutex> lock(xMutex.mMutex);
        return xMutex.mReaderCount;
    }
};

namespace {

// How long a blocked thread is given to show that it wrongly got through.
constexpr auto kBlockedGrace = std::chrono::milliseconds(100);

// Records the order in which threads got the lock, and lets the test wait for an entry.
class Journal {
public:
    void Add(const std::string& xEntry)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back(xEntry);
        mChanged.notify_all();
    }
    // Returns false on timeout. The tests use it both ways: with the long default to await
    // entries, and with kBlockedGrace to show that none comes. The predicate is checked before
    // waiting, so entries added earlier count too.
    bool WaitForSize(std::size_t xSize, std::chrono::milliseconds xTimeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, xTimeout, [&] { return mEntries.size() >= xSize; });
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mEntries;
};

void WaitUntil(const std::function<bool()>& xCondition)
{
    while (!xCondition())
        std::this_thread::yield();
}

TEST(ReadWriteMutex, ReadersHoldTheLockTogether)
{
    ReadWriteMutex mutex;
    ReadLock first(mutex);
    std::thread second([&] { ReadLock lock(mutex); });
    // The join returns only if the second reader got in beside the first; a lock that kept readers
    // apart would hang here. Afterwards just the first reader is counted.
    second.join();
    EXPECT_EQ(ReadWriteMutexProbe::Readers(mutex), 1u);
}

TEST(ReadWriteMutex, AWaitingWriterHoldsBackNewReadersAndGoesFirst)
{
    ReadWriteMutex mutex;
    Journal journal;
    mutex.LockShared();
    std::thread writer([&] {
        WriteLock lock(mutex);
        journal.Add("writer");
    });
    // The reader must start after the writer has queued; otherwise it could rightly join the
    // shared hold and be recorded first.
    WaitUntil([&] { return ReadWriteMutexProbe::WaitingWriters(mutex) == 1; });
    std::thread reader([&] {
        ReadLock lock(mutex);
        journal.Add("reader");
    });
    EXPECT_FALSE(journal.WaitForSize(1, kBlockedGrace)) << "a reader got past a waiting writer";
    mutex.UnlockShared();
    ASSERT_TRUE(journal.WaitForSize(2));
    writer.join();
    reader.join();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string> {"writer", "reader"}));
}

TEST(ReadWriteMutex, QueuedWritersAllRunBeforeWaitingReaders)
{
    ReadWriteMutex mutex;
    Journal journal;
    mutex.Lock();
    std::vector<std::thread> threads;
    threads.reserve(5);
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            WriteLock lock(mutex);
            journal.Add("writer");
        });
    // Both writers must be queued before any reader starts, or a reader could be waiting with only
    // one writer ahead of it.
    WaitUntil([&] { return ReadWriteMutexProbe::WaitingWriters(mutex) == 2; });
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            ReadLock lock(mutex);
            journal.Add("reader");
        });
    EXPECT_FALSE(journal.WaitForSize(1, kBlockedGrace));
    mutex.Unlock();
    ASSERT_TRUE(journal.WaitForSize(5));
    for (std::thread& thread : threads)
        thread.join();
    // Entries of the same kind are alike, so the order among the writers or among the readers does
    // not matter.
    EXPECT_EQ(
        journal.Entries(), (std::vector<std::string> {"writer", "writer", "reader", "reader", "reader"}));
}

TEST(ReadWriteMutex, AWriterWaitsForEveryReader)
{
    ReadWriteMutex mutex;
    Journal journal;
    mutex.LockShared();
    mutex.LockShared();
    std::thread writer([&] {
        WriteLock lock(mutex);
        journal.Add("writer");
    });
    WaitUntil([&] { return ReadWriteMutexProbe::WaitingWriters(mutex) == 1; });
    // The two shared holds of this one thread count separately: the reader count goes from 2 to 1,
    // which must still keep the writer out.
    mutex.UnlockShared();
    EXPECT_FALSE(journal.WaitForSize(1, kBlockedGrace)) << "the writer ran beside a reader";
    mutex.UnlockShared();
    EXPECT_TRUE(journal.WaitForSize(1));
    writer.join();
}

TEST(ReadWriteMutex, TryLockTakesOnlyALockThatNobodyHoldsOrWaitsFor)
{
    ReadWriteMutex mutex;
    ASSERT_TRUE(mutex.TryLock());
    // A second attempt fails at once even on the thread that holds the lock; it neither nests nor
    // blocks.
    EXPECT_FALSE(mutex.TryLock());
    mutex.Unlock();

    mutex.LockShared();
    EXPECT_FALSE(mutex.TryLock());
    mutex.UnlockShared();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

} // namespace
} // namespace Ostrel::Utilities::Tools
