// The library's entry for densities: the paper white, one density of a spectrum per density filter mode,
// and the name of the channel a density was read in. Static only, with no state of its own; the paper
// white it sets is process-wide and unlocked, so one thread at a time, and setting it must not overlap a
// density computation.
#pragma once

#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"

#include <string>

namespace Ostrel::Varlum {

class DensityService {
public:
    DensityService() = delete;

    /// Makes a copy of xSpectrum the paper white, replacing the one before. If the copy cannot be made the
    /// previous paper white stays.
    static void SetPaperWhite(const HvSpectrum& xSpectrum);

    /// The density of xSpectrum under the density standard, density filter mode and white base of
    /// xConditions: one channel ("Black", "Cyan", "Magenta", "Yellow"), the darkest band between 410 and
    /// 700 nm ("Max"), or the channel chosen automatically (any other mode). Throws VarlumException
    /// "Missing WhiteReference" for white base "Paper" or "Automatic" without a paper white, and
    /// "Calculation of Density failed" when the density rests on a channel or band without a positive
    /// value, of the spectrum or of the paper white, or on values that are infinite or not numbers.
    static float GetDensity(const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions);

    /// "Black", "Cyan", "Magenta" or "Yellow": the channel that the density of xSpectrum is read in, the
    /// automatic choice for every mode but the four channels ("Max" included). Fails as GetDensity does.
    static std::string GetDensityFilterName(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions);
};

} // namespace Ostrel::Varlum
