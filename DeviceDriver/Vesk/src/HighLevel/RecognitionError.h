// The internal error numbers of patch recognition and chart correlation, carried by the
// VeskException they throw.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::RecognitionError {

/// No neighbouring pair of spectra differs by more than the useless limit.
inline constexpr int32_t NoPatchesFound = 0x2102;
/// The first and the last strong difference are the same pair.
inline constexpr int32_t NoUsefulData = 0x2103;
/// No reference line, or a stored reference patch that is not a CIELAB triple of finite values.
inline constexpr int32_t InvalidReference = 0x2121;
/// A reference colour space that is none of the three.
inline constexpr int32_t InvalidColorSpace = 0x2123;
/// Too few or too many patches to correlate.
inline constexpr int32_t PatchCount = 0x2124;
/// No alignment of the scan with the reference passed the checks.
inline constexpr int32_t CorrelationFailed = 0x2125;
/// An edit position outside the strip.
inline constexpr int32_t InvalidPosition = 0x2126;
/// A strip shorter than the count to score.
inline constexpr int32_t StripTooSmall = 0x2127;

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::RecognitionError
