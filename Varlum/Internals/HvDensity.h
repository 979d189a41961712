// The four channel densities of one spectrum, carried from one step of a density calculation to the
// next, and the density channels that index them. Each density also records whether it rests on a
// channel without a positive finite weighted sum, of the spectrum or of the paper it is relative to:
// such a figure is the failure marker, not a measurement. A plain value; one thread at a time.
#pragma once

#include <array>
#include <cstdint>

namespace Ostrel::Varlum::Internals {

/// A density channel: the visual one (mode "Black") and the three read through the red, green and blue
/// filters for cyan, magenta and yellow; Undefined for no channel. The codes index HvDensity and
/// DensityFilter.
enum class HvDensFilterTYPE : int32_t { Undefined = -1, Visual = 0, Cyan = 1, Magenta = 2, Yellow = 3 };

/// The number of density channels.
inline constexpr std::uint16_t kDensityChannelCount = 4;

class HvDensity {
public:
    /// Four densities of 0, none failed.
    HvDensity() = default;

    float& operator[](std::uint16_t xChannel) { return mDensities[xChannel]; }
    float operator[](std::uint16_t xChannel) const { return mDensities[xChannel]; }
    void SetDensity(float xDensity, std::uint16_t xChannel) { mDensities[xChannel] = xDensity; }

    /// True when the density of xChannel rests on the failure marker.
    bool HasFailed(std::uint16_t xChannel) const { return mFailed[xChannel]; }
    /// Marks the density of xChannel as resting on the failure marker.
    void SetFailed(std::uint16_t xChannel) { mFailed[xChannel] = true; }

private:
    std::array<float, kDensityChannelCount> mDensities {};
    std::array<bool, kDensityChannelCount> mFailed {};
};

} // namespace Ostrel::Varlum::Internals
