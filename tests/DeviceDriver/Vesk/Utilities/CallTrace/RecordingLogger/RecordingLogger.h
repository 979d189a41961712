#pragma once
// What the tests' recording logging library keeps. The test reaches it through the library's entry
// point "RecordingLogger_Log"; it is read while no other thread logs.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Tests {

struct RecordedLine {
    std::string category;
    int32_t level = 0;
    std::string text;

    friend bool operator==(const RecordedLine&, const RecordedLine&) = default;
};

struct RecordedLog {
    std::vector<RecordedLine> lines;
    /// Instances handed out and not yet given back.
    int liveInstances = 0;
    /// When not negative, every line past this many is recorded and then refused with an exception.
    int failAfterLines = -1;
};

using RecordingLoggerLogFunction = RecordedLog* (*)();

} // namespace Ostrel::Tests
