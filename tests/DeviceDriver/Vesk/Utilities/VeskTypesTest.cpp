/*
 * Checks that 16-bit words of a raw sample record lie low byte first, both when read and when
 * written.
 */
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"

#include <gtest/gtest.h>

namespace Ostrel::DeviceDriver::Vesk {
namespace {

TEST(RawSampleDataType, WordsAreLittleEndianOverTheReceivedBytes)
{
    RawSampleDataType record;
    record.Bytes[2 * RawSampleDataType::kTemperatureWord] = 0x34;
    record.Bytes[2 * RawSampleDataType::kTemperatureWord + 1] = 0x12;
    EXPECT_EQ(record.GetWord(RawSampleDataType::kTemperatureWord), 0x1234);

    record.SetWord(RawSampleDataType::kFirstPixelWord + kSensorPixelCount - 1, 0xABCD);
    // The last pixel is word 133, so its bytes are 266 and 267.
    EXPECT_EQ(record.Bytes[2 * 133], 0xCD);
    EXPECT_EQ(record.Bytes[2 * 133 + 1], 0xAB);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk
