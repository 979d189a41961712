// Helpers of the logging bridge's probe, a test executable that CMake copies into several folder
// layouts, each with the test logging library at other places.
#pragma once

#include "tests/Utilities/Fixtures/TestLoggingJournal.h"

#include <filesystem>
#include <string>

namespace Ostrel::Utilities::Logging::Probe {

/// Where the bridge may have found the library.
enum class PlaceType { None, Frameworks, Beside };

/// The library's file at xPlace, relative to this executable's folder.
std::filesystem::path LibraryAt(PlaceType xPlace);

/// Whether the library at xPlace is loaded in this process.
bool IsLoadedAt(PlaceType xPlace);

/// The journal of the loaded test library; null when none is loaded.
TestLoggingJournal* Journal();

/// A copy of the journal's counts and lines, taken under its lock.
struct JournalCopy {
    int newCalls = 0;
    int releaseCalls = 0;
    int nullReleases = 0;
    int liveInstances = 0;
    std::vector<TestLoggingLine> lines;
};
JournalCopy ReadJournal();

} // namespace Ostrel::Utilities::Logging::Probe
