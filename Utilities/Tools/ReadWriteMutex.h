// A reader/writer lock that prefers writers: while a writer holds the lock or waits for it, no new reader
// enters, so under a steady stream of writers readers wait until the stream stops. Guards the callback
// registries: registering takes it exclusively (WriteLock), delivering takes it shared (ReadLock).
//
// Any thread may use it. It is neither re-entrant nor upgradable: a thread that holds it in either mode
// must not ask for it again (a second shared request blocks for ever once a writer waits).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Ostrel::Utilities::Tools {

class ReadWriteMutex {
public:
    ReadWriteMutex() = default;
    ReadWriteMutex(const ReadWriteMutex&) = delete;
    ReadWriteMutex& operator=(const ReadWriteMutex&) = delete;

    /// Blocks while a writer holds the lock or waits for it, then holds it shared.
    void LockShared();
    /// Gives up one shared hold.
    void UnlockShared();
    /// Blocks until no reader and no other writer holds the lock, then holds it exclusively.
    void Lock();
    /// Holds the lock exclusively and returns true if no reader or writer holds it or waits for it;
    /// otherwise returns false at once.
    bool TryLock();
    /// Gives up the exclusive hold and wakes every waiting reader and writer.
    void Unlock();

private:
    friend class ReadWriteMutexProbe; // lets tests see who waits

    std::mutex mMutex;
    uint32_t mReaderCount = 0;
    std::condition_variable mNoReaders;
    uint32_t mWaitingWriters = 0;
    bool mWriterActive = false;
    std::condition_variable mWriterDone;
};

/// Holds a ReadWriteMutex shared for its own lifetime.
class ReadLock {
public:
    explicit ReadLock(ReadWriteMutex& xMutex)
        : mMutex(xMutex)
    {
        mMutex.LockShared();
    }
    ~ReadLock() { mMutex.UnlockShared(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    ReadWriteMutex& mMutex;
};

/// Holds a ReadWriteMutex exclusively for its own lifetime.
class WriteLock {
public:
    explicit WriteLock(ReadWriteMutex& xMutex)
        : mMutex(xMutex)
    {
        mMutex.Lock();
    }
    ~WriteLock() { mMutex.Unlock(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    ReadWriteMutex& mMutex;
};

} // namespace Ostrel::Utilities::Tools
