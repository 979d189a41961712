// Serial numbers of instruments that left production without a supplier entry in their user data
// (inclusive ranges). Constant data, safe on any thread.
#pragma once

#include <array>
#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

struct SerialRangeType {
    uint32_t first;
    uint32_t last;
};

constexpr std::array<SerialRangeType, 6> kSupplierRepairSerials = {{
    {100100, 100210},
    {120000, 120028},
    {120500, 120510},
    {130000, 130089},
    {1000000, 1000690},
    {2000000, 2000291},
}};

/// The supplier those instruments carry.
constexpr const char* kRepairedSupplier = "palvo";

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
