#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <charconv>
#include <string_view>

namespace Ostrel::DeviceDriver::Vesk {

namespace {
constexpr const char* kCategory = "Vesk.VeskException";
constexpr int32_t kLogLevel = 4;
} // namespace

VeskException::VeskException(int32_t xNumber, const std::string& xMessage, const std::string& xLocation)
    : RuntimeException(xMessage, xLocation)
    , Loggable(kCategory)
    , mErrorNumber(xNumber)
{
    LogException();
}

VeskException::~VeskException() = default;

void VeskException::LogException() const
{
    if (!IsLoggingAvailable())
        return;
    // The failure being raised matters more than its log line: a logging library that throws must not
    // replace it with an error of its own.
    try {
        char number[16];
        const auto numberEnd = std::to_chars(number, number + sizeof number, mErrorNumber).ptr;
        const std::string_view message = doGetMessage();
        const std::string& location = GetLocations().front();

        std::string line;
        line.reserve(64 + message.size() + location.size());
        line.append("VeskException >>>>> Code:  ");
        line.append(number, numberEnd);
        line.append("; What:  ");
        line.append(message);
        line.append("; Where:  ");
        line.append(location);
        Log(kLogLevel, line);
    } catch (...) {
    }
}

} // namespace Ostrel::DeviceDriver::Vesk
