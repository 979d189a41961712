// Base of everything that logs. Each object asks the logging library, if one was found beside the host
// executable, for a logger instance of its dotted category and sends its messages there; without the
// library every message is dropped and nothing fails.
//
// Any thread may construct, use and destroy Loggable objects. The one-time search for the library runs
// exactly once, in the first construction, however many threads construct at once. The logging
// library's own thread-safety is its business.
#pragma once

#include "Utilities/Logging/LoggerInstance.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ostrel::Utilities::Logging {

struct LoggingBridgeType;

class Loggable {
public:
    /// Gets a logger instance for xCategory when the logging library provides one. Never throws.
    explicit Loggable(const std::string& xCategory);

    /// A copy shares the original's logger instance, which is handed back once, with the last of them.
    Loggable(const Loggable&) = default;
    Loggable& operator=(const Loggable&) = default;

    virtual ~Loggable() = 0;

    /// Sends xText unchanged at xLevel to this object's logger instance; without one, does nothing.
    /// An exception from the logging library's log operation reaches the caller.
    void Log(int32_t xLevel, const std::string& xText) const;

    /// Whether the logging library was found and hands out logger instances, so that expensive texts
    /// are worth building.
    static bool IsLoggingAvailable();

private:
    // Each object keeps the library loaded while it lives, so no call reaches an unloaded library,
    // whatever order the process's static objects are destroyed in; once the process has begun to
    // destroy them, objects stop calling the library at all.
    std::shared_ptr<const LoggingBridgeType> mBridge;
    std::shared_ptr<LoggerInstance> mInstance;
};

} // namespace Ostrel::Utilities::Logging
