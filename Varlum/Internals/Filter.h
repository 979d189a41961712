// One spectral weighting of a density channel: a weight for each of the 36 bands of a spectrum
// (band i at 380 + 10 i nm) and the sum of the weights. A plain value; one thread at a time.
#pragma once

#include "Varlum/HvSpectrum.h"

#include <array>
#include <cstdint>

namespace Ostrel::Varlum::Internals {

class Filter {
public:
    /// An invalid filter: every weight 0, sum 0.
    constexpr Filter() = default;
    /// A valid filter of the 36 weights at xWeights, summed in band order in single precision.
    explicit Filter(const float* xWeights);

    /// The weight of band xBand, 0 to 35.
    float GetValue(std::uint16_t xBand) const { return mWeights[xBand]; }
    float GetSum() const { return mSum; }
    /// True once the filter has been built from weights.
    bool IsValid() const { return mValid; }

private:
    float CalculateSum() const;

    bool mValid = false;
    float mSum = 0.0f;
    std::array<float, HvSpectrum::kNumberOfValues> mWeights {};
};

} // namespace Ostrel::Varlum::Internals
