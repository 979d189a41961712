/*
 * Checks what a VeskException does to the logging library while it is made, copied, thrown and
 * destroyed. The tests copy the library's journal before and after a step and compare the two, so
 * earlier entries do not matter. A global object raises one more exception while the process ends,
 * after the tests have run.
 */
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "tests/Utilities/LoggingProbe/LoggingProbe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

namespace Ostrel::DeviceDriver::Vesk {
namespace {

using Utilities::Logging::Probe::ReadJournal;

constexpr const char* kLocation = "Ostrel::X::Open(): /src/LowLevel/X.cpp:12";

// Made before any Loggable, so destroyed after the bridge's process-wide state when the process ends,
// as a component torn down late would be: an exception raised then logs nothing and reaches nothing
// that the bridge held. The CTest entry fails on the sanitizer's report or on this line.
struct RaisedAtExitType {
    RaisedAtExitType() = default;
    RaisedAtExitType(const RaisedAtExitType&) = delete;
    RaisedAtExitType& operator=(const RaisedAtExitType&) = delete;
    ~RaisedAtExitType()
    {
        const VeskException late(0x1001, "raised at exit", kLocation);
        // Static destructors run when the exit code is already chosen, so a gtest expectation here
        // could no longer fail the run; the text on stderr is the only report.
        if (Utilities::Logging::Loggable::IsLoggingAvailable())
            std::fputs("ERROR: logging still offered at exit\n", stderr);
    }
} gRaisedAtExit;

struct LogLineCase {
    int32_t number;
    const char* message;
    const char* expected;
};

TEST(VeskExceptionLogging, WritesOneLineAboutItselfAtLevelFour)
{
    // The number is written in decimal, so 0x1002 appears as 4098, and a negative one keeps its
    // sign. An empty message leaves the text around it unchanged, and percent signs must come
    // through as they are, not be taken as format directives.
    const LogLineCase cases[] = {
        {0x1002, "Device not open",
            "VeskException >>>>> Code:  4098; What:  Device not open; Where:  Ostrel::X::Open(): "
            "/src/LowLevel/X.cpp:12"},
        {-5, "", "VeskException >>>>> Code:  -5; What:  ; Where:  Ostrel::X::Open(): /src/LowLevel/X.cpp:12"},
        {0x10001, "100% %1% %d %s",
            "VeskException >>>>> Code:  65537; What:  100% %1% %d %s; Where:  Ostrel::X::Open(): "
            "/src/LowLevel/X.cpp:12"},
    };
    for (const LogLineCase& c : cases) {
        const auto before = ReadJournal();
        const VeskException exception(c.number, c.message, kLocation);
        const auto after = ReadJournal();
        // Stops the test unless exactly one line was added; this also ensures that back() below
        // has a line to read.
        ASSERT_EQ(after.lines.size(), before.lines.size() + 1);
        EXPECT_EQ(after.lines.back().category, "Vesk.VeskException");
        EXPECT_EQ(after.lines.back().level, 4);
        EXPECT_EQ(after.lines.back().text, c.expected);
        EXPECT_STREQ(exception.what(), c.message);
        EXPECT_EQ(exception.GetErrorNumber(), c.number);
    }
}

TEST(VeskExceptionLogging, CopiesReleaseTheLoggerInstanceOnce)
{
    const auto before = ReadJournal();
    std::exception_ptr kept;
    try {
        VeskException original(0x1089, "No user data", kLocation);
        VeskException copy(original);
        copy = original;
        throw copy;
    } catch (const VeskException&) {
        // Keeps the thrown object alive after the handler; original and copy are gone by then, so
        // it alone still holds the logger instance.
        kept = std::current_exception();
    }
    EXPECT_EQ(ReadJournal().liveInstances, before.liveInstances + 1);
    try {
        std::rethrow_exception(kept);
    } catch (const VeskException& rethrown) {
        EXPECT_EQ(rethrown.GetErrorNumber(), 0x1089);
    }
    // Drops the last reference to the exception object. Only now may the release be counted, once
    // for the original and its copies together.
    kept = nullptr;
    const auto after = ReadJournal();
    EXPECT_EQ(after.releaseCalls, before.releaseCalls + 1);
    EXPECT_EQ(after.liveInstances, before.liveInstances);
}

TEST(VeskExceptionLogging, AFailingLogOperationDoesNotReplaceTheException)
{
    try {
        // The exception is constructed before it is thrown, so a failure that escaped its
        // constructor would arrive in the catch-all handler below instead of this one.
        throw VeskException(0x3001, std::string("message ") + kThrowingText, kLocation);
    } catch (const VeskException& error) {
        EXPECT_EQ(error.GetErrorNumber(), 0x3001);
    } catch (...) {
        ADD_FAILURE() << "the logging library's failure replaced the exception";
    }
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk
