/*
 * Hands each thread a string of its own, taken from the library thread's mark if there is one and
 * otherwise from a locked table keyed by thread id. The same library-thread test guards lookup and
 * forgetting, so a library thread never reaches the table's entries through either.
 */
#include "Utilities/Tools/ThreadText.h"

#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/LibraryThread.h"

#include <map>
#include <mutex>
#include <thread>

namespace Ostrel::Utilities::Tools {

namespace {

struct TableType {
    std::mutex mutex;
    // The host threads' texts. Nodes of a map stay where they are while others come and go.
    std::map<std::thread::id, std::string> texts;
};

TableType& Table()
{
    static Immortal<TableType> smTable;
    return smTable.Get();
}

} // namespace

std::string& ThreadText::OfCallingThread()
{
    if (std::string* own = LibraryThread::TextOfCurrent())
        return *own;
    TableType& table = Table();
    const std::lock_guard lock(table.mutex);
    // Indexing inserts an empty string for an id not yet listed. The reference is used after the
    // lock is released.
    return table.texts[std::this_thread::get_id()];
}

void ThreadText::ForgetCallingThread() noexcept
{
    if (LibraryThread::IsCurrent())
        return;
    TableType& table = Table();
    const std::lock_guard lock(table.mutex);
    table.texts.erase(std::this_thread::get_id());
}

void ThreadText::ForgetAll() noexcept
{
    TableType& table = Table();
    // Declared outside the locked block, so the strings are freed after the lock is released.
    std::map<std::thread::id, std::string> gone;
    {
        const std::lock_guard lock(table.mutex);
        gone.swap(table.texts);
    }
}

} // namespace Ostrel::Utilities::Tools
