// The internal error numbers that the device object and the device manager raise themselves, carried
// by the VeskException they throw. A NULL pointer handed in by the host is SDKError::InvalidArgument.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::SDK::DeviceError {

/// Calibration or measurement without a measurement mode.
inline constexpr int32_t NoMeasureMode = 0x3001;
/// The sample count asked for before any measurement.
inline constexpr int32_t NoMeasurement = 0x3002;
/// A sample index outside the stored results.
inline constexpr int32_t IllegalSampleIndex = 0x3003;
/// A paper-relative density without a substrate.
inline constexpr int32_t NoSubstrate = 0x3004;
/// A measurement mode that does not exist, or whose handler could not be made.
inline constexpr int32_t UnknownMeasureMode = 0x3006;
/// The sensor head was turned while a calibration or measurement ran.
inline constexpr int32_t SensorRotated = 0x300c;
/// No instrument could be connected.
inline constexpr int32_t NoDeviceConnected = 0x3081;
/// "Reset" with a value it does not know.
inline constexpr int32_t UnsupportedReset = 0x3082;

// Raised by the device for the reference chart line; they belong to the chart correlation's range.
inline constexpr int32_t ReferenceNotSupported = 0x2089;
inline constexpr int32_t InvalidLineSize = 0x2122;
inline constexpr int32_t InvalidReferenceColorSpace = 0x2123;

} // namespace Ostrel::DeviceDriver::Vesk::SDK::DeviceError
