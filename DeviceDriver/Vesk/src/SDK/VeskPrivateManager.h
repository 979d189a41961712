// The private diagnostic interface's own instruments: 127 slots, each holding at most one opened
// command layer, reached by slot number, which is also the instrument's index on USB. A tool opens
// and closes slots, reads firmware parameters and chip id, and takes raw measurements with settings
// of its own, past the device manager and the measurement engine; nothing coordinates these slots
// with the device manager's connection.
//
// Threads: the slot table has no lock of its own; VESK_Private's frame runs one call at a time, with
// every other exported call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "zenta/VeskPrivate.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

class VeskPrivateManager {
public:
    /// Slot numbers run from 0 to 126.
    static constexpr std::size_t kSlotCount = 127;

    /// The one manager, created with its slots empty on first use, once whatever the number of
    /// threads asking. It lives until the library is unloaded, which closes every slot; the end of the
    /// process leaves it whole.
    static std::shared_ptr<VeskPrivateManager> GetInstance();

    VeskPrivateManager() = default;
    VeskPrivateManager(const VeskPrivateManager&) = delete;
    VeskPrivateManager& operator=(const VeskPrivateManager&) = delete;

    /// Non-zero open: opens USB instrument deviceNumber into its slot, unless the slot holds one
    /// already. Zero: closes the slot, if open. A failed open leaves the slot empty and passes the
    /// transport's failure on (0x1001 without such an instrument). Returns 0.
    ZENTA_ResultType OpenClose(VESK_OpenDeviceType* xRecord);

    /// Writes the six firmware parameters to the pointers that are not NULL, then the 8 chip-id bytes.
    /// 0x1043 "Chip ID data too small" when the instrument sends fewer (the parameters are written
    /// by then); request failures pass on. Returns 0.
    ZENTA_ResultType GetFirmwareData(VESK_GetFirmwareDataType* xRecord);

    /// Runs one measurement with the record's settings and writes at most *sampleCount records, one
    /// to each buffer, every 16-bit word widened to 32 bits at its own position; *sampleCount then
    /// holds the number written. Records beyond the buffers are dropped. Nothing is measured when a
    /// pointer that will be written through is NULL. Returns 0.
    ZENTA_ResultType Measure(VESK_RawMeasureSettingsType* xRecord);

private:
    using VeskProtocol_ptr = std::shared_ptr<LowLevel::VeskProtocol>;

    /// Throws 0x3101 "Invalid device number" outside 0 to 126.
    static std::size_t SlotIndex(int32_t xDeviceNumber);
    /// The open protocol of the slot; throws 0x3101 "Device not open" for an empty slot.
    LowLevel::VeskProtocol& OpenSlot(int32_t xDeviceNumber);

    std::array<VeskProtocol_ptr, kSlotCount> mSlots;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
