#pragma once
// Shared pieces of the calculator tests: the expectation of a VeskException with its number and
// text, and records built word by word.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

/// Runs xCall and checks that it throws a VeskException numbered xNumber with the text xMessage
/// (any text when xMessage is empty).
inline void ExpectVeskError(
    const std::function<void()>& xCall, int32_t xNumber, const std::string& xMessage = {})
{
    try {
        xCall();
        ADD_FAILURE() << "expected error 0x" << std::hex << xNumber;
    } catch (const VeskException& exception) {
        EXPECT_EQ(exception.GetErrorNumber(), xNumber) << exception.what();
        if (!xMessage.empty()) {
            EXPECT_EQ(exception.what(), xMessage);
        }
    }
}

/// A record whose pixel k holds xPixel(k) and whose temperature word holds xTemperature.
template <typename PixelFunction>
RawSampleDataType MakeRecord(PixelFunction xPixel, uint16_t xTemperature = 0)
{
    RawSampleDataType record {};
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        record.SetWord(RawSampleDataType::kFirstPixelWord + k, static_cast<uint16_t>(xPixel(k)));
    record.SetWord(RawSampleDataType::kTemperatureWord, xTemperature);
    return record;
}

inline RawSamples_ptr MakeSamples(std::vector<RawSampleDataType> xRecords)
{
    return std::make_shared<std::vector<RawSampleDataType>>(std::move(xRecords));
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
