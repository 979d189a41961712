/*
 * Finds the test logging library by its path relative to the running executable and reads the
 * journal it keeps. LibraryAt gives the path, LoadedHandle turns it into a handle, and Journal
 * asks the library behind that handle for its journal, which ReadJournal copies while holding the
 * journal's mutex.
 */
#include "tests/Utilities/LoggingProbe/LoggingProbe.h"

#include <dlfcn.h>

namespace Ostrel::Utilities::Logging::Probe {

namespace fs = std::filesystem;

fs::path LibraryAt(PlaceType xPlace)
{
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    switch (xPlace) {
    case PlaceType::Frameworks:
        // An executable in /opt/app/bin gives /opt/app/Frameworks/logging.framework/logging; the
        // ".." is folded as text, without asking the file system.
        return (folder / "../Frameworks/logging.framework/logging").lexically_normal();
    case PlaceType::Beside:
        return folder / "logging.framework/logging";
    case PlaceType::None:
        break;
    }
    return {};
}

namespace {
void* LoadedHandle(PlaceType xPlace)
{
    // Opening without loading finds the library only if it is already loaded.
    return dlopen(LibraryAt(xPlace).c_str(), RTLD_NOW | RTLD_NOLOAD);
}
} // namespace

bool IsLoadedAt(PlaceType xPlace)
{
    void* handle = LoadedHandle(xPlace);
    if (handle == nullptr)
        return false;
    // A successful dlopen takes a reference even with RTLD_NOLOAD; unless it is given back, each
    // query would help keep the library loaded.
    dlclose(handle);
    return true;
}

TestLoggingJournal* Journal()
{
    for (const PlaceType place : {PlaceType::Frameworks, PlaceType::Beside}) {
        void* handle = LoadedHandle(place);
        if (handle == nullptr)
            continue;
        const auto journal
            = reinterpret_cast<TestLoggingJournalFunction>(dlsym(handle, "TestLogging_Journal"));
        dlclose(handle);
        return journal == nullptr ? nullptr : journal();
    }
    return nullptr;
}

JournalCopy ReadJournal()
{
    TestLoggingJournal* journal = Journal();
    if (journal == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(journal->mutex);
    return {journal->newCalls, journal->releaseCalls, journal->nullReleases, journal->liveInstances,
        journal->lines};
}

} // namespace Ostrel::Utilities::Logging::Probe
