// Reads the instrument's flash: the calibration block at address 0, and behind it the user-data area, a
// small directory of numbered entries whose directory and entries each carry a CRC-16.
// Not thread-safe: one caller at a time (the instrument's preparing thread). Each flash read is one
// protocol command under the protocol's own mutex.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// The id of a user-data entry; the directory may hold ids beyond these, and they are kept like any other.
enum class FlashUserDataEntries : uint16_t {
    OEMData = 2,
    Supplier = 3,
};

class FlashReader {
public:
    /// Reads nothing yet.
    explicit FlashReader(std::shared_ptr<VeskProtocol> xProtocol);

    /// The flash size in bytes, from the firmware parameters; asked again while the instrument reports 0.
    uint32_t GetFlashSize() const;

    /// The first xSize bytes of the calibration block, from the cache once it is filled (then at most the
    /// cached bytes). Fails with 0x1081 when xSize exceeds the flash or another number of bytes comes back.
    ByteVector GetPartialCalibrationDataBlock(uint32_t xSize) const;

    /// The Length field of the calibration block. Fails with 0x1082 when the flash is erased or the Length
    /// exceeds 16384, and with the errors of GetPartialCalibrationDataBlock.
    uint32_t GetCalibrationDataSize() const;

    /// The whole calibration block, read once and kept for the reader's life.
    ByteVector GetCalibrationData() const;

    /// The first xSize bytes of the user-data area, which starts behind the calibration block and not
    /// before 8192. Fails with 0x1081 when they would end behind the flash or another number of bytes
    /// comes back, and with the calibration-size errors. Nothing is cached.
    ByteVector GetPartialUserDataBlock(uint32_t xSize) const;

    /// The whole user-data area, as long as its first field says.
    ByteVector GetUserData() const;

    /// Checks the area and stores its entries, the last of an id winning. Fails with 0x1083 to 0x1088 for
    /// an area that is too small, a directory or block that does not fit it, or a CRC that does not match;
    /// entries stored before a failure stay. Nothing outside the given bytes is ever read.
    void InterpretUserDataBlock(const ByteVector& xUserData) const;

    /// Reads and interprets the area while no entry is known.
    void InterpretUserData() const;

    /// A copy of the payload of entry xId. Fails with 0x1089 when there is no such entry.
    ByteVector GetUserDataBlock(FlashUserDataEntries xId) const;

    /// Whether the CRC-16/ARC of xBytes equals xExpected.
    static bool CheckCrc(const ByteVector& xBytes, uint16_t xExpected);

private:
    std::shared_ptr<VeskProtocol> mProtocol;
    mutable ByteVector mCalibrationData;
    mutable std::map<FlashUserDataEntries, ByteVector> mUserDataEntries;
    mutable uint32_t mFlashSize = 0;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
