// Shared pieces of the calculator tests: records built word by word, and the expectation of a
// VeskException (HandlerTesting.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "tests/DeviceDriver/Vesk/HighLevel/HandlerTesting.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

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
