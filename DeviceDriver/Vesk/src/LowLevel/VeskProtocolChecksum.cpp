#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocolChecksum.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <numeric>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

namespace {
constexpr size_t kChipIdSize = 8;

// Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1), least significant bit first, run as one division of
// the id read as a little-endian number: the remainder is zero exactly when byte 7 is the CRC of the rest.
constexpr uint64_t kCrc8Divisor = 0x119;
constexpr int kCrc8DataBits = 56;

// The checksum word's place in the calibration block.
constexpr size_t kChecksumWord = 2;
} // namespace

ChipID::ChipID(const ByteVector& xBytes)
    : mBytes(xBytes)
{
}

void ChipID::CheckSizeAndContent() const
{
    if (mBytes.size() != kChipIdSize)
        throw VeskException(LowLevelError::InvalidChipId, "Invalid chip id checksum size", Here());
    if (std::accumulate(mBytes.begin(), mBytes.end(), 0u) == 0)
        throw VeskException(LowLevelError::InvalidChipId, "Invalid chip id", Here());
}

bool ChipID::IsValid() const
{
    CheckSizeAndContent();
    auto v = BytesToValue<uint64_t>(mBytes, false, 0);
    for (int bit = 0; bit < kCrc8DataBits; ++bit) {
        if (v & 1)
            v ^= kCrc8Divisor;
        v >>= 1;
    }
    return v == 0;
}

std::string ChipID::ToString() const
{
    CheckSizeAndContent();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < kChipIdSize; ++i) {
        text += kDigits[mBytes[i] >> 4];
        text += kDigits[mBytes[i] & 0xF];
        if (i == 0)
            text += '-';
    }
    return text;
}

uint32_t CalculateChecksum(const ByteVector& xBlock)
{
    return SumWords(BytesToVector<uint32_t>(xBlock, false, true));
}

uint32_t SumWords(const std::vector<uint32_t>& xWords)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < xWords.size(); ++i)
        if (i != kChecksumWord)
            sum += xWords[i];
    return sum;
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
