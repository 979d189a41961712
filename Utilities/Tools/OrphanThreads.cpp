#include "Utilities/Tools/OrphanThreads.h"

#include "Utilities/Tools/Immortal.h"

#include <mutex>
#include <vector>

namespace Ostrel::Utilities::Tools {

namespace {

using ThreadList = std::vector<std::shared_ptr<std::thread>>;

struct OrphansType {
    std::mutex mutex;
    // Empty, and so holding no memory, once the threads have been joined.
    ThreadList threads;
};

OrphansType& Orphans()
{
    static Immortal<OrphansType> smOrphans;
    return smOrphans.Get();
}

} // namespace

void OrphanThreads::Adopt(const std::shared_ptr<std::thread>& xThread) noexcept
{
    if (!xThread || !xThread->joinable())
        return;
    OrphansType& orphans = Orphans();
    try {
        const std::lock_guard lock(orphans.mutex);
        orphans.threads.push_back(xThread);
    } catch (...) {
        try {
            xThread->detach();
        } catch (...) {
        }
    }
}

void OrphanThreads::JoinAll() noexcept
{
    OrphansType& orphans = Orphans();
    ThreadList taken;
    try {
        const std::lock_guard lock(orphans.mutex);
        taken.swap(orphans.threads);
    } catch (...) {
        return;
    }
    for (const std::shared_ptr<std::thread>& thread : taken) {
        if (thread->get_id() == std::this_thread::get_id())
            Adopt(thread);
        else
            JoinOrLetGo(*thread);
    }
}

void JoinOrLetGo(std::thread& xThread) noexcept
{
    try {
        if (!xThread.joinable())
            return;
        if (xThread.get_id() == std::this_thread::get_id())
            xThread.detach();
        else
            xThread.join();
    } catch (...) {
        try {
            if (xThread.joinable())
                xThread.detach();
        } catch (...) {
        }
    }
}

} // namespace Ostrel::Utilities::Tools
