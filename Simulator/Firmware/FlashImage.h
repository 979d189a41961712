// The flash memory of the simulated instrument as the factory writes it: the calibration block at
// address 0 in one of the layouts 3 to 6, and behind it the user-data area, a directory of
// numbered entries guarded by CRC-16. Free functions; any thread.
#pragma once

#include "Simulator/Optics/CalibrationDataType.h"
#include "Simulator/SimulatorTypes.h"

#include <string>
#include <vector>

namespace Ostrel::Simulator {

constexpr uint32_t kFlashBlockCount = 128;
constexpr uint32_t kFlashBlockSize = 256;
constexpr uint32_t kFlashSize = kFlashBlockCount * kFlashBlockSize;
constexpr uint32_t kUserDataMinimalStart = 8192;
constexpr uint8_t kErasedByte = 0xFF;

/// CRC-16 with polynomial 0x8005, reflected, initial value 0, no final XOR.
uint16_t Crc16(const uint8_t* xBytes, std::size_t xLength);
/// The 1-Wire CRC-8: polynomial x^8 + x^5 + x^4 + 1, reflected, initial value 0.
uint8_t Crc8(const uint8_t* xBytes, std::size_t xLength);
/// The sum of the block's little-endian 32-bit words (zero-padded), word 2 counted as 0.
uint32_t CalibrationChecksum(const ByteVector& xBlock);

/// A chip id for the serial number: family byte 0x02, six bytes from the serial number, and
/// its CRC-8 byte.
ByteVector MakeChipId(const std::string& xSerialNumber);

/// The calibration block of layout xLayout (3 to 6): header with Length and Checksum filled in,
/// the instrument's identity and the calibration values.
ByteVector BuildCalibrationBlock(uint16_t xLayout, uint16_t xCompatibilityVersion, uint32_t xProductionNumber,
    const ByteVector& xChipId, const std::string& xSerialNumber, const CalibrationDataType& xData);

/// The user-data area: total size, directory of the entries in the given order, the blocks.
ByteVector BuildUserDataArea(const std::vector<UserDataEntryType>& xEntries);

/// The whole flash (kFlashSize bytes, erased where nothing is written): the block at 0 and the
/// user-data area, when given, at the larger of the block's length and 8192.
ByteVector BuildFlash(const ByteVector& xCalibrationBlock, const std::optional<ByteVector>& xUserData);

} // namespace Ostrel::Simulator
