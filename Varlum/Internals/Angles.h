// The angle constants of the colour calculations, in double precision as the formulas use them.
// Constants only; any thread.
#pragma once

namespace Ostrel::Varlum::Internals {

/// π to double precision.
inline constexpr double kPi = 3.141592653589793;
/// 180 / π, for hue angles in degrees.
inline constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace Ostrel::Varlum::Internals
