// The internal error numbers of the property store, carried by the VeskException it throws.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration::PropertyError {

/// A write to a read-only entry, or to a dynamic entry without setter.
inline constexpr int32_t ReadOnly = 0x10001;
/// GetValue or SetValue of a key that no visible set holds, or of the empty key.
inline constexpr int32_t NotFound = 0x10002;
/// A parent outside the registry, or a lookup on a set outside it.
inline constexpr int32_t InvalidRegistration = 0x10003;
/// Text asked of, or given to, a type without a text form in that direction.
inline constexpr int32_t NoTextForm = 0x10004;
/// A dynamic entry without getter read before anything was written to it.
inline constexpr int32_t DynamicValueNotSet = 0x10005;

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration::PropertyError
