// The internal error numbers of the measurement handlers, carried by the VeskException they throw.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::MeasurementHandlerError {

/// Never calibrated, or the last calibration attempt failed.
inline constexpr int32_t NotCalibrated = 0x2081;
/// A sensor pixel above the saturation limit, or too much light for the shortest integration.
inline constexpr int32_t Saturated = 0x2082;
/// The sensor head is not where the operation needs it.
inline constexpr int32_t WrongSensorPosition = 0x2083;
/// The instrument returned another number of records than was asked for.
inline constexpr int32_t WrongNumberOfSamples = 0x2084;
/// Emission and ambient light are measured only as single readings.
inline constexpr int32_t ScanNotSupported = 0x2085;
/// The integration-time search found no time with the peak in its window.
inline constexpr int32_t TooManyIterations = 0x2086;
/// An integration time below the instrument's shortest one (or below one tick).
inline constexpr int32_t IntegrationTimeTooShort = 0x2087;
/// A sensor position outside the four the head has.
inline constexpr int32_t UnknownSensorPosition = 0x2088;
/// A setting of the handler that it cannot work with (an unknown recognition, for one).
inline constexpr int32_t InvalidSetting = 0x2089;
/// The calibration has outlived its lifetime.
inline constexpr int32_t CalibrationExpired = 0x208a;

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::MeasurementHandlerError
