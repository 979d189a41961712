// Counts the bytes that the program holds on the heap while an AllocationCounter lives, and their
// peak. The benchmark program replaces the global allocation functions for this; outside a counter
// they only pass on to malloc and free. One counter at a time, on one thread.
#pragma once

#include <cstddef>

namespace Ostrel::Benchmarks {

class AllocationCounter {
public:
    /// Starts counting from zero.
    AllocationCounter();
    /// Stops counting.
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /// The most bytes held at once since the counter was made, as malloc sized the blocks. Meant for
    /// work that frees only what it allocated itself: freeing an older block lowers the count.
    std::size_t PeakBytes() const;
};

} // namespace Ostrel::Benchmarks
