/*
 * Replaces the program's global operator new and delete. Both forms of new go through Allocate,
 * which raises the calling thread's counter and takes memory from malloc, so each delete hands it
 * back to free.
 */
#include "tests/Varlum/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t tAllocations = 0;

void* Allocate(std::size_t xSize)
{
    ++tAllocations;
    // Since malloc(0) may return null, which would look like a failure, an empty request asks for
    // one byte.
    if (void* memory = std::malloc(xSize == 0 ? 1 : xSize))
        return memory;
    throw std::bad_alloc();
}
} // namespace

namespace Ostrel::Varlum::Testing {

uint64_t AllocationsOnThisThread()
{
    return tAllocations;
}

} // namespace Ostrel::Varlum::Testing

void* operator new(std::size_t xSize)
{
    return Allocate(xSize);
}

void* operator new[](std::size_t xSize)
{
    return Allocate(xSize);
}

void operator delete(void* xMemory) noexcept
{
    std::free(xMemory);
}

void operator delete[](void* xMemory) noexcept
{
    std::free(xMemory);
}

void operator delete(void* xMemory, std::size_t) noexcept
{
    std::free(xMemory);
}

void operator delete[](void* xMemory, std::size_t) noexcept
{
    std::free(xMemory);
}
