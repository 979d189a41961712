// Calibration blocks built in the tests from the written layout: every field at its offset, the Length
// set to the block's size and the checksum (the sum of the little-endian words but the checksum's own)
// filled in last.
#pragma once

#include "tests/DeviceDriver/Vesk/LowLevel/FlashImage.h"

#include <bit>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing {

struct FieldPlace {
    uint32_t offset;
    uint32_t size;
};

/// Offsets and sizes of the fields, from the layout table; a field exists from its layout on.
inline const std::map<std::string, FieldPlace>& FieldPlaces()
{
    static const std::map<std::string, FieldPlace> places = {
        {"Version", {0, 2}},
        {"CompatibilityVersion", {2, 2}},
        {"Length", {4, 4}},
        {"Checksum", {8, 4}},
        {"ProductionNumber", {12, 4}},
        {"ChipId", {16, 8}},
        {"SerialNumber", {24, 16}},
        {"ReflectanceMatrixStart", {40, 144}},
        {"ReflectanceMatrixCoefficients", {184, 2304}},
        {"EmissionMatrixStart", {2488, 144}},
        {"EmissionMatrixCoefficients", {2632, 2304}},
        {"LinearizationLowGain", {4936, 16}},
        {"LinearizationHighGain", {4952, 16}},
        {"ReflectanceReference", {4968, 144}},
        {"EmissionReference", {5112, 144}},
        {"AmbientReference", {5256, 144}},
        {"MinimalSensorValue", {5400, 2}},
        {"OptimalSensorValue", {5402, 2}},
        {"MaximalSensorValue", {5404, 2}},
        {"SaturationLimit", {5406, 2}},
        {"CalibrationIntegrationTime", {5408, 4}},
        {"LedPreheatTime", {5412, 4}},
        {"LedWaitTime", {5416, 4}},
        {"LedHoldTemperatureDuty", {5420, 2}},
        {"InvalidSampleTime", {5422, 2}},
        {"CalibrationScanTime", {5424, 4}},
        {"StrayLightReduction", {5428, 2592}},
        {"StrayLightScale", {8020, 4}},
        {"WindowReference", {8024, 144}},
        {"ADCType", {8168, 1}},
    };
    return places;
}

/// Block size of each layout.
inline uint32_t LayoutSize(uint16_t xVersion)
{
    switch (xVersion) {
    case 3:
        return 8020;
    case 4:
        return 8024;
    case 5:
        return 8168;
    default:
        return 8169;
    }
}

class CalibrationBlock {
public:
    /// A block of the layout xVersion (extended to xSize bytes when larger), with a valid chip id and
    /// every band starting at pixel 0.
    explicit CalibrationBlock(uint16_t xVersion, uint32_t xSize = 0)
        : mBytes(std::max(xSize, LayoutSize(xVersion)), 0)
    {
        PutU16(mBytes, 0, xVersion);
        PutU16(mBytes, 2, xVersion);
        SetBytes("ChipId", {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2});
    }

    CalibrationBlock& SetU16(const std::string& xField, uint32_t xValue, size_t xIndex = 0)
    {
        PutU16(mBytes, At(xField, xIndex * 2, 2), xValue);
        return *this;
    }
    CalibrationBlock& SetU32(const std::string& xField, uint32_t xValue, size_t xIndex = 0)
    {
        PutU32(mBytes, At(xField, xIndex * 4, 4), xValue);
        return *this;
    }
    CalibrationBlock& SetFloat(const std::string& xField, float xValue, size_t xIndex = 0)
    {
        return SetU32(xField, std::bit_cast<uint32_t>(xValue), xIndex);
    }
    CalibrationBlock& SetBytes(const std::string& xField, const ByteVector& xBytes)
    {
        std::copy(xBytes.begin(), xBytes.end(),
            mBytes.begin() + static_cast<std::ptrdiff_t>(At(xField, 0, xBytes.size())));
        return *this;
    }

    /// The finished block: Length and checksum filled in unless the test set its own.
    ByteVector Bytes(bool xFillLength = true, bool xFillChecksum = true) const
    {
        ByteVector bytes = mBytes;
        if (xFillLength)
            PutU32(bytes, 4, static_cast<uint32_t>(bytes.size()));
        if (xFillChecksum)
            PutU32(bytes, 8, Checksum(bytes));
        return bytes;
    }

    static uint32_t Checksum(const ByteVector& xBytes)
    {
        uint32_t sum = 0;
        for (size_t offset = 0; offset < xBytes.size(); offset += 4) {
            uint32_t word = 0;
            for (size_t i = 0; i < 4 && offset + i < xBytes.size(); ++i)
                word |= uint32_t {xBytes[offset + i]} << (8 * i);
            if (offset != 8)
                sum += word;
        }
        return sum;
    }

private:
    size_t At(const std::string& xField, size_t xWithin, size_t xSize) const
    {
        const FieldPlace place = FieldPlaces().at(xField);
        if (xWithin + xSize > place.size || place.offset + xWithin + xSize > mBytes.size())
            throw std::out_of_range(xField);
        return place.offset + xWithin;
    }

    ByteVector mBytes;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing
