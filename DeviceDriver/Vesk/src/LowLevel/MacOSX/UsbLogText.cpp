/*
 * Turns printf arguments and transfer bytes into strings; both byte renderings call Format once
 * per byte.
 */
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/UsbLogText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

std::string Format(const char* xFormat, ...)
{
    va_list arguments;
    va_start(arguments, xFormat);
    va_list again;
    // The measuring pass uses up the first list, so the writing pass needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, xFormat, arguments);
    va_end(arguments);
    std::string text;
    // A formatting error gives a negative length and, like empty output, returns an empty string.
    if (length > 0) {
        // The extra byte holds the terminating zero, which the string leaves out.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), xFormat, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string ByteList(const ByteVector& xBytes)
{
    std::string text;
    for (std::size_t i = 0; i < xBytes.size(); ++i)
        text += Format(i == 0 ? "0x%02X" : " %02X", xBytes[i]);
    return text;
}

std::string ByteDump(const ByteVector& xBytes)
{
    std::string text;
    text.reserve(xBytes.size() * 3);
    for (uint8_t byte : xBytes)
        text += Format("%02X ", byte);
    return text;
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
