// Counts the heap allocations that go through operator new on the calling thread, so that a test
// can state that a piece of code allocates nothing. The test binary's operator new counts; it
// forwards to malloc.
#pragma once

#include <cstdint>

namespace Ostrel::Varlum::Testing {

/// Allocations made by operator new on this thread since the thread started.
uint64_t AllocationsOnThisThread();

} // namespace Ostrel::Varlum::Testing
