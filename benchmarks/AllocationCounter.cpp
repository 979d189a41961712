/*
 * Replaces the global new and delete operators so that they run through Allocate and Release,
 * which keep a running total of held bytes and its highest value while counting is switched on.
 * These totals are process-wide; an AllocationCounter merely resets them, switches counting on and
 * off, and reads the peak.
 */
#include "benchmarks/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting {false};
std::atomic<std::ptrdiff_t> gHeld {0};
std::atomic<std::ptrdiff_t> gPeak {0};

void* Allocate(std::size_t xSize)
{
    // malloc may answer a request for zero bytes with null, which the next check would take for
    // exhausted memory.
    void* block = std::malloc(xSize == 0 ? 1 : xSize);
    if (block == nullptr)
        throw std::bad_alloc();
    if (gCounting.load(std::memory_order_relaxed)) {
        const auto held = gHeld.fetch_add(static_cast<std::ptrdiff_t>(malloc_usable_size(block)),
                              std::memory_order_relaxed)
            + static_cast<std::ptrdiff_t>(malloc_usable_size(block));
        if (held > gPeak.load(std::memory_order_relaxed))
            gPeak.store(held, std::memory_order_relaxed);
    }
    return block;
}

void Release(void* xBlock)
{
    if (xBlock == nullptr)
        return;
    // The block's size has to be read before free, after which the pointer may no longer be
    // queried.
    if (gCounting.load(std::memory_order_relaxed))
        gHeld.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(xBlock)), std::memory_order_relaxed);
    std::free(xBlock);
}

} // namespace

void* operator new(std::size_t xSize)
{
    return Allocate(xSize);
}
void* operator new[](std::size_t xSize)
{
    return Allocate(xSize);
}
void operator delete(void* xBlock) noexcept
{
    Release(xBlock);
}
void operator delete[](void* xBlock) noexcept
{
    Release(xBlock);
}
void operator delete(void* xBlock, std::size_t) noexcept
{
    Release(xBlock);
}
void operator delete[](void* xBlock, std::size_t) noexcept
{
    Release(xBlock);
}

namespace Ostrel::Benchmarks {

AllocationCounter::AllocationCounter()
{
    // Counting is switched on last, so both totals are already zero when the first block is added.
    gHeld.store(0);
    gPeak.store(0);
    gCounting.store(true);
}

AllocationCounter::~AllocationCounter()
{
    gCounting.store(false);
}

std::size_t AllocationCounter::PeakBytes() const
{
    return static_cast<std::size_t>(gPeak.load());
}

} // namespace Ostrel::Benchmarks
