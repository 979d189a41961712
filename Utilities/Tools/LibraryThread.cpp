#include "Utilities/Tools/LibraryThread.h"

#include "Utilities/Tools/Immortal.h"

#include <map>
#include <mutex>
#include <thread>

namespace Ostrel::Utilities::Tools {

namespace {

struct MarksType {
    std::mutex mutex;
    // Empty, and so holding no memory, once every library thread has ended.
    std::map<std::thread::id, LibraryThread::Mark*> threads;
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
        mMarked = marks.threads.emplace(std::this_thread::get_id(), this).second;
    } catch (...) {
        // Out of memory: the thread's calls then wait as a host thread's do.
    }
}

LibraryThread::Mark::~Mark()
{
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

std::string* LibraryThread::TextOfCurrent() noexcept
{
    MarksType& marks = Marks();
    try {
        const std::lock_guard lock(marks.mutex);
        const auto found = marks.threads.find(std::this_thread::get_id());
        return found == marks.threads.end() ? nullptr : &found->second->mText;
    } catch (...) {
        return nullptr;
    }
}

} // namespace Ostrel::Utilities::Tools
