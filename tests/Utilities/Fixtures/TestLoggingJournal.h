// What the test logging library saw, for the tests to read back. Shared by the library and the tests,
// which the same compiler builds.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct TestLoggingLine {
    std::string category;
    int32_t level;
    std::string text;
};

struct TestLoggingJournal {
    std::mutex mutex;
    int newCalls = 0;
    int releaseCalls = 0;
    int nullReleases = 0;
    int liveInstances = 0;
    std::vector<TestLoggingLine> lines;
};

/// Exported by the test logging library under this name.
using TestLoggingJournalFunction = TestLoggingJournal* (*)();

/// A category for which the library's new-instance entry point throws.
inline constexpr const char* kThrowingCategory = "Vesk.Test.Throwing";

/// A text whose logging makes the log operation throw.
inline constexpr const char* kThrowingText = "<log operation throws>";
