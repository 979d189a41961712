#include "DeviceDriver/Vesk/src/LowLevel/FlashReader.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocolChecksum.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <limits>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

namespace {
constexpr uint32_t kCalibrationAddress = 0;
constexpr uint32_t kCalibrationHeaderSize = 8;
constexpr uint32_t kLengthOffset = 4;
constexpr uint32_t kErasedFlash = 0xFFFFFFFF;
constexpr uint32_t kMaxCalibrationSize = 16384;
constexpr uint32_t kMinUserDataStart = 8192;

// The user-data area: u16 total size, 4 bytes we do not interpret, u16 directory size, the directory of
// (u16 id, u16 block offset) entries, and the directory's CRC-16.
constexpr uint32_t kTotalSizeFieldSize = 2;
constexpr uint32_t kDirectorySizeOffset = 6;
constexpr uint32_t kDirectoryOffset = 8;
constexpr uint32_t kMinUserDataSize = 8;
constexpr uint32_t kDirectoryEntrySize = 4;
constexpr uint32_t kFieldSize = 2;

uint16_t ReadU16(const ByteVector& xBytes, uint32_t xOffset)
{
    return BytesToValue<uint16_t>(xBytes, false, xOffset);
}

ByteVector Slice(const ByteVector& xBytes, uint32_t xOffset, uint32_t xSize)
{
    return ByteVector(xBytes.begin() + xOffset, xBytes.begin() + xOffset + xSize);
}

void CheckReadSize(uint32_t xExpected, size_t xActual)
{
    if (xActual != xExpected)
        throw VeskException(LowLevelError::FlashSize,
            MessageText("Flash block size not right size. Expected: %1%; Actual: %2%", xExpected, xActual),
            Here());
}
} // namespace

FlashReader::FlashReader(std::shared_ptr<VeskProtocol> xProtocol)
    : mProtocol(std::move(xProtocol))
{
}

uint32_t FlashReader::GetFlashSize() const
{
    if (mFlashSize == 0) {
        const FirmwareParameterType parameter = mProtocol->GetFirmwareParameter();
        // A product beyond 32 bits is held at the largest size rather than wrapped to a small one.
        const uint64_t size = uint64_t {parameter.NumberOfFlashBlocks} * parameter.FlashBlockSize;
        mFlashSize = static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
    }
    return mFlashSize;
}

ByteVector FlashReader::GetPartialCalibrationDataBlock(uint32_t xSize) const
{
    const uint32_t flashSize = GetFlashSize();
    if (xSize > flashSize)
        throw VeskException(LowLevelError::FlashSize,
            MessageText("Invalid calibration data - reported size bigger than flash size. (%1% > %2%)", xSize,
                flashSize),
            Here());
    ByteVector block;
    if (mCalibrationData.empty())
        block = mProtocol->ReadFlash(kCalibrationAddress, xSize);
    else
        block = Slice(mCalibrationData, 0, std::min<uint32_t>(xSize, mCalibrationData.size()));
    CheckReadSize(xSize, block.size());
    return block;
}

uint32_t FlashReader::GetCalibrationDataSize() const
{
    const ByteVector header = GetPartialCalibrationDataBlock(kCalibrationHeaderSize);
    const auto length = BytesToValue<uint32_t>(header, false, kLengthOffset);
    if (length == kErasedFlash)
        throw VeskException(LowLevelError::CalibrationSize, "Device contains no calibration data", Here());
    if (length > kMaxCalibrationSize)
        throw VeskException(LowLevelError::CalibrationSize,
            MessageText("Invalid Calibration data - reported size bigger than flash size. (%1% > %2%)",
                length, kMaxCalibrationSize),
            Here());
    return length;
}

ByteVector FlashReader::GetCalibrationData() const
{
    if (mCalibrationData.empty()) {
        const uint32_t size = GetCalibrationDataSize();
        mCalibrationData = GetPartialCalibrationDataBlock(size);
    }
    return mCalibrationData;
}

