#include "tests/DeviceDriver/Vesk/SDK/Endurance/Footprint.h"

#include "tests/DeviceDriver/Vesk/SDK/Lifetime/ProcessThreads.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZENTA_SANITIZER_HEAP 1
// The sanitizers' own heap, which counts the blocks in use exactly; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Ostrel::Tests {

namespace {

// The smallest block the allocators hand out is 16 bytes, so a leak of one block a round grows the
// heap by 16 bytes a round; half of it is allowed for what the allocators' caches hold at the moment
// of measuring, which moves by at most a few kilobytes and does not grow with the rounds.
constexpr std::size_t kAllowedBytesPerRound = 8;

std::size_t Entries(const char* xFolder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(xFolder), std::filesystem::directory_iterator()));
}

std::size_t HeapInUse()
{
#if defined(ZENTA_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks in glibc's per-thread caches count as in use; the loops measure at the same point of a
    // round, with the same threads, so the caches hold alike.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

FootprintType MeasureFootprint()
{
    // The directory iterators' own descriptors are counted each time alike. The heap comes last, so
    // that what the first reading of the folders sets up for good (16 KiB under ThreadSanitizer) is
    // counted both times.
    FootprintType footprint {};
    // The test bed's threads come and go at moments of their own; the library's bear its names.
    footprint.threads = 0;
    for (const auto& [name, count] : DeviceDriver::Vesk::SDK::Testing::LibraryThreads())
        footprint.threads += count;
    footprint.descriptors = Entries("/proc/self/fd");
    footprint.heap = HeapInUse();
    return footprint;
}

int EnduranceRounds(int xCount, int xWarmUp)
{
    const char* scale = std::getenv("ZENTA_ENDURANCE_SCALE");
    const int divisor = scale != nullptr ? std::atoi(scale) : 1;
    return divisor > 1 ? xWarmUp + (xCount - xWarmUp) / divisor : xCount;
}

void ExpectFootprintKept(const FootprintType& xBefore, int xRounds, bool xCompareHeap)
{
    const std::size_t allowed = kAllowedBytesPerRound * static_cast<std::size_t>(xRounds);
    // A joined thread leaves the task list a moment after its join returns, and what it and the bench's
    // threads still release (their stacks' blocks, a descriptor being closed) follows on a loaded
    // machine a little later: the process is given time to come to rest. A real leak never does.
    const auto atRest = [&](const FootprintType& xNow) {
        return xNow.threads <= xBefore.threads && xNow.descriptors <= xBefore.descriptors
            && (!xCompareHeap || xNow.heap <= xBefore.heap + allowed);
    };
    WaitUntil([&] { return atRest(MeasureFootprint()); });
    const FootprintType after = MeasureFootprint();
    const long long growth = static_cast<long long>(after.heap) - static_cast<long long>(xBefore.heap);
    if (xCompareHeap) {
        EXPECT_LE(after.heap, xBefore.heap + allowed)
            << "the heap grew by " << growth << " bytes in " << xRounds << " rounds";
    }
    EXPECT_LE(after.threads, xBefore.threads);
    EXPECT_LE(after.descriptors, xBefore.descriptors);
    std::printf("%d rounds: heap %zu -> %zu bytes (%+lld%s), threads %zu -> %zu, descriptors %zu -> %zu\n",
        xRounds, xBefore.heap, after.heap, growth, xCompareHeap ? "" : ", not compared", xBefore.threads,
        after.threads, xBefore.descriptors, after.descriptors);
}

} // namespace Ostrel::Tests
