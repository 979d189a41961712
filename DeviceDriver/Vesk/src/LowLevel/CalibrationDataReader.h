// Checks a calibration block and decodes every field of its layout into a read-only property, then derives
// the two pixel-to-band matrices, the stray-light matrix and a usable window reference from the fields.
// Not thread-safe: it writes a property set, which is used by one thread at a time.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/CalibrationDataDefinitions.h"
#include "DeviceDriver/Vesk/src/LowLevel/FlashReader.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

using Utilities::Configuration::Properties;

class CalibrationDataReader {
public:
    /// Takes the block from the instrument's flash (read once and cached there); the flash reader's
    /// failures (0x1081, 0x1082) pass out.
    explicit CalibrationDataReader(const std::shared_ptr<FlashReader>& xFlashReader);
    /// Takes a copy of the given block.
    explicit CalibrationDataReader(const ByteVector& xBlock);

    /// Checks the block and stores its fields and the derived properties in xTarget. Fails with 0x1181 for
    /// a block under 12 bytes, 0x1182 when its Length differs from its size, 0x1183 for a wrong checksum,
    /// 0x1184 when no layout matches its version numbers, 0x1186 when a field lies behind its end, 0x1187
    /// when a band would start above the last sensor pixel that can begin 16, and 0x1203 for an invalid
    /// chip id. Nothing is rolled back: fields stored before a failure stay.
    void ExtractProperties(Properties& xTarget) const;

private:
    void BuildMatrices(Properties& xTarget) const;
    CalibrationMatrix BuildBandMatrix(
        const std::vector<uint32_t>& xStarts, const std::vector<float>& xCoefficients) const;
    StraylightMatrix BuildStrayLightMatrix(Properties& xTarget) const;
    bool IsWindowReferenceCorrupt(Properties& xTarget) const;
    void FixCorruptWindowReference(Properties& xTarget) const;

    ByteVector mBlock;
};

/// Decodes the field xField that starts at xOffset into a read-only property of xTarget and returns the
/// offset behind it. Fails with 0x1185 for an unknown type code and with the field errors of
/// ExtractOnePropertyT.
uint32_t ExtractOneProperty(
    Properties& xTarget, const ByteVector& xBlock, uint32_t xOffset, const CalibrationDataStructure& xField);

/// ExtractOneProperty for element type T. Fails with 0x1186 when the field would end behind the block, and
/// with 0x1203 when the "ChipId" field holds no valid-looking id; nothing is stored then.
template <typename T>
uint32_t ExtractOnePropertyT(
    Properties& xTarget, const ByteVector& xBlock, uint32_t xOffset, const CalibrationDataStructure& xField);

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