ByteVector FlashReader::GetPartialUserDataBlock(uint32_t xSize) const
{
    const uint32_t start = std::max(GetCalibrationDataSize(), kMinUserDataStart);
    const uint32_t flashSize = GetFlashSize();
    if (uint64_t {start} + xSize > flashSize) {
        const uint32_t room = flashSize > start ? flashSize - start : 0;
        throw VeskException(LowLevelError::FlashSize,
            MessageText("Invalid User data - reported size bigger than flash size. (%1% > %2%)", xSize, room),
            Here());
    }
    ByteVector block = mProtocol->ReadFlash(start, xSize);
    CheckReadSize(xSize, block.size());
    return block;
}

ByteVector FlashReader::GetUserData() const
{
    const ByteVector sizeField = GetPartialUserDataBlock(kTotalSizeFieldSize);
    return GetPartialUserDataBlock(ReadU16(sizeField, 0));
}

void FlashReader::InterpretUserDataBlock(const ByteVector& xUserData) const
{
    const auto size
        = static_cast<uint32_t>(std::min<size_t>(xUserData.size(), std::numeric_limits<uint32_t>::max()));
    if (size < kMinUserDataSize)
        throw VeskException(LowLevelError::UserDataTooSmall,
            MessageText("User data block is too small. Must be at least %1% bytes", kMinUserDataSize),
            Here());

    const uint32_t directorySize = ReadU16(xUserData, kDirectorySizeOffset);
    // A directory that is no whole number of entries would take its last block offset from the CRC or
    // from the bytes behind it.
    if (kDirectoryOffset + directorySize + kFieldSize > size || directorySize % kDirectoryEntrySize != 0)
        throw VeskException(LowLevelError::DirectorySize,
            MessageText("Wrong entry for directory size. User data size: %1%; Directory size: %2%", size,
                directorySize),
            Here());
    if (!CheckCrc(Slice(xUserData, kDirectoryOffset, directorySize),
            ReadU16(xUserData, kDirectoryOffset + directorySize)))
        throw VeskException(LowLevelError::DirectoryCrc, "Wrong crc for user data directory", Here());

    for (uint32_t position = 0; position < directorySize; position += kDirectoryEntrySize) {
        const auto id = static_cast<FlashUserDataEntries>(ReadU16(xUserData, kDirectoryOffset + position));
        const uint32_t block = ReadU16(xUserData, kDirectoryOffset + position + kFieldSize);
        if (block + kFieldSize > size)
            throw VeskException(
                LowLevelError::EntryOutside, "Directory entry points over end of user data", Here());
        const uint32_t length = ReadU16(xUserData, block);
        if (block + length + 2 * kFieldSize > size)
            throw VeskException(LowLevelError::BlockSize, "Wrong entry for user block size", Here());
        ByteVector payload = Slice(xUserData, block + kFieldSize, length);
        if (!CheckCrc(payload, ReadU16(xUserData, block + kFieldSize + length)))
            throw VeskException(LowLevelError::BlockCrc, "Wrong crc for user data block", Here());
        mUserDataEntries[id] = std::move(payload);
    }
}

void FlashReader::InterpretUserData() const
{
    if (mUserDataEntries.empty())
        InterpretUserDataBlock(GetUserData());
}

ByteVector FlashReader::GetUserDataBlock(FlashUserDataEntries xId) const
{
    InterpretUserData();
    const auto entry = mUserDataEntries.find(xId);
    if (entry == mUserDataEntries.end())
        throw VeskException(LowLevelError::NoSuchEntry,
            MessageText("No user data entry for %1%", static_cast<unsigned>(xId)), Here());
    return entry->second;
}

bool FlashReader::CheckCrc(const ByteVector& xBytes, uint16_t xExpected)
{
    // CRC-16/ARC: polynomial 0x8005, reflected, initial value 0, no final XOR.
    boost::crc_16_type crc;
    crc.process_bytes(xBytes.data(), xBytes.size());
    return crc.checksum() == xExpected;
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
