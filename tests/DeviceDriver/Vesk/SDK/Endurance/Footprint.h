// What a long run may not leave behind: heap in use, the library's threads and the process's file
// descriptors, measured after a warm-up and again at the end of a loop. Any thread.
#pragma once

#include <cstddef>

namespace Ostrel::Tests {

struct FootprintType {
    /// Bytes of heap handed out and not given back, by every part of the process.
    std::size_t heap;
    /// The threads that bear one of the library's names.
    std::size_t threads;
    std::size_t descriptors;
};

/// The process now.
FootprintType MeasureFootprint();

/// xCount rounds, or under a sanitizer (where each round is many times slower) xWarmUp and a part
/// of the rest: the environment variable ZENTA_ENDURANCE_SCALE divides the rounds after the warm-up.
int EnduranceRounds(int xCount, int xWarmUp);

/// Expects the process, xRounds rounds after xBefore was taken at the same point of a round, to
/// hold no thread and no descriptor more (it waits up to ten seconds for the process to come to rest), and
/// (unless xCompareHeap is false) a heap that grew by less than one smallest heap block in every
/// second round. Prints both.
void ExpectFootprintKept(const FootprintType& xBefore, int xRounds, bool xCompareHeap = true);

} // namespace Ostrel::Tests
