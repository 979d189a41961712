#include "Simulator/Firmware/FlashImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace Ostrel::Simulator {

namespace {

constexpr uint16_t kCrc16Reflected = 0xA001; // 0x8005 bit-reversed
constexpr uint8_t kCrc8Reflected = 0x8C; // 0x31 bit-reversed
constexpr uint8_t kChipFamily = 0x02;
constexpr std::size_t kSerialField = 16;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kChecksumOffset = 8;
constexpr std::size_t kUserDataHeader = 8;

class Writer {
public:
    void U8(uint8_t xValue) { mBytes.push_back(xValue); }
    void U16(uint16_t xValue)
    {
        U8(static_cast<uint8_t>(xValue & 0xFF));
        U8(static_cast<uint8_t>(xValue >> 8));
    }
    void U32(uint32_t xValue)
    {
        U16(static_cast<uint16_t>(xValue & 0xFFFF));
        U16(static_cast<uint16_t>(xValue >> 16));
    }
    void F32(float xValue) { U32(std::bit_cast<uint32_t>(xValue)); }
    void Bytes(const ByteVector& xBytes) { mBytes.insert(mBytes.end(), xBytes.begin(), xBytes.end()); }
    template <typename T, std::size_t N> void U32s(const std::array<T, N>& xValues)
    {
        for (T value : xValues)
            U32(value);
    }
    template <std::size_t N> void F32s(const std::array<float, N>& xValues)
    {
        for (float value : xValues)
            F32(value);
    }
    void PutU32At(std::size_t xOffset, uint32_t xValue)
    {
        for (std::size_t i = 0; i < 4; ++i)
            mBytes[xOffset + i] = static_cast<uint8_t>(xValue >> (8 * i));
    }
    void PutU16At(std::size_t xOffset, uint16_t xValue)
    {
        mBytes[xOffset] = static_cast<uint8_t>(xValue & 0xFF);
        mBytes[xOffset + 1] = static_cast<uint8_t>(xValue >> 8);
    }
    ByteVector& Get() { return mBytes; }

private:
    ByteVector mBytes;
};

} // namespace

uint16_t Crc16(const uint8_t* xBytes, std::size_t xLength)
{
    uint16_t crc = 0;
    for (std::size_t i = 0; i < xLength; ++i) {
        crc ^= xBytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kCrc16Reflected)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint8_t Crc8(const uint8_t* xBytes, std::size_t xLength)
{
    uint8_t crc = 0;
    for (std::size_t i = 0; i < xLength; ++i) {
        crc ^= xBytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ kCrc8Reflected)
                            : static_cast<uint8_t>(crc >> 1);
    }
    return crc;
}

uint32_t CalibrationChecksum(const ByteVector& xBlock)
{
    uint32_t sum = 0;
    for (std::size_t offset = 0; offset < xBlock.size(); offset += 4) {
        if (offset == kChecksumOffset)
            continue;
        uint32_t word = 0;
        for (std::size_t i = 0; i < 4 && offset + i < xBlock.size(); ++i)
            word |= static_cast<uint32_t>(xBlock[offset + i]) << (8 * i);
        sum += word;
    }
    return sum;
}

ByteVector MakeChipId(const std::string& xSerialNumber)
{
    // FNV-1a of the serial number gives the six unique bytes.
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (char c : xSerialNumber) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ULL;
    }
    ByteVector id {kChipFamily};
    for (int i = 0; i < 6; ++i)
        id.push_back(static_cast<uint8_t>(hash >> (8 * i)));
    id.push_back(Crc8(id.data(), id.size()));
    return id;
}

ByteVector BuildCalibrationBlock(uint16_t xLayout, uint16_t xCompatibilityVersion, uint32_t xProductionNumber,
    const ByteVector& xChipId, const std::string& xSerialNumber, const CalibrationDataType& xData)
{
    if (xLayout < 3 || xLayout > 6)
        throw std::invalid_argument("calibration layout must be 3 to 6");
    Writer w;
    w.U16(xLayout);
    w.U16(xCompatibilityVersion);
    w.U32(0); // Length, filled in below
    w.U32(0); // Checksum, filled in below
    w.U32(xProductionNumber);
    w.Bytes(xChipId);
    ByteVector serial(kSerialField, 0);
    std::copy_n(xSerialNumber.begin(), std::min(xSerialNumber.size(), kSerialField), serial.begin());
    w.Bytes(serial);
    w.U32s(xData.reflectanceMatrixStart);
    w.F32s(xData.reflectanceMatrixCoefficients);
    w.U32s(xData.emissionMatrixStart);
    w.F32s(xData.emissionMatrixCoefficients);
    w.F32s(xData.linearizationLowGain);
    w.F32s(xData.linearizationHighGain);
    w.F32s(xData.reflectanceReference);
    w.F32s(xData.emissionReference);
    w.F32s(xData.ambientReference);
    w.U16(xData.minimalSensorValue);
    w.U16(xData.optimalSensorValue);
    w.U16(xData.maximalSensorValue);
    w.U16(xData.saturationLimit);
    w.F32(xData.calibrationIntegrationTime);
    w.U32(xData.ledPreheatTime);
    w.U32(xData.ledWaitTime);
    w.U16(xData.ledHoldTemperatureDuty);
    w.U16(xData.invalidSampleTime);
    w.U32(xData.calibrationScanTime);
    for (int16_t value : xData.strayLightReduction)
        w.U16(static_cast<uint16_t>(value));
    if (xLayout >= 4)
        w.F32(xData.strayLightScale);
    if (xLayout >= 5)
        w.F32s(xData.windowReference);
    if (xLayout >= 6)
        w.U8(xData.adcType);
    w.PutU32At(kLengthOffset, static_cast<uint32_t>(w.Get().size()));
    w.PutU32At(kChecksumOffset, CalibrationChecksum(w.Get()));
    return w.Get();
}

ByteVector BuildUserDataArea(const std::vector<UserDataEntryType>& xEntries)
{
    Writer w;
    w.U16(0); // total size, filled in below
    w.U32(0); // not interpreted
    const auto directorySize = static_cast<uint16_t>(4 * xEntries.size());
    w.U16(directorySize);
    std::size_t blockOffset = kUserDataHeader + directorySize + 2;
    for (const UserDataEntryType& entry : xEntries) {
        w.U16(entry.id);
        w.U16(static_cast<uint16_t>(blockOffset));
        blockOffset += 2 + entry.payload.size() + 2;
    }
    w.U16(Crc16(w.Get().data() + kUserDataHeader, directorySize));
    for (const UserDataEntryType& entry : xEntries) {
        w.U16(static_cast<uint16_t>(entry.payload.size()));
        w.Bytes(entry.payload);
        w.U16(Crc16(entry.payload.data(), entry.payload.size()));
    }
    w.PutU16At(0, static_cast<uint16_t>(w.Get().size()));
    return w.Get();
}

ByteVector BuildFlash(const ByteVector& xCalibrationBlock, const std::optional<ByteVector>& xUserData)
{
    ByteVector flash(kFlashSize, kErasedByte);
    std::copy_n(xCalibrationBlock.begin(), std::min<std::size_t>(xCalibrationBlock.size(), kFlashSize),
        flash.begin());
    if (xUserData) {
        const std::size_t start = std::max<std::size_t>(xCalibrationBlock.size(), kUserDataMinimalStart);
        if (start + xUserData->size() > kFlashSize)
            throw std::invalid_argument("user data do not fit the flash");
        std::copy(xUserData->begin(), xUserData->end(), flash.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return flash;
}

} // namespace Ostrel::Simulator
