// The four layouts of the calibration block and the window-reference ratio tables: constant data, safe on
// any thread.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// Element types of the calibration fields.
enum CalibrationDataTypeCode : uint32_t {
    kTypeUnsigned8 = 0,
    kTypeSigned8 = 1,
    kTypeUnsigned16 = 2,
    kTypeSigned16 = 3,
    kTypeUnsigned32 = 4,
    kTypeFloat32 = 5,
};

constexpr size_t kCalibrationFieldNameSize = 102;

/// One field of a layout; its name is also the key of the property it becomes.
struct CalibrationDataStructure {
    uint32_t type;
    uint16_t count;
    char name[kCalibrationFieldNameSize];
};

/// One layout: the fields of a block of this version, in block order.
struct CalibrationDataLayoutType {
    uint16_t version;
    const CalibrationDataStructure* fields;
    uint16_t records;
    uint32_t size; ///< bytes in a block of this layout, the sum of its field sizes
};

/// The layouts, oldest first. Each keeps every field of the one before and appends its own.
extern const std::array<CalibrationDataLayoutType, 4> kCalibrationDataLayouts;

/// Emission-to-window ratios of bands 6 to 35 by which a corrupt window reference is recognised.
extern const std::array<float, kSpectralBandCount> kCorruptWindowReferenceRatios;

/// Emission-to-window ratios from which a corrupt window reference is rebuilt.
extern const std::array<float, kSpectralBandCount> kRepairWindowReferenceRatios;

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
