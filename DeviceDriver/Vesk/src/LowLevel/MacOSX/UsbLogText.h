// Text helpers of the USB transport and the attach notifier: printf-style formatting (C
// formatting of integers ignores the host's locale) and the two ways of showing transfer bytes.
// Any thread may use them.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// The text that printf would write for xFormat and the arguments.
std::string Format(const char* xFormat, ...) __attribute__((format(printf, 1, 2)));

/// "0x12 34 56": the first byte with its prefix, the others after a space each.
std::string ByteList(const ByteVector& xBytes);

/// "12 34 56 ": every byte followed by a space, for the byte dumps at level 0.
std::string ByteDump(const ByteVector& xBytes);

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
