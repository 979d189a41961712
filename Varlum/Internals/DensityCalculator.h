// Computes densities of spectra by density standard: the four channel densities, absolute or
// relative to the paper white, the automatic channel, one density and the maximum density. It also
// holds the linear correction tables: one slope and one offset per physical filter, density
// standard and channel, which correct every channel density.
//
// Failures are results, never exceptions of its own: false, the density kDensityFailure and the
// channel Undefined. The process-wide state (the density filter, which keeps the last standard
// asked for, and the tables) is unsynchronised, as is the paper white: one thread at a time. The
// tables hold zeros when the library is loaded and are set to neutral once, when the first
// HvMeasureConditions is built; every density is computed on a spectrum, which carries conditions,
// so they are neutral whenever they are read.
#pragma once

#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/DensityFilter.h"
#include "Varlum/Internals/HvDensity.h"
#include "Varlum/MeasureConditionTypes.h"

#include <cstdint>

namespace Ostrel::Varlum::Internals {

class DensityCalculator {
public:
    /// Channels of a density: visual, then cyan, magenta and yellow.
    static constexpr int32_t kChannelCount = kDensityChannelCount;

    /// Sets every (physical filter 0..12, standard 0..7) pair to neutral.
    static void InitSlopeAndOffset();
    /// Sets the four slopes of the pair to 1 and the four offsets to 0.
    static void ResetSlopeAndOffset(HvPhysicalFilterTYPE xFilter, const HvDensityStdTYPE& xStandard);

    /// The correction of one channel (0..3); the codes must lie in the tables' ranges.
    static float GetSlope(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard, int32_t xChannel);
    static float GetOffset(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard, int32_t xChannel);

    // ---- Densities (DensityCalculator.cpp) -------------------------------------------------------

    /// The density of a channel without a positive weighted sum, and of a failed computation.
    static constexpr float kDensityFailure = 9.99f;

    /// The four channel densities of xSpectrum under xStandard: −log10 of the weighted sum, the visual
    /// one offset by 2 as its weights sum to 100. A channel without a positive finite sum reads
    /// kDensityFailure (11.99 visual) and is marked failed in xVector. White base Paper or Automatic
    /// subtracts the paper white's densities, and a failed paper channel marks the channel failed; false,
    /// with the absolute densities left in xVector, when the paper white is not valid.
    static bool GetDensityVector(const HvSpectrum& xSpectrum, HvDensityStdTYPE xStandard,
        HvWhiteBaseTYPE xWhiteBase, HvDensity& xVector);
    /// GetDensityVector corrected by the slope and (for absolute densities) the offset of the spectrum's
    /// physical filter and xStandard. A standard without a row in the tables is not corrected.
    static bool GetDensityVectorWithSlope(const HvSpectrum& xSpectrum, HvDensityStdTYPE xStandard,
        HvWhiteBaseTYPE xWhiteBase, HvDensity& xVector);
    /// Cyan, magenta and yellow of xVector into xSorted[0..2], largest first; ties keep that order.
    static void SortColorDensities(const HvDensity& xVector, float* xSorted);
    /// The channel that represents the colour: the largest density, unless it is below 0.01 or the
    /// colour densities lie within a ratio of 0.7 of each other, when it is the visual channel.
    static HvDensFilterTYPE GetDensityFilter(const HvDensity& xVector);
    /// The corrected density of xChannel (0 to 3), or of the automatic channel, stored back into
    /// xChannel, when xAutomatic. False, with kDensityFailure and Undefined, when the densities fail,
    /// the channel is none, or its density rests on a channel without a positive sum.
    static bool GetDensity(const HvSpectrum& xSpectrum, HvDensityStdTYPE xStandard,
        HvWhiteBaseTYPE xWhiteBase, float& xDensity, HvDensFilterTYPE& xChannel, bool xAutomatic);
    /// −log10 of the darkest band between 410 and 700 nm and its wavelength; of equal bands the one
    /// nearest 550 nm, the shorter at equal distance. kDensityFailure when that band is not positive,
    /// and also with the result false when no band there is below 9999 (none is a number, say).
    /// Any white base but Absolute divides by the paper white first: without one the density is the
    /// absolute one and the result false; with a paper white that has no positive value, overall or in
    /// that range, the density is kDensityFailure and the result false.
    static bool GetMaxDensity(
        const HvSpectrum& xSpectrum, HvWhiteBaseTYPE xWhiteBase, float& xDensity, std::uint16_t& xWavelength);

private:
    static DensityFilter smDensityFilter;

    using CorrectionTable = float[kPhysicalFilterCodeCount][kDensityStandardCodeCount][kChannelCount];
    static CorrectionTable smSlope;
    static CorrectionTable smOffset;
};

} // namespace Ostrel::Varlum::Internals
