/*
 * Checks the chip id's validity and text form, the calibration checksum and the decoding of bytes
 * into numbers, all against known values. Validity is also compared with a second CRC written out
 * below, so that an error in the driver's shorter form cannot hide in both. The tests share no
 * state and need no instrument: each builds its bytes, calls the driver's function and compares.
 */
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocolChecksum.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

// The 1-Wire CRC-8 the plain way, bit by bit (x^8 + x^5 + x^4 + 1, reflected), as an oracle for the
// driver's one-division form.
uint8_t OneWireCrc8(const ByteVector& xBytes)
{
    uint8_t crc = 0;
    for (uint8_t byte : xBytes)
        for (int bit = 0; bit < 8; ++bit) {
            // Lowest bits come first. For the single byte 0x02, bit 0 leaves 0, bit 1 sets 0x8C,
            // and the six shifts that follow end in 0xBC.
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            byte >>= 1;
        }
    return crc;
}

template <typename Call> void ExpectChipIdError(Call xCall, const char* xMessage)
{
    try {
        xCall();
        // FAIL returns from this helper only, so the calling test goes on with its next case.
        FAIL() << "expected 0x1203";
    } catch (const VeskException& exception) {
        EXPECT_EQ(exception.GetErrorNumber(), 0x1203);
        EXPECT_STREQ(exception.what(), xMessage);
    }
}

TEST(ChipIdTest, PublishedIdIsValidAndPrintsInItsTextForm)
{
    const ChipID id({0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2});
    EXPECT_TRUE(id.IsValid());
    EXPECT_EQ(id.ToString(), "02-1cb801000000a2");

    // One bit off the right 0xA2. A wrong CRC is an answer, not an error: IsValid gives false, and
    // the text is still printed.
    const ChipID wrongCrc({0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA3});
    EXPECT_FALSE(wrongCrc.IsValid());
    EXPECT_EQ(wrongCrc.ToString(), "02-1cb801000000a3");
}

TEST(ChipIdTest, ValidityAgreesWithTheBitwiseCrc)
{
    for (unsigned value = 0; value < 256; ++value) {
        // The value and its complement move two bytes at once, so the CRC sees 256 different ids.
        ByteVector bytes {
            0x28, static_cast<uint8_t>(value), 0x5E, 0x91, static_cast<uint8_t>(255 - value), 0x07, 0x3C};
        bytes.push_back(OneWireCrc8(bytes));
        EXPECT_TRUE(ChipID(bytes).IsValid()) << value;
        // Only one CRC fits seven given bytes, so any single flipped bit must make the id invalid.
        // Value 10, for instance, flips bit 2.
        bytes[7] ^= static_cast<uint8_t>(1u << (value % 8));
        EXPECT_FALSE(ChipID(bytes).IsValid()) << value;
    }
}

TEST(ChipIdTest, WrongSizeAndAllZeroIdsAreRefusedByBothOperations)
{
    const struct {
        ByteVector bytes;
        const char* message;
    } cases[] = {
        {ByteVector(7, 0x11), "Invalid chip id checksum size"},
        {ByteVector(9, 0x11), "Invalid chip id checksum size"},
        {ByteVector(), "Invalid chip id checksum size"},
        {ByteVector(8, 0x00), "Invalid chip id"},
    };
    for (const auto& c : cases) {
        // Built outside the expectation: the constructor has to accept any bytes, and the refusal
        // comes from the operations.
        const ChipID id(c.bytes);
        ExpectChipIdError([&] { (void)id.IsValid(); }, c.message);
        ExpectChipIdError([&] { (void)id.ToString(); }, c.message);
    }
}

TEST(CalibrationChecksumTest, SumsPaddedWordsWithoutTheStoredChecksum)
{
    // Little-endian words 1, 2, 3 and the lone 0x05 padded to 5 give 11. Bytes 8 to 11 hold the
    // stored checksum and are left out.
    const ByteVector block {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0, 0x05};
    EXPECT_EQ(CalculateChecksum(block), 11u);

    ByteVector otherChecksum = block;
    otherChecksum[8] = 0x12;
    otherChecksum[11] = 0x34;
    EXPECT_EQ(CalculateChecksum(otherChecksum), 11u);

    // 13 bytes: the fourth word is byte 12 and three zero bytes.
    const ByteVector thirteen {0, 0, 0, 0x80, 0, 0, 0, 0x80, 9, 9, 9, 9, 0x07};
    EXPECT_EQ(CalculateChecksum(thirteen), 7u); // 0x80000000 twice wraps to 0
}

TEST(ByteDecodingTest, ReadsEitherByteOrderAtAnOffset)
{
    const ByteVector bytes {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(BytesToValue<uint16_t>(bytes, false, 1), 0x0201);
    EXPECT_EQ(BytesToValue<uint16_t>(bytes, true, 1), 0x0102);
    EXPECT_EQ(BytesToValue<int16_t>(ByteVector {0xFE, 0xFF}, false, 0), -2);
    EXPECT_EQ(BytesToValue<uint32_t>(bytes, false, 1), 0x04030201u);
    EXPECT_EQ(BytesToValue<uint32_t>(bytes, true, 1), 0x01020304u);
    EXPECT_EQ(BytesToValue<uint64_t>(bytes, false, 1), 0x0807060504030201u);

    const ByteVector one {0x00, 0x00, 0x80, 0x3F}; // IEEE 754 single 1.0
    EXPECT_EQ(BytesToValue<float>(one, false, 0), 1.0f);
    EXPECT_EQ(BytesToValue<float>(ByteVector {0x3F, 0x80, 0x00, 0x00}, true, 0), 1.0f);
    // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(BytesToValue<float>(ByteVector {0x00, 0x00, 0xC0, 0x7F}, false, 0)));
}

TEST(ByteDecodingTest, IncompleteLastElementIsDroppedOrZeroExtended)
{
    const ByteVector bytes {0x01, 0x00, 0x02, 0x00, 0x03};
    EXPECT_EQ(BytesToVector<uint16_t>(bytes, false, false), (std::vector<uint16_t> {1, 2}));
    EXPECT_EQ(BytesToVector<uint16_t>(bytes, false, true), (std::vector<uint16_t> {1, 2, 3}));
    // The first four bytes make 0x00020001; the fifth is filled up with zeros to 3.
    EXPECT_EQ(BytesToVector<uint32_t>(bytes, false, true), (std::vector<uint32_t> {0x00020001, 3}));
    EXPECT_TRUE(BytesToVector<uint32_t>(ByteVector {1, 2, 3}, false, false).empty());
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
