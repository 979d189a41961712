// Flash contents built in the tests from the layout of the instrument's flash: a calibration header at
// address 0 and the user-data area (u16 total size, 4 free bytes, u16 directory size, directory of u16 id
// and u16 block offset, u16 CRC-16 of the directory; blocks of u16 length, payload, u16 CRC-16).
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing {

/// CRC-16/ARC bit by bit (0x8005 reflected as 0xA001, initial 0, no final XOR).
inline uint16_t Crc16Arc(const ByteVector& xBytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : xBytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

inline void PutU16(ByteVector& xBytes, size_t xOffset, uint32_t xValue)
{
    xBytes[xOffset] = static_cast<uint8_t>(xValue);
    xBytes[xOffset + 1] = static_cast<uint8_t>(xValue >> 8);
}

inline void PutU32(ByteVector& xBytes, size_t xOffset, uint32_t xValue)
{
    for (int i = 0; i < 4; ++i)
        xBytes[xOffset + i] = static_cast<uint8_t>(xValue >> (8 * i));
}

struct UserDataEntry {
    uint16_t id;
    ByteVector payload;
    bool corruptCrc = false;
};

/// A well-formed user-data area holding the entries in directory order, blocks behind the directory.
inline ByteVector UserDataArea(const std::vector<UserDataEntry>& xEntries)
{
    const size_t directorySize = 4 * xEntries.size();
    size_t size = 8 + directorySize + 2;
    for (const auto& entry : xEntries)
        size += 4 + entry.payload.size();
    ByteVector area(size, 0);
    PutU16(area, 0, static_cast<uint32_t>(size));
    PutU16(area, 6, static_cast<uint32_t>(directorySize));
    size_t block = 8 + directorySize + 2;
    for (size_t i = 0; i < xEntries.size(); ++i) {
        const auto& entry = xEntries[i];
        PutU16(area, 8 + 4 * i, entry.id);
        PutU16(area, 8 + 4 * i + 2, static_cast<uint32_t>(block));
        PutU16(area, block, static_cast<uint32_t>(entry.payload.size()));
        std::copy(
            entry.payload.begin(), entry.payload.end(), area.begin() + static_cast<ptrdiff_t>(block + 2));
        const uint16_t crc = Crc16Arc(entry.payload);
        PutU16(area, block + 2 + entry.payload.size(), entry.corruptCrc ? crc ^ 0x0100u : crc);
        block += 4 + entry.payload.size();
    }
    const ByteVector directory(area.begin() + 8, area.begin() + static_cast<ptrdiff_t>(8 + directorySize));
    PutU16(area, 8 + directorySize, Crc16Arc(directory));
    return area;
}

/// An erased flash of xSize bytes with a calibration header whose Length is xLength and, when given, the
/// user-data area where the flash reader looks for it.
inline ByteVector FlashWith(uint32_t xSize, uint32_t xLength, const ByteVector& xUserData = {})
{
    ByteVector flash(xSize, 0xFF);
    PutU16(flash, 0, 6);
    PutU16(flash, 2, 6);
    PutU32(flash, 4, xLength);
    const size_t start = std::max<uint32_t>(xLength, 8192);
    std::copy(xUserData.begin(), xUserData.end(), flash.begin() + static_cast<ptrdiff_t>(start));
    return flash;
}

/// The reply of request 0x86 for a flash of xBlocks blocks of xBlockSize bytes.
inline ByteVector FirmwareReply(uint32_t xBlocks, uint32_t xBlockSize, uint32_t xMajor = 1,
    uint32_t xMinor = 31, uint32_t xTickDuration = 1000)
{
    ByteVector reply(24, 0);
    PutU32(reply, 0, xMajor);
    PutU32(reply, 4, xMinor);
    PutU32(reply, 8, xTickDuration);
    PutU32(reply, 12, 1);
    PutU32(reply, 16, xBlocks);
    PutU32(reply, 20, xBlockSize);
    return reply;
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing
