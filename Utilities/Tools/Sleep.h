// Pausing the calling thread. Any thread may call it.
#pragma once

#include <cstdint>

namespace Ostrel::Utilities::Tools {

/// Suspends the calling thread for about xMilliseconds; 0 returns at once. Reports nothing.
void Sleep(uint32_t xMilliseconds);

} // namespace Ostrel::Utilities::Tools
