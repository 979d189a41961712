/*
 * Turns arbitrary bytes into a flash image whose length, checksum and CRC fields agree with its
 * contents, and cuts a simulated instrument's own image down to such bytes. Both directions split
 * at the Length field of the calibration block: what follows it is the user-data area, placed no
 * lower than a minimal start. The gap between the two exists only in the image, not in the input.
 * Fields are altered before the sums that cover them are computed.
 */
#include "fuzz/FlashInput.h"

#include "Simulator/Bus.h"
#include "Simulator/Firmware/FlashImage.h"
#include "Simulator/Instrument.h"

#include <algorithm>

namespace Ostrel::Fuzz {

namespace {

using Simulator::ByteVector;

constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kChecksumOffset = 8;
constexpr std::size_t kHeaderSize = 12;
// From here the offsets count from the start of the user-data area, not of the calibration block.
constexpr std::size_t kDirectorySizeOffset = 6;
constexpr std::size_t kDirectoryOffset = 8;
constexpr std::size_t kDirectoryEntrySize = 4;
// CalibrationScanTime, at the same place in every layout. Its milliseconds are the length of the
// white calibration's scan: a long one is a long calibration, not a fault, and the simulated
// instrument spends real time on every record. So it is kept to what a test can wait for.
constexpr std::size_t kCalibrationScanTimeOffset = 5424;
constexpr uint32_t kLongestCalibrationScanMs = 10000;

// Little-endian: bytes 10 27 00 00 (hex) give 10000. The caller must have checked that four bytes
// exist at xOffset.
uint32_t GetU32(const ByteVector& xBytes, std::size_t xOffset)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(xBytes[xOffset + i]) << (8 * i);
    return value;
}

uint16_t GetU16(const ByteVector& xBytes, std::size_t xOffset)
{
    return static_cast<uint16_t>(xBytes[xOffset] | (xBytes[xOffset + 1] << 8));
}

void PutU32(ByteVector& xBytes, std::size_t xOffset, uint32_t xValue)
{
    for (std::size_t i = 0; i < 4; ++i)
        xBytes[xOffset + i] = static_cast<uint8_t>(xValue >> (8 * i));
}

void PutU16(ByteVector& xBytes, std::size_t xOffset, uint16_t xValue)
{
    xBytes[xOffset] = static_cast<uint8_t>(xValue & 0xFF);
    xBytes[xOffset + 1] = static_cast<uint8_t>(xValue >> 8);
}

// Leaves an area alone when its directory and the CRC behind it do not fit. A directory size of 8
// means entries at 8 and 12 and the directory's CRC at 16, so at least 18 bytes.
void FixUserDataCrcs(ByteVector& xArea)
{
    if (xArea.size() < kDirectoryOffset)
        return;
    const std::size_t directorySize = GetU16(xArea, kDirectorySizeOffset);
    if (kDirectoryOffset + directorySize + 2 > xArea.size())
        return;
    for (std::size_t entry = 0; entry + kDirectoryEntrySize <= directorySize; entry += kDirectoryEntrySize) {
        const std::size_t block = GetU16(xArea, kDirectoryOffset + entry + 2);
        if (block + 2 > xArea.size())
            continue;
        const std::size_t payload = GetU16(xArea, block);
        // A payload of 20 in a block at 100 occupies 102 to 121, its CRC 122 and 123. An entry
        // reaching past the area is skipped, and the others are still handled.
        if (block + 2 + payload + 2 > xArea.size())
            continue;
        PutU16(xArea, block + 2 + payload, Simulator::Crc16(xArea.data() + block + 2, payload));
    }
    // Last, as an entry's block may overlap the directory.
    PutU16(xArea, kDirectoryOffset + directorySize,
        Simulator::Crc16(xArea.data() + kDirectoryOffset, directorySize));
}

} // namespace

ByteVector FlashFromInput(const uint8_t* xData, std::size_t xSize)
{
    ByteVector input(xData, xData + std::min<std::size_t>(xSize, Simulator::kFlashSize));
    // Input too short for a header is all block, which leaves the area empty.
    std::size_t blockSize = input.size();
    if (input.size() >= kHeaderSize)
        blockSize = std::min<std::size_t>(GetU32(input, kLengthOffset), input.size());
    ByteVector block(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(blockSize));
    if (block.size() >= kCalibrationScanTimeOffset + 4)
        PutU32(block, kCalibrationScanTimeOffset,
            std::min(GetU32(block, kCalibrationScanTimeOffset), kLongestCalibrationScanMs));
    // Tested on the block, not the input: a Length of 5 leaves no room for these fields, however
    // long the input is.
    if (block.size() >= kHeaderSize) {
        PutU32(block, kLengthOffset, static_cast<uint32_t>(block.size()));
        PutU32(block, kChecksumOffset, Simulator::CalibrationChecksum(block));
    }
    ByteVector area(input.begin() + static_cast<std::ptrdiff_t>(blockSize), input.end());
    FixUserDataCrcs(area);

    ByteVector flash(Simulator::kFlashSize, Simulator::kErasedByte);
    std::copy(block.begin(), block.end(), flash.begin());
    // Raising the start can push the area's tail past the end of the flash; that tail is dropped.
    const std::size_t start = std::max<std::size_t>(block.size(), Simulator::kUserDataMinimalStart);
    if (start < flash.size())
        std::copy_n(area.begin(), std::min(area.size(), flash.size() - start),
            flash.begin() + static_cast<std::ptrdiff_t>(start));
    return flash;
}

ByteVector FlashSeed(uint16_t xLayout)
{
    Simulator::InstrumentConfigType config;
    config.serialNumber = kFlashSerialNumber;
    config.layoutVersion = xLayout;
    const Simulator::Instrument_ptr instrument = Simulator::Bus::Instance().Plug(config);
    const ByteVector flash = instrument->GetFlashImage();
    Simulator::Bus::Instance().Unplug(instrument);

    const std::size_t blockSize = GetU32(flash, kLengthOffset);
    const std::size_t start = std::max<std::size_t>(blockSize, Simulator::kUserDataMinimalStart);
    // The area's first two bytes hold its total size, which tells where the seed ends.
    const std::size_t areaSize = GetU16(flash, start);
    ByteVector seed(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(blockSize));
    seed.insert(seed.end(), flash.begin() + static_cast<std::ptrdiff_t>(start),
        flash.begin() + static_cast<std::ptrdiff_t>(start + areaSize));
    return seed;
}

} // namespace Ostrel::Fuzz
