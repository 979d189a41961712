// A logger instance as the logging library makes it: an object of that library that the system reaches
// only through its virtual table. The library owns it; the system hands it back through the library's
// release entry point. Log is called from any thread of the system, from several at once, so the
// library must make it safe.
#pragma once

#include <cstdint>
#include <string>

namespace Ostrel::Utilities::Logging {

class LoggerInstance {
public:
    // The first two slots belong to the library and are never called from here.
    virtual void ReservedSlot0() = 0;
    virtual void ReservedSlot1() = 0;

    /// Writes xText unchanged at xLevel. What the library does with it is its own business.
    virtual void Log(int32_t xLevel, const std::string& xText) = 0;

protected:
    ~LoggerInstance() = default;
};

/// The library's C entry points, found by these names.
extern "C" {
using NewInstanceFunction = LoggerInstance* (*)(const std::string& xCategory);
using ReleaseInstanceFunction = void (*)(LoggerInstance* xInstance);
using SetLogLevelFunction = void (*)();
using SetCallbackFunctionFunction = void (*)();
}

} // namespace Ostrel::Utilities::Logging
