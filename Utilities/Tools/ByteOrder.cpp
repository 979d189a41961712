#include "Utilities/Tools/ByteOrder.h"

namespace Ostrel::Utilities::Tools {

namespace {
constexpr int kBytes = 4;
constexpr int kBitsPerByte = 8;
constexpr uint32_t kByteMask = 0xFF;

// Index of the byte that holds bits 8*xSignificance upward.
constexpr int ByteIndex(int xSignificance, bool xBigEndian)
{
    return xBigEndian ? kBytes - 1 - xSignificance : xSignificance;
}
} // namespace

void ReadU32(const uint8_t* xBytes, uint32_t* xValue, bool xBigEndian)
{
    uint32_t value = 0;
    for (int significance = 0; significance < kBytes; ++significance)
        value |= uint32_t {xBytes[ByteIndex(significance, xBigEndian)]} << (kBitsPerByte * significance);
    *xValue = value;
}

void WriteU32(uint32_t xValue, uint8_t* xBytes, bool xBigEndian)
{
    for (int significance = 0; significance < kBytes; ++significance)
        xBytes[ByteIndex(significance, xBigEndian)]
            = static_cast<uint8_t>((xValue >> (kBitsPerByte * significance)) & kByteMask);
}

} // namespace Ostrel::Utilities::Tools
