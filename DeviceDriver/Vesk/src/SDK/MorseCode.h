// Blinks a text in Morse code on the instrument's indicator LED, one LED pattern
// "TimeOnMS;TimeOffMS;Ramp;Blinks" per element. A dot is lit for 100 ms, a dash for 500 ms, each
// followed by 500 ms dark; characters are 1000 ms apart. A character without a code (lower case, the
// space, ...) is signalled as 1000 ms dark. The LED keeps the last pattern afterwards.
//
// Threads: runs on the calling thread, which it blocks until the whole text has been signalled; it
// holds no lock between its writes, so LED writes of other threads interleave with its patterns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::SDK {

class MorseCode {
public:
    /// Sends one LED pattern to the instrument; returns when the request is done.
    using LedWriter = std::function<void(const std::string& xPattern)>;
    /// Blocks the calling thread for the given number of milliseconds.
    using Waiter = std::function<void(uint32_t xMilliseconds)>;

    /// The code of xCharacter (exactly that character, no case folding), or NULL when it has none.
    static const char* Pattern(char xCharacter);

    /// Signals xText from first character to last. A failure of xWriteLed ends it at once and passes
    /// on; the rest of the text is not signalled. An empty text writes nothing.
    static void Say(const std::string& xText, const LedWriter& xWriteLed, const Waiter& xWait);
    /// The same, waiting with the system's sleep.
    static void Say(const std::string& xText, const LedWriter& xWriteLed);
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
