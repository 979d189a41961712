// Computes densities of spectra by density standard. This header holds its linear correction
// tables: one slope and one offset per physical filter, density standard and channel, which
// correct every channel density.
//
// The tables are process-wide and unsynchronised. They hold zeros when the library is loaded and
// are set to neutral once, when the first HvMeasureConditions is built; every density is computed
// on a spectrum, which carries conditions, so they are neutral whenever they are read.
#pragma once

#include "Varlum/MeasureConditionTypes.h"

#include <cstdint>

namespace Ostrel::Varlum::Internals {

class DensityCalculator {
public:
    /// Channels of a density: visual, then cyan, magenta and yellow.
    static constexpr int32_t kChannelCount = 4;

    /// Sets every (physical filter 0..12, standard 0..7) pair to neutral.
    static void InitSlopeAndOffset();
    /// Sets the four slopes of the pair to 1 and the four offsets to 0.
    static void ResetSlopeAndOffset(HvPhysicalFilterTYPE xFilter, const HvDensityStdTYPE& xStandard);

    /// The correction of one channel (0..3); the codes must lie in the tables' ranges.
    static float GetSlope(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard, int32_t xChannel);
    static float GetOffset(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard, int32_t xChannel);

private:
    using CorrectionTable = float[kPhysicalFilterCodeCount][kDensityStandardCodeCount][kChannelCount];
    static CorrectionTable smSlope;
    static CorrectionTable smOffset;
};

} // namespace Ostrel::Varlum::Internals
