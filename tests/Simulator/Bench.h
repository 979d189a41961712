// Test bench for the simulated instrument: sends vendor requests and reads its pipes directly,
// and reads its calibration block back field by field, independently of the firmware's writer.
#pragma once

#include "Simulator/Instrument.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Ostrel::Simulator::Testing {

using RecordType = std::array<uint16_t, 137>;

// Reads four bytes, lowest first: 39 30 00 00 gives 12345. Each byte is widened before its shift,
// because a plain byte is promoted to int and one of 0x80 or more shifted by 24 would not fit. The
// offset is not checked, so xOffset + 3 must lie inside xBytes.
inline uint32_t U32(const ByteVector& xBytes, std::size_t xOffset)
{
    return static_cast<uint32_t>(xBytes[xOffset]) | static_cast<uint32_t>(xBytes[xOffset + 1]) << 8
        | static_cast<uint32_t>(xBytes[xOffset + 2]) << 16 | static_cast<uint32_t>(xBytes[xOffset + 3]) << 24;
}

// No widening is needed here: the promoted int holds the largest result, 0xFFFF.
inline uint16_t U16(const ByteVector& xBytes, std::size_t xOffset)
{
    return static_cast<uint16_t>(xBytes[xOffset] | xBytes[xOffset + 1] << 8);
}

