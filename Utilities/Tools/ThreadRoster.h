// The threads that are inside a section now, such as a callback run while a lock is held shared, so
// that a call made from inside it can tell that it must not wait for that lock. Any thread may use
// it. Kept in the object rather than in thread-local storage, which a library that hosts load and
// unload as a plug-in would leave behind in their threads.
#pragma once

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace Ostrel::Utilities::Tools {

class ThreadRoster {
public:
    ThreadRoster() = default;
    ThreadRoster(const ThreadRoster&) = delete;
    ThreadRoster& operator=(const ThreadRoster&) = delete;

    /// Lists the constructing thread for the scope's life. Scopes of one thread may nest.
    class Scope {
    public:
        explicit Scope(ThreadRoster& xRoster)
            : mRoster(xRoster)
        {
            const std::lock_guard lock(mRoster.mMutex);
            mRoster.mThreads.push_back(std::this_thread::get_id());
        }
        ~Scope()
        {
            const std::lock_guard lock(mRoster.mMutex);
            auto& threads = mRoster.mThreads;
            const auto found = std::find(threads.begin(), threads.end(), std::this_thread::get_id());
            if (found != threads.end())
                threads.erase(found);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ThreadRoster& mRoster;
    };

    /// Whether the calling thread is inside a scope of this roster.
    bool HasCallingThread() const
    {
        const std::lock_guard lock(mMutex);
        return std::find(mThreads.begin(), mThreads.end(), std::this_thread::get_id()) != mThreads.end();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::thread::id> mThreads;
};

} // namespace Ostrel::Utilities::Tools
