// The flash image of each calibration layout, checked with oracles of its own: the checksum sum,
// the chip id's CRC as one 64-bit division, and Boost's CRC-16 for the user-data area.
#include "tests/Simulator/Bench.h"

#include "Simulator/Bus.h"

#include <boost/crc.hpp>

namespace Ostrel::Simulator::Testing {
namespace {

using Crc16Arc = boost::crc_optimal<16, 0x8005, 0, 0, true, true>;

uint16_t BoostCrc16(const ByteVector& xBytes, std::size_t xOffset, std::size_t xLength)
{
    Crc16Arc crc;
    crc.process_bytes(xBytes.data() + xOffset, xLength);
    return static_cast<uint16_t>(crc.checksum());
}

uint32_t WordSum(const ByteVector& xBlock)
{
    ByteVector padded = xBlock;
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    uint32_t sum = 0;
    for (std::size_t offset = 0; offset < padded.size(); offset += 4)
        sum += offset == 8 ? 0 : U32(padded, offset);
    return sum;
}

// The 1-Wire CRC over all 8 bytes as one division: valid when nothing remains.
bool ChipIdValid(const ByteVector& xId)
{
    uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(xId[i]) << (8 * i);
    for (int i = 0; i < 56; ++i) {
        if (v & 1)
            v ^= 0x119;
        v >>= 1;
    }
    return v == 0 && xId.size() == 8;
}

struct LayoutCase {
    uint16_t layout;
    uint32_t length;
};

class FlashLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(FlashLayout, BlockHasItsLayoutsLengthAValidChecksumAndTheInstrumentsIdentity)
{
    InstrumentConfigType config;
    config.layoutVersion = GetParam().layout;
    config.serialNumber = "130089";
    const Instrument instrument(config);
    const ByteVector flash = instrument.GetFlashImage();
    const DecodedCalibrationType cal = DecodeCalibration(flash);

    EXPECT_EQ(cal.version, GetParam().layout);
    EXPECT_EQ(cal.compatibility, GetParam().layout);
    EXPECT_EQ(cal.length, GetParam().length);
    EXPECT_EQ(cal.end, GetParam().length) << "the fields fill the block exactly";
    const ByteVector block(flash.begin(), flash.begin() + cal.length);
    EXPECT_EQ(cal.checksum, WordSum(block));
    EXPECT_EQ(cal.serial, "130089");
    EXPECT_EQ(cal.chipId, instrument.GetChipId());
    EXPECT_TRUE(ChipIdValid(cal.chipId));
    for (uint32_t start : cal.reflectanceStart)
        EXPECT_LE(start, 112U);
    EXPECT_EQ(
        cal.strayScale, GetParam().layout == 3 ? static_cast<double>(0.001F) : static_cast<double>(2.0e-5F));
    if (GetParam().layout >= 6) {
        EXPECT_EQ(flash[8168], 0) << "ADC type";
    }
    EXPECT_EQ(flash[GetParam().length], 0xFF) << "erased behind the block";
}

INSTANTIATE_TEST_SUITE_P(Layouts, FlashLayout,
    ::testing::Values(LayoutCase {3, 8020}, LayoutCase {4, 8024}, LayoutCase {5, 8168}, LayoutCase {6, 8169}),
    [](const auto& xInfo) { return "Layout" + std::to_string(xInfo.param.layout); });

TEST(FlashUserData, DirectoryAndBlocksCarryTheirCrcsAtTheStartBehindTheBlock)
{
    InstrumentConfigType config;
    config.userData = {{3, {'A', 'c', 'm', 'e'}}, {2, {7}}, {9, {}}};
    const Instrument instrument(config);
    const ByteVector flash = instrument.GetFlashImage();
    const std::size_t start = 8192; // the layout-6 block ends at 8169
    const uint16_t total = U16(flash, start);
    const uint16_t directory = U16(flash, start + 6);
    ASSERT_EQ(directory, 12);
    EXPECT_EQ(U16(flash, start + 8 + directory), BoostCrc16(flash, start + 8, directory));
    const std::vector<std::pair<uint16_t, ByteVector>> expected
        = {{3, {'A', 'c', 'm', 'e'}}, {2, {7}}, {9, {}}};
    for (std::size_t e = 0; e < expected.size(); ++e) {
        EXPECT_EQ(U16(flash, start + 8 + 4 * e), expected[e].first);
        const std::size_t block = start + U16(flash, start + 8 + 4 * e + 2);
        const uint16_t length = U16(flash, block);
        ASSERT_EQ(length, expected[e].second.size());
        EXPECT_EQ(
            ByteVector(flash.begin() + block + 2, flash.begin() + block + 2 + length), expected[e].second);
        EXPECT_EQ(U16(flash, block + 2 + length), BoostCrc16(flash, block + 2, length));
        EXPECT_LE(block + 4 + length, start + total);
    }
}

TEST(FlashUserData, CanBeLeftErasedOrReplacedWithAnyImage)
{
    InstrumentConfigType config;
    config.writeUserData = false;
    EXPECT_EQ(Instrument(config).GetFlashImage()[8192], 0xFF);

    config.flashImage = ByteVector {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const ByteVector erased = Instrument(config).GetFlashImage();
    EXPECT_EQ(erased.size(), 32768U);
    EXPECT_EQ(U32(erased, 4), 0xFFFFFFFFU);
}

TEST(FlashUserData, ImpossibleConfigurationsAreRefused)
{
    InstrumentConfigType layout;
    layout.layoutVersion = 7;
    InstrumentConfigType chip;
    chip.chipId = {1, 2, 3};
    InstrumentConfigType serial;
    serial.serialNumber = "12345678901234567";
    for (const InstrumentConfigType& config : {layout, chip, serial})
        EXPECT_THROW(Instrument {config}, std::invalid_argument);
}

} // namespace
} // namespace Ostrel::Simulator::Testing