// Copies the bit pattern instead of converting the number, so 00 00 80 3F gives 1.0. Using memcpy
// avoids reading an integer through a float pointer, which the language forbids.
inline float F32(const ByteVector& xBytes, std::size_t xOffset)
{
    const uint32_t bits = U32(xBytes, xOffset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The counterpart of U32, used for request payloads and expected replies: {0x100, 7} gives 00 01
// 00 00 07 00 00 00.
inline ByteVector Le32(std::initializer_list<uint32_t> xValues)
{
    ByteVector out;
    for (uint32_t value : xValues)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

// xLength is the most the caller accepts; a longer reply is cut to it.
inline ControlResultType VendorIn(Instrument& xInstrument, uint8_t xRequest, uint16_t xLength)
{
    return xInstrument.Control(SetupType {0xC0, xRequest, 0, 0, xLength}, {});
}

// The length field is taken from the data and has 16 bits, so xData must not exceed 65535 bytes.
inline ControlResultType VendorOut(Instrument& xInstrument, uint8_t xRequest, const ByteVector& xData)
{
    return xInstrument.Control(SetupType {0x40, xRequest, 0, 0, static_cast<uint16_t>(xData.size())}, xData);
}

/// Reads one transfer of up to xLength bytes from the pipe; the data are ready at once, so this
/// never waits.
inline InTransfer_ptr ReadPipe(Instrument& xInstrument, uint8_t xPipe, std::size_t xLength)
{
    // The transfer may come back unfinished, for instance from an empty pipe. Callers check
    // IsDone(), and cancel an open transfer before they use the pipe again.
    InTransfer_ptr transfer = xInstrument.StartIn(xPipe, xLength);
    transfer->Poll();
    return transfer;
}

// Builds the 12 bytes of request 0x80: four single bytes, then ticks and count as 32-bit numbers.
// Lamp on, no scan, 80 ticks and 3 records give 01 00 00 28, 50 00 00 00, 03 00 00 00.
inline ByteVector MeasurePayload(
    bool xLampOn, bool xScan, uint32_t xTicks, uint32_t xCount, uint8_t xDuty = 40)
{
    ByteVector payload {static_cast<uint8_t>(xLampOn), static_cast<uint8_t>(xScan), 0, xDuty};
    const ByteVector rest = Le32({xTicks, xCount});
    payload.insert(payload.end(), rest.begin(), rest.end());
    return payload;
}

inline std::vector<RecordType> ToRecords(const ByteVector& xBytes)
{
    // A record is 137 words, or 274 bytes. The division drops an incomplete record at the end, and
    // empty input gives no records. Word 4 of record 2 lies at 2 * 274 + 8 = 556.
    std::vector<RecordType> records(xBytes.size() / 274);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t w = 0; w < 137; ++w)
            records[r][w] = U16(xBytes, r * 274 + 2 * w);
    return records;
}

/// A counted measurement, read as one transfer.
inline std::vector<RecordType> Measure(
    Instrument& xInstrument, bool xLampOn, uint32_t xTicks, uint32_t xCount)
{
    // EXPECT is used because the fatal ASSERT macros only compile in functions that return void.
    EXPECT_EQ(VendorOut(xInstrument, 0x80, MeasurePayload(xLampOn, false, xTicks, xCount)).status,
        TransferStatus::Completed);
    // The count is widened to size_t before the multiplication. The read asks for exactly the
    // announced records, so it can finish without a shorter packet behind them.
    InTransfer_ptr transfer = ReadPipe(xInstrument, 1, std::size_t {xCount} * 274);
    EXPECT_TRUE(transfer->IsDone());
    EXPECT_EQ(transfer->GetStatus(), TransferStatus::Completed);
    return ToRecords(transfer->GetData());
}

/// An uncounted scan, read in chunks of 448 records until a shorter chunk ends it.
inline std::vector<RecordType> Scan(
    Instrument& xInstrument, uint32_t xTicks, std::vector<std::size_t>* xChunks = nullptr)
{
    // A count of 0 with the scan flag set leaves the end to the instrument, so the loop below has
    // to find it from the chunk sizes.
    EXPECT_EQ(VendorOut(xInstrument, 0x80, MeasurePayload(true, true, xTicks, 0)).status,
        TransferStatus::Completed);
    ByteVector all;
    for (;;) {
        InTransfer_ptr transfer = ReadPipe(xInstrument, 1, 122752);
        EXPECT_TRUE(transfer->IsDone());
        const ByteVector chunk = transfer->GetData();
        if (xChunks)
            xChunks->push_back(chunk.size());
        all.insert(all.end(), chunk.begin(), chunk.end());
        // 122752 is 448 * 274. A full chunk may have more behind it, so a scan of exactly 448
        // records needs a second, empty chunk to end; that one is recorded in xChunks too.
        if (chunk.size() < 122752 || !transfer->IsDone())
            break;
    }
    return ToRecords(all);
}

/// The calibration block read back from the flash, field by field in the order of the layouts.
struct DecodedCalibrationType {
    uint16_t version = 0;
    uint16_t compatibility = 0;
    uint32_t length = 0;
    uint32_t checksum = 0;
    ByteVector chipId;
    std::string serial;
    std::array<uint32_t, 36> reflectanceStart {};
    std::vector<float> reflectanceCoefficients;
    std::array<uint32_t, 36> emissionStart {};
    std::vector<float> emissionCoefficients;
    std::array<double, 4> linearization {};
    std::array<double, 36> reflectanceReference {};
    std::array<double, 36> emissionReference {};
    std::array<double, 36> ambientReference {};
    uint16_t minimal = 0, optimal = 0, maximal = 0, saturation = 0;
    float calibrationIntegrationTime = 0;
    uint16_t invalidSampleTime = 0;
    uint32_t calibrationScanTime = 0;
    std::vector<int16_t> strayReduction;
    // Stands for blocks older than version 4, which do not store the scale. Going through float
    // gives the value a stored 0.001F would decode to, which differs from the double 0.001.
    double strayScale = static_cast<double>(0.001F);
    std::array<double, 36> windowReference {};
    std::size_t end = 0; ///< the offset behind the last field
};

// Walks the block with one running offset, so the order of the reads is the layout and leaving one
// out shifts everything after it. The bounds are not checked: xFlash must hold the whole block.
// The end is 8020 before version 4, 8024 for 4, 8168 for 5 and 8169 from 6 on.
inline DecodedCalibrationType DecodeCalibration(const ByteVector& xFlash)
{
    DecodedCalibrationType d;
    std::size_t at = 0;
    // The comma operator moves the offset first, and the value is then read from where it stood
    // before.
    auto u16 = [&] { return static_cast<uint16_t>((at += 2, U16(xFlash, at - 2))); };
    auto u32 = [&] { return (at += 4, U32(xFlash, at - 4)); };
    auto f32 = [&] { return (at += 4, F32(xFlash, at - 4)); };
    d.version = u16();
    d.compatibility = u16();
    d.length = u32();
    d.checksum = u32();
    u32(); // production number
    // The header fields above take 16 bytes. This copy does not move the offset, so it is set to
    // 24 by hand.
    d.chipId.assign(xFlash.begin() + 16, xFlash.begin() + 24);
    at = 24;
    // The serial number ends at a zero byte or after 16 characters, whichever comes first; the
    // offset then goes to 40 whatever its length.
    for (std::size_t i = 0; i < 16 && xFlash[at + i] != 0; ++i)
        d.serial.push_back(static_cast<char>(xFlash[at + i]));
    at = 40;
    for (auto& s : d.reflectanceStart)
        s = u32();
    for (int i = 0; i < 576; ++i)
        d.reflectanceCoefficients.push_back(f32());
    for (auto& s : d.emissionStart)
        s = u32();
    for (int i = 0; i < 576; ++i)
        d.emissionCoefficients.push_back(f32());
    for (auto& c : d.linearization)
        c = f32();
    at += 16; // high gain
    for (auto& r : d.reflectanceReference)
        r = f32();
    for (auto& r : d.emissionReference)
        r = f32();
    for (auto& r : d.ambientReference)
        r = f32();
    d.minimal = u16();
    d.optimal = u16();
    d.maximal = u16();
    d.saturation = u16();
    d.calibrationIntegrationTime = f32();
    u32(); // preheat
    u32(); // wait
    u16(); // duty
    d.invalidSampleTime = u16();
    d.calibrationScanTime = u32();
    for (int i = 0; i < 1296; ++i)
        d.strayReduction.push_back(static_cast<int16_t>(u16()));
    // Has to follow the reading of the emission reference. Versions below 5 have no window
    // reference of their own and keep this copy.
    d.windowReference = d.emissionReference;
    if (d.version >= 4)
        d.strayScale = f32();
    if (d.version >= 5)
        for (auto& r : d.windowReference)
            r = f32();
    if (d.version >= 6)
        ++at;
    d.end = at;
    return d;
}

} // namespace Ostrel::Simulator::Testing
