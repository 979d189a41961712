/*
 * Polls a condition on the calling thread until it holds or time runs out.
 */
#include "tests/Platform/Usb/Bench/Connection.h"

#include <thread>

namespace Ostrel::Tests {

bool WaitUntil(const std::function<bool()>& xCondition, std::chrono::milliseconds xLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + xLimit;
    while (!xCondition()) {
        // Checked only after the condition fails, so a zero limit still tests it once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace Ostrel::Tests
