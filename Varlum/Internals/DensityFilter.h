// The four weightings of one density standard: index 0 visual, then the red, green and blue filters
// read for cyan, magenta and yellow (the codes of HvDensFilterTYPE). It reloads them only when the
// standard changes. Not synchronised: the density calculator keeps one for the process and uses it from
// the calling thread.
#pragma once

#include "Varlum/Internals/Filter.h"
#include "Varlum/Internals/HvDensity.h"
#include "Varlum/MeasureConditionTypes.h"

#include <array>
#include <cstdint>

namespace Ostrel::Varlum::Internals {

class DensityFilter {
public:
    /// Four invalid filters and no standard (Undefined).
    constexpr DensityFilter() = default;

    /// Loads the weights of xStandard and remembers it. User reads the user density table, which the
    /// library leaves at zero; a code without weights, Undefined included, loads four zero filters.
    void SetFilterTables(HvDensityStdTYPE xStandard);
    /// Loads xStandard unless it is the one loaded already.
    void SetDensityStandard(HvDensityStdTYPE xStandard);

    /// The filter of channel xChannel, 0 to 3.
    const Filter& GetFilter(std::uint16_t xChannel) const { return mFilters[xChannel]; }
    HvDensityStdTYPE GetDensityStandard() const { return mStandard; }

private:
    std::array<Filter, kDensityChannelCount> mFilters {};
    HvDensityStdTYPE mStandard = HvDensityStdTYPE::Undefined;
};

} // namespace Ostrel::Varlum::Internals
