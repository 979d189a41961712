// The process-wide cache of tristimulus weight factors: it holds the weights of the illumination and
// observer it was last asked for and rebuilds them only when one of those, or the user-defined
// illuminant, changes. Also the source of the constant observer and illuminant tables.
// Not synchronised: the one instance is used from one thread at a time. The static table sources may be
// called from any thread.
#pragma once

#include <cstdint>

#include "Utilities/Tools/SmartPointer.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/Internals/StandardFilter.h"
#include "Varlum/Internals/Weightfactors.h"

namespace Ostrel::Varlum::Internals {

class HvIllumination;

class VarlumFilter {
public:
    VarlumFilter() = default;
    VarlumFilter(const VarlumFilter&) = delete;
    VarlumFilter& operator=(const VarlumFilter&) = delete;

    /// Makes the current weights match the conditions: builds new ones when there are none yet, or when
    /// the illumination, the observer or the user-defined illuminant (by identity) differ from those of
    /// the conditions last given; then remembers these conditions. A failed build throws and leaves the
    /// current weights and the remembered conditions as they were.
    void SetMeasuringConditions(const HvMeasureConditions& xConditions);

    /// White point component xIndex of the current weights: 0 the sum of the x weights, 1 exactly 100,
    /// 2 the sum of the z weights; 0 for a larger index and when there are no weights yet.
    float GetFilterSum(uint16_t xIndex) const;

    /// The weights of axis 0 (x), 1 (y) or 2 (z), one per instrument band, valid until the next
    /// SetMeasuringConditions that builds new ones. Throws NullPointerException when there are no
    /// weights yet and VarlumException "Invalid Axis" for an axis above 2.
    const float* operator[](uint16_t xAxis) const;

    /// A copy of colour-matching function xComponent (0 x-bar, 1 y-bar, 2 z-bar) of an observer, at 1 nm
    /// from 360 nm. Throws VarlumException "Unsupported Observer type" for any other observer or
    /// component.
    static StandardFilter GetObserverFilter(const HvObserverTYPE& xObserver, uint16_t xComponent);

    /// A copy of the constant table of an illumination: A, B, C, D50, D55, D65, D75, F2, F7, F11, F1 to
    /// F12 by lamp number, and the daylight basis S0 to S2. Throws VarlumException "Unsupported
    /// Illumination type" for every other type (daylight Dxx, user-defined and emission are computed
    /// elsewhere) and for an F lamp outside 1 to 12.
    static StandardFilter GetIlluFilter(const HvIllumination& xIllumination);

private:
    bool NeedsNewWeights(const HvMeasureConditions& xConditions) const;

    Utilities::Tools::SmartPointer<Weightfactors> mWeights;
    Utilities::Tools::SmartPointer<HvMeasureConditions> mConditions;
};

} // namespace Ostrel::Varlum::Internals
