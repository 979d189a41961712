// The table that turns the library's internal error numbers into the public result codes of the C
// interface. A constant: built by the compiler, never changed, safe on any thread and usable while
// the library is still being loaded or already being unloaded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

using ResultCodeEntryType = std::pair<int32_t, ZENTA_ResultType>;

// clang-format off
/// Every internal number that has a public code, in ascending order, each once. A number missing
/// here reports ZENTA_UNKNOWN_ERROR.
inline constexpr auto smResultCodeTable = std::to_array<ResultCodeEntryType>({
    {0, ZENTA_NO_ERROR},
    // USB transport
    {0x1001, ZENTA_NOT_CONNECTED},
    {0x1002, ZENTA_DEVICE_NOT_OPEN}, {0x1003, ZENTA_DEVICE_NOT_OPEN},
    {0x1004, ZENTA_DEVICE_COMMUNICATION_ERROR}, {0x1005, ZENTA_DEVICE_COMMUNICATION_ERROR},
    {0x1006, ZENTA_DEVICE_COMMUNICATION_ERROR}, {0x1007, ZENTA_DEVICE_COMMUNICATION_ERROR},
    {0x1008, ZENTA_OTHER_ERROR},
    {0x1009, ZENTA_DEVICE_NOT_OPEN}, {0x100a, ZENTA_DEVICE_NOT_OPEN},
    // instrument protocol
    {0x1042, ZENTA_DEVICE_COMMUNICATION_ERROR},
    {0x1043, ZENTA_OTHER_ERROR}, {0x1044, ZENTA_OTHER_ERROR}, {0x1045, ZENTA_OTHER_ERROR},
    // flash
    {0x1081, ZENTA_INVALID_DEVICE_DATA}, {0x1082, ZENTA_INVALID_DEVICE_DATA},
    {0x1083, ZENTA_INVALID_DEVICE_DATA}, {0x1084, ZENTA_INVALID_DEVICE_DATA},
    {0x1085, ZENTA_INVALID_DEVICE_DATA}, {0x1086, ZENTA_INVALID_DEVICE_DATA},
    {0x1087, ZENTA_INVALID_DEVICE_DATA}, {0x1088, ZENTA_INVALID_DEVICE_DATA},
    {0x1089, ZENTA_DATA_NOT_AVAILABLE},
    // reserved; nothing raises them
    {0x10a0, ZENTA_OTHER_ERROR}, {0x10a1, ZENTA_OTHER_ERROR}, {0x10a2, ZENTA_OTHER_ERROR},
    {0x10a3, ZENTA_OTHER_ERROR}, {0x10a4, ZENTA_OTHER_ERROR}, {0x10a5, ZENTA_OTHER_ERROR},
    {0x10a6, ZENTA_OTHER_ERROR}, {0x10a7, ZENTA_OTHER_ERROR},
    // calibration data
    {0x1181, ZENTA_INVALID_DEVICE_DATA}, {0x1182, ZENTA_INVALID_DEVICE_DATA},
    {0x1183, ZENTA_INVALID_DEVICE_DATA},
    {0x1184, ZENTA_OTHER_ERROR}, {0x1185, ZENTA_OTHER_ERROR},
    {0x1186, ZENTA_INVALID_DEVICE_DATA}, {0x1187, ZENTA_INVALID_DEVICE_DATA},
    // low-level interface and chip id
    {0x1201, ZENTA_INVALID_DEVICE_DATA},
    {0x1202, ZENTA_INVALID_ARGUMENT},
    {0x1203, ZENTA_INVALID_DEVICE_DATA},
    // calculators
    {0x2001, ZENTA_OTHER_ERROR},
    {0x2002, ZENTA_DATA_NOT_AVAILABLE},
    {0x2003, ZENTA_OTHER_ERROR}, {0x2004, ZENTA_OTHER_ERROR}, {0x2005, ZENTA_OTHER_ERROR},
    // measurement handlers
    {0x2081, ZENTA_NOT_CALIBRATED},
    {0x2082, ZENTA_OTHER_ERROR},
    {0x2083, ZENTA_WRONG_SENSOR_POSITION},
    {0x2084, ZENTA_DEVICE_COMMUNICATION_ERROR},
    {0x2085, ZENTA_OTHER_ERROR}, {0x2086, ZENTA_OTHER_ERROR},
    {0x2087, ZENTA_OTHER_ERROR}, {0x2088, ZENTA_OTHER_ERROR},
    {0x2089, ZENTA_INVALID_ARGUMENT},
    {0x208a, ZENTA_NOT_CALIBRATED},
    // patch recognition
    {0x2102, ZENTA_STRIP_RECOGNITION_FAILED}, {0x2103, ZENTA_STRIP_RECOGNITION_FAILED},
    // chart correlation
    {0x2121, ZENTA_NO_REFERENCE_DATA},
    {0x2122, ZENTA_INVALID_ARGUMENT}, {0x2123, ZENTA_INVALID_ARGUMENT},
    {0x2124, ZENTA_CHART_CORRELATION_FAILED}, {0x2125, ZENTA_CHART_CORRELATION_FAILED},
    {0x2126, ZENTA_CHART_CORRELATION_FAILED}, {0x2127, ZENTA_CHART_CORRELATION_FAILED},
    // device and C interface
    {0x3001, ZENTA_NO_MEASUREMENT_MODE},
    {0x3002, ZENTA_DATA_NOT_AVAILABLE}, {0x3003, ZENTA_DATA_NOT_AVAILABLE},
    {0x3004, ZENTA_NO_SUBSTRATE},
    {0x3005, ZENTA_INVALID_ARGUMENT}, {0x3006, ZENTA_INVALID_ARGUMENT},
    {0x300c, ZENTA_OTHER_ERROR},
    // device manager
    {0x3081, ZENTA_NOT_CONNECTED},
    {0x3082, ZENTA_INVALID_ARGUMENT},
    // private interface: an invalid slot number and a slot without an open instrument alike
    {0x3101, ZENTA_DEVICE_NOT_OPEN},
    // property store
    {0x10001, ZENTA_INVALID_ARGUMENT}, {0x10002, ZENTA_INVALID_ARGUMENT},
    {0x10003, ZENTA_OTHER_ERROR}, {0x10004, ZENTA_OTHER_ERROR}, {0x10005, ZENTA_OTHER_ERROR},
});
// clang-format on

static_assert(std::is_sorted(smResultCodeTable.begin(), smResultCodeTable.end(),
                  [](const ResultCodeEntryType& xLeft, const ResultCodeEntryType& xRight) {
                      return xLeft.first <= xRight.first;
                  }),
    "the result-code table must be in strictly ascending order of internal number");

} // namespace Ostrel::DeviceDriver::Vesk::SDK
