#include "Utilities/Tools/ThreadKeeper.h"

#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/LoadingProcess.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Ostrel::Utilities::Tools {

namespace {

using ThreadList = std::vector<Thread>;

struct KeptType {
    std::mutex mutex;
    // Without storage once empty: an unload leaves nothing of it on the heap.
    ThreadList threads;
};

KeptType& Kept()
{
    static Immortal<KeptType> smKept;
    return smKept.Get();
}

// The number kept, written under the lock, so that a call that finds none does not take it.
constinit std::atomic<std::size_t> smCount {0};

// Set when the statics made at first use go. Those go at the end of the process before the unload hook
// runs, and at an unload after it.
constinit std::atomic<bool> smStaticsGone {false};

struct StaticsMarkType {
    StaticsMarkType() = default;
    StaticsMarkType(const StaticsMarkType&) = delete;
    StaticsMarkType& operator=(const StaticsMarkType&) = delete;
    // At the end of the process, the threads that have ended are joined here too: among the exit
    // handlers, before those registered earlier (a sanitizer's final check, the loader's own end,
    // which runs the unload hook). Not in a forked child: the threads kept are its parent's, and the
    // fork may have copied the keeper's lock as another of the parent's threads held it.
    ~StaticsMarkType()
    {
        smStaticsGone = true;
        if (!LoadingProcess::IsOther())
            ThreadKeeper::Reap();
    }
};

// Made with the first thread kept, which is always before the keeper may have to wait for one.
void MarkStatics() noexcept
{
    static const StaticsMarkType smMark;
}

// Joins what has ended, keeping the order of the rest; under the keeper's lock.
void ReapLocked(ThreadList& xThreads) noexcept
{
    std::size_t left = 0;
    for (std::size_t index = 0; index < xThreads.size(); ++index) {
        if (xThreads[index].TryJoin())
            continue;
        // The place moved to holds a thread joined or moved away, never a joinable one.
        if (left != index)
            xThreads[left] = std::move(xThreads[index]);
        ++left;
    }
    if (left == 0)
        ThreadList().swap(xThreads);
    else
        xThreads.resize(left);
    smCount = xThreads.size();
}

} // namespace

void ThreadKeeper::Keep(Thread&& xThread) noexcept
{
    if (!xThread.Joinable())
        return;
    MarkStatics();
    KeptType& kept = Kept();
    try {
        const std::lock_guard lock(kept.mutex);
        try {
            kept.threads.push_back(std::move(xThread));
        } catch (...) {
            xThread.Detach();
        }
        ReapLocked(kept.threads);
    } catch (...) {
        // Only a broken system fails to lock.
        xThread.Detach();
    }
}

void ThreadKeeper::Reap() noexcept
{
    if (smCount == 0)
        return;
    KeptType& kept = Kept();
    try {
        const std::lock_guard lock(kept.mutex);
        ReapLocked(kept.threads);
    } catch (...) {
        // Tried again at the next call.
    }
}

void ThreadKeeper::JoinAll() noexcept
{
    KeptType& kept = Kept();
    // A thread that ends may let go another before it does; the calling thread's own stays kept.
    for (bool joined = true; joined;) {
        ThreadList taken;
        try {
            const std::lock_guard lock(kept.mutex);
            taken.swap(kept.threads);
            smCount = 0;
        } catch (...) {
            return;
        }
        joined = false;
        for (Thread& thread : taken) {
            if (thread.IsCallingThread()) {
                Keep(std::move(thread));
                continue;
            }
            thread.JoinOrKeep();
            joined = true;
        }
    }
}

void ThreadKeeper::AtUnload() noexcept
{
    if (smStaticsGone || LibraryThread::IsCurrent())
        Reap();
    else
        JoinAll();
}

std::size_t ThreadKeeper::Count() noexcept
{
    return smCount;
}

} // namespace Ostrel::Utilities::Tools
