#include "Utilities/Tools/Sleep.h"

#include <chrono>
#include <thread>

namespace Ostrel::Utilities::Tools {

void Sleep(uint32_t xMilliseconds)
{
    // Counted in milliseconds, so long pauses do not wrap as a 32-bit count of microseconds would.
    std::this_thread::sleep_for(std::chrono::milliseconds(xMilliseconds));
}

} // namespace Ostrel::Utilities::Tools
