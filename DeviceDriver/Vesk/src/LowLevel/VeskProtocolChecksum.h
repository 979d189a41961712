// The instrument's chip id, the checksum that guards its calibration block, and the little-endian
// decoding of numbers from bytes that the flash reader and the calibration decoder share.
// Everything here is a value or a pure function: safe on any thread.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// The 8-byte id that every instrument carries. The calibration data keep a copy of it, so comparing the
/// two text forms tells whether calibration data belong to the instrument at hand.
class ChipID {
public:
    /// Keeps the bytes as received, whatever their number; the checks come with use.
    explicit ChipID(const ByteVector& xBytes);

    /// The bytes as received.
    const ByteVector& GetBytes() const { return mBytes; }

    /// Whether byte 7 is the 1-Wire CRC-8 of bytes 0 to 6. Throws VeskException 0x1203 when the id does
    /// not have 8 bytes or all of them are zero; a failing CRC is not an error, it gives false.
    bool IsValid() const;

    /// The 17-character text form, "02-1cb801000000a2": lower-case hex, a hyphen after byte 0. Throws
    /// 0x1203 as IsValid does; an id with a wrong CRC byte is formatted like any other.
    std::string ToString() const;

private:
    void CheckSizeAndContent() const;

    ByteVector mBytes;
};

/// The checksum of a calibration block: the block is padded with zero bytes to whole little-endian
/// 32-bit words and the words are summed by SumWords. Raises nothing.
uint32_t CalculateChecksum(const ByteVector& xBlock);

/// The sum modulo 2^32 of the words, word 2 (where the block stores its checksum) taken as 0.
uint32_t SumWords(const std::vector<uint32_t>& xWords);

namespace Detail {
template <typename T>
using UnsignedOfSize = std::conditional_t<sizeof(T) == 1, uint8_t,
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
} // namespace Detail

/// The T whose bytes start at xOffset, little-endian unless xBigEndian. The caller guarantees that the
/// whole element lies within xBytes: nothing is checked here.
template <typename T> T BytesToValue(const ByteVector& xBytes, bool xBigEndian, uint32_t xOffset)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
    using Bits = Detail::UnsignedOfSize<T>;
    static_assert(sizeof(Bits) == sizeof(T));
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        const size_t significance = xBigEndian ? sizeof(T) - 1 - i : i;
        bits = static_cast<Bits>(bits | static_cast<Bits>(Bits {xBytes[xOffset + i]} << (8 * significance)));
    }
    return std::bit_cast<T>(bits);
}

/// The bytes as consecutive elements read by BytesToValue. With xZeroExtend an incomplete last element is
/// completed with zero bytes; without it, it is ignored.
template <typename T>
std::vector<T> BytesToVector(const ByteVector& xBytes, bool xBigEndian, bool xZeroExtend)
{
    const ByteVector* source = &xBytes;
    ByteVector extended;
    if (xZeroExtend && xBytes.size() % sizeof(T) != 0) {
        extended = xBytes;
        extended.resize(xBytes.size() + sizeof(T) - xBytes.size() % sizeof(T), 0);
        source = &extended;
    }
    std::vector<T> result;
    result.reserve(source->size() / sizeof(T));
    for (size_t offset = 0; offset + sizeof(T) <= source->size(); offset += sizeof(T))
        result.push_back(BytesToValue<T>(*source, xBigEndian, static_cast<uint32_t>(offset)));
    return result;
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
