// The spectral weightings of the built-in density standards on the 36 bands of a spectrum (380 to
// 730 nm in 10 nm steps): per standard one visual channel (ISO 5-3 visual, summing to 100) and the red,
// green and blue channels read by the cyan, magenta and yellow inks (each summing to 1). Constant; any
// thread.
#pragma once

#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/HvDensity.h"
#include "Varlum/MeasureConditionTypes.h"

#include <array>
#include <cstdint>

namespace Ostrel::Varlum::Internals {

class DensityFilterTables {
public:
    DensityFilterTables() = delete;

    using ChannelType = std::array<float, HvSpectrum::kNumberOfValues>;
    using TableType = std::array<ChannelType, kDensityChannelCount>;

    /// The weights of a built-in standard, channel after channel (visual, red, green, blue). A code without
    /// built-in weights (User, Undefined or any other) gives a table of zeros.
    static TableType Build(HvDensityStdTYPE xStandard);
};

} // namespace Ostrel::Varlum::Internals
