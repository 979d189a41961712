#include "Utilities/Tools/ReadWriteMutex.h"

namespace Ostrel::Utilities::Tools {

void ReadWriteMutex::LockShared()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // A writer that merely waits holds newcomers back too: that is the writer preference.
    mWriterDone.wait(lock, [this] { return mWaitingWriters == 0 && !mWriterActive; });
    ++mReaderCount;
}

void ReadWriteMutex::UnlockShared()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (--mReaderCount == 0)
        mNoReaders.notify_all();
}

void ReadWriteMutex::Lock()
{
    std::unique_lock<std::mutex> lock(mMutex);
    ++mWaitingWriters;
    // Readers first: while this writer waits no reader can enter, so the count stays 0 afterwards.
    mNoReaders.wait(lock, [this] { return mReaderCount == 0; });
    mWriterDone.wait(lock, [this] { return !mWriterActive; });
    --mWaitingWriters;
    mWriterActive = true;
}

bool ReadWriteMutex::TryLock()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mReaderCount != 0 || mWriterActive || mWaitingWriters != 0)
        return false;
    mWriterActive = true;
    return true;
}

void ReadWriteMutex::Unlock()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWriterActive = false;
    mWriterDone.notify_all();
}

} // namespace Ostrel::Utilities::Tools
