// A logging library for the tests: it records every line its logger instances receive, with the
// instance's category and the level, and counts the instances it hands out and gets back.

#include "tests/DeviceDriver/Vesk/Utilities/CallTrace/RecordingLogger/RecordingLogger.h"

#include "Utilities/Logging/LoggerInstance.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using Ostrel::Tests::RecordedLog;
using Ostrel::Utilities::Logging::LoggerInstance;

// The functions below change the log only while holding smMutex, since loggers on several threads
// may share it.
RecordedLog smLog;
std::mutex smMutex;

class RecordingInstance final : public LoggerInstance {
public:
    explicit RecordingInstance(std::string xCategory)
        : mCategory(std::move(xCategory))
    {
    }
    ~RecordingInstance() = default;

    void ReservedSlot0() override { }
    void ReservedSlot1() override { }

    void Log(int32_t xLevel, const std::string& xText) override
    {
        const std::lock_guard<std::mutex> lock(smMutex);
        // The line is stored before the limit is checked, so the refused line is in the log too.
        // With failAfterLines = 2 the third line is recorded and then throws; the lock is released
        // as the exception leaves.
        smLog.lines.push_back({mCategory, xLevel, xText});
        if (smLog.failAfterLines >= 0 && static_cast<int>(smLog.lines.size()) > smLog.failAfterLines)
            throw std::runtime_error("logging failed");
    }

private:
    std::string mCategory;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) LoggerInstance* Loggable_ImplNewInstance(const std::string& xCategory)
{
    const std::lock_guard<std::mutex> lock(smMutex);
    ++smLog.liveInstances;
    return new RecordingInstance(xCategory);
}

__attribute__((visibility("default"))) void Loggable_ImplReleaseInstance(LoggerInstance* xInstance)
{
    if (xInstance == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(smMutex);
    --smLog.liveInstances;
    // Deleted as the derived type, so that the category string is destroyed with the instance.
    delete static_cast<RecordingInstance*>(xInstance);
}

// Sets nothing: Log records lines of every level.
__attribute__((visibility("default"))) void Loggable_ImplSetLogLevel() { }

__attribute__((visibility("default"))) void Loggable_ImplSetCallbackFunction() { }

// Hands out the log itself and not a copy, so a limit set or lines cleared by the caller take
// effect on the next Log.
__attribute__((visibility("default"))) RecordedLog* RecordingLogger_Log()
{
    return &smLog;
}
}
