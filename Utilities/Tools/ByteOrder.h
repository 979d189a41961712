// Unsigned 32-bit numbers to and from 4 bytes in either byte order. The instrument speaks little-endian
// (xBigEndian false). Pure functions; the caller provides 4 valid bytes.
#pragma once

#include <cstdint>

namespace Ostrel::Utilities::Tools {

/// Stores in *xValue the number that xBytes[0..3] encode.
void ReadU32(const uint8_t* xBytes, uint32_t* xValue, bool xBigEndian);

/// Writes the 4 bytes of xValue to xBytes[0..3].
void WriteU32(uint32_t xValue, uint8_t* xBytes, bool xBigEndian);

} // namespace Ostrel::Utilities::Tools
