#include "Utilities/Tools/LibraryThread.h"

#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/ThreadText.h"

#include <mutex>
#include <set>
#include <thread>

namespace Ostrel::Utilities::Tools {

namespace {

struct MarksType {
    std::mutex mutex;
    // Empty, and so holding no memory, once every library thread has ended.
    std::set<std::thread::id> threads;
};

MarksType& Marks()
{
    static Immortal<MarksType> smMarks;
    return smMarks.Get();
}

} // namespace

LibraryThread::Mark::Mark() noexcept
{
    MarksType& marks = Marks();
    try {
        const std::lock_guard lock(marks.mutex);
        marks.threads.insert(std::this_thread::get_id());
        mMarked = true;
    } catch (...) {
        // Out of memory: the thread's calls then wait as a host thread's do.
    }
}

LibraryThread::Mark::~Mark()
{
    ThreadText::ForgetCallingThread();
    if (!mMarked)
        return;
    MarksType& marks = Marks();
    const std::lock_guard lock(marks.mutex);
    marks.threads.erase(std::this_thread::get_id());
}

bool LibraryThread::IsCurrent() noexcept
{
    MarksType& marks = Marks();
    try {
        const std::lock_guard lock(marks.mutex);
        return marks.threads.count(std::this_thread::get_id()) != 0;
    } catch (...) {
        return false;
    }
}

} // namespace Ostrel::Utilities::Tools
