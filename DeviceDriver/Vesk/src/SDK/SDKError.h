// The internal error numbers that the C interface and the private diagnostic interface raise
// themselves, carried by the VeskException they throw.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::SDK::SDKError {

/// A NULL pointer or an empty key handed in by the host.
inline constexpr int32_t InvalidArgument = 0x3005;
/// A private-interface slot outside 0 to 126, or one that holds no open instrument.
inline constexpr int32_t PrivateDevice = 0x3101;

} // namespace Ostrel::DeviceDriver::Vesk::SDK::SDKError
