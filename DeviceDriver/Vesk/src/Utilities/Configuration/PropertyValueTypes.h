// Which types the property store holds, which it only reads or writes through text, and which of
// them have a text form in each direction. Options arrive as text, so only types with a text form
// can be reached by an option; vectors, matrices and raw-sample lists cannot. Compile-time facts
// only, the same on every thread.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

namespace Detail {
template <typename T, typename... List> inline constexpr bool kIsOneOf = (std::is_same_v<T, List> || ...);
} // namespace Detail

/// The types an entry may hold. Widths are fixed: the store's "long" is 32 bits, its "short" 16.
template <typename T>
inline constexpr bool kIsPropertyValueType = Detail::kIsOneOf<T, std::string, int32_t, double, float, int16_t,
    uint16_t, uint32_t, unsigned char, bool, std::vector<float>, std::vector<int16_t>, std::vector<uint16_t>,
    std::vector<uint32_t>, ByteVector, std::vector<std::vector<float>>, RawSamples_ptr, RawVector,
    SpectrumVector, CalibrationMatrix, StraylightMatrix>;

/// Types that are only ever read or written through text, never held by an entry.
template <typename T> inline constexpr bool kIsAccessOnlyType = std::is_same_v<T, uint64_t>;

/// Text given as a character string (a pointer or an array such as a string literal).
template <typename T>
inline constexpr bool kIsCharacterString
    = std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

/// Whether T has a text form: kReadable when a T can be made from text, kWritable when a T can be
/// written as text. Everything not listed here has none.
template <typename T> struct PropertyTextForm {
    static constexpr bool kReadable = false;
    static constexpr bool kWritable = false;
};

namespace Detail {
struct BothWays {
    static constexpr bool kReadable = true;
    static constexpr bool kWritable = true;
};
} // namespace Detail

template <> struct PropertyTextForm<std::string> : Detail::BothWays {
};
template <> struct PropertyTextForm<int32_t> : Detail::BothWays {
};
template <> struct PropertyTextForm<double> : Detail::BothWays {
};
template <> struct PropertyTextForm<float> : Detail::BothWays {
};
template <> struct PropertyTextForm<int16_t> : Detail::BothWays {
};
template <> struct PropertyTextForm<uint16_t> : Detail::BothWays {
};
template <> struct PropertyTextForm<uint32_t> : Detail::BothWays {
};
template <> struct PropertyTextForm<uint64_t> : Detail::BothWays {
};
template <> struct PropertyTextForm<bool> : Detail::BothWays {
};
/// One character, read as its code; a byte has no text of its own to write.
template <> struct PropertyTextForm<unsigned char> {
    static constexpr bool kReadable = true;
    static constexpr bool kWritable = false;
};

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
