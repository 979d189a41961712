#include "DeviceDriver/Vesk/src/LowLevel/FlashReader.h"

#include "tests/DeviceDriver/Vesk/LowLevel/FakeInstrument.h"
#include "tests/DeviceDriver/Vesk/LowLevel/FlashImage.h"

#include <gtest/gtest.h>

#include <random>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using namespace Testing;

constexpr uint32_t kFlashSize = 64 * 1024;
constexpr uint16_t kOem = 2;
constexpr uint16_t kSupplier = 3;

class FlashReaderTest : public ::testing::Test {
protected:
    FlashReaderTest()
        : instrument(std::make_shared<FakeInstrument>())
        , protocol(std::make_shared<VeskProtocol>(instrument))
        , reader(protocol)
    {
        instrument->SetReply(0x86, FirmwareReply(256, 256));
    }

    void Flash(uint32_t xLength, const ByteVector& xUserData = {})
    {
        instrument->SetFlash(FlashWith(kFlashSize, xLength, xUserData));
    }

    size_t FlashReads() const { return instrument->RequestsOf(0x81).size(); }

    template <typename Call>
    static void ExpectError(Call xCall, int32_t xNumber, const std::string& xMessage = "")
    {
        try {
            xCall();
            FAIL() << "expected " << std::hex << xNumber;
        } catch (const VeskException& exception) {
            EXPECT_EQ(exception.GetErrorNumber(), xNumber) << exception.what();
            if (!xMessage.empty()) {
                EXPECT_EQ(exception.what(), xMessage);
            }
        }
    }

    std::shared_ptr<FakeInstrument> instrument;
    std::shared_ptr<VeskProtocol> protocol;
    FlashReader reader;
};

TEST_F(FlashReaderTest, CalibrationBlockIsReadOnceAfterItsHeader)
{
    Flash(8169);
    const ByteVector block = reader.GetCalibrationData();
    ASSERT_EQ(block.size(), 8169u);
    EXPECT_EQ(FakeInstrument::Field(block, 4), 8169u);
    EXPECT_EQ(reader.GetFlashSize(), kFlashSize);

    const auto reads = instrument->RequestsOf(0x81);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(FakeInstrument::Field(reads[0].data, 4), 8u);
    EXPECT_EQ(FakeInstrument::Field(reads[1].data, 4), 8169u);
    EXPECT_EQ(instrument->RequestsOf(0x86).size(), 1u);

    EXPECT_EQ(reader.GetCalibrationData(), block);
    EXPECT_EQ(FlashReads(), 2u);
}

TEST_F(FlashReaderTest, CalibrationLengthIsChecked)
{
    Flash(16384);
    EXPECT_EQ(reader.GetCalibrationDataSize(), 16384u);

    FlashReader fresh(protocol);
    Flash(16385);
    ExpectError([&] { fresh.GetCalibrationData(); }, 0x1082,
        "Invalid Calibration data - reported size bigger than flash size. (16385 > 16384)");

    Flash(0xFFFFFFFF);
    ExpectError([&] { fresh.GetCalibrationData(); }, 0x1082, "Device contains no calibration data");
    ExpectError([&] { fresh.GetUserDataBlock(FlashUserDataEntries::Supplier); }, 0x1082,
        "Device contains no calibration data");

    ExpectError([&] { fresh.GetPartialCalibrationDataBlock(kFlashSize + 1); }, 0x1081,
        "Invalid calibration data - reported size bigger than flash size. (65537 > 65536)");
}

TEST_F(FlashReaderTest, UserDataStartsBehindTheCalibrationBlockButNotBefore8192)
{
    const ByteVector area = UserDataArea({{kSupplier, {'A', 'c', 'm', 'e'}}});
    for (const uint32_t length : {8169u, 9000u}) {
        FlashReader fresh(protocol);
        Flash(length, area);
        EXPECT_EQ(fresh.GetUserDataBlock(FlashUserDataEntries::Supplier), (ByteVector {'A', 'c', 'm', 'e'}));
        EXPECT_EQ(
            FakeInstrument::Field(instrument->RequestsOf(0x81).back().data, 0), std::max(length, 8192u));
    }
}

TEST_F(FlashReaderTest, TooShortCalibrationBlockSpoilsEveryUserDataRequest)
{
    Flash(4);
    EXPECT_EQ(reader.GetCalibrationData().size(), 4u);
    ExpectError([&] { reader.GetUserDataBlock(FlashUserDataEntries::OEMData); }, 0x1081,
        "Flash block size not right size. Expected: 8; Actual: 4");
}

TEST_F(FlashReaderTest, UserDataBehindTheFlashIsRefused)
{
    Flash(9000);
    ExpectError([&] { reader.GetPartialUserDataBlock(kFlashSize - 9000 + 1); }, 0x1081,
        "Invalid User data - reported size bigger than flash size. (56537 > 56536)");
}

TEST_F(FlashReaderTest, EmptyDirectoryIsReadAgainAtEveryRequest)
{
    Flash(8169, UserDataArea({}));
    ExpectError(
        [&] { reader.GetUserDataBlock(FlashUserDataEntries::Supplier); }, 0x1089, "No user data entry for 3");
    const size_t reads = FlashReads();
    ExpectError(
        [&] { reader.GetUserDataBlock(FlashUserDataEntries::OEMData); }, 0x1089, "No user data entry for 2");
    EXPECT_GT(FlashReads(), reads);
}

TEST_F(FlashReaderTest, LastEntryOfAnIdWinsAndEmptyPayloadsAreKept)
{
    Flash(8169, UserDataArea({{kSupplier, {'o', 'l', 'd'}}, {kOem, {}}, {kSupplier, {'n', 'e', 'w'}}}));
    EXPECT_EQ(reader.GetUserDataBlock(FlashUserDataEntries::Supplier), (ByteVector {'n', 'e', 'w'}));
    EXPECT_TRUE(reader.GetUserDataBlock(FlashUserDataEntries::OEMData).empty());
}

TEST_F(FlashReaderTest, BadBlockKeepsTheEntriesBeforeIt)
{
    Flash(8169, UserDataArea({{kOem, {7}}, {9, {1, 2}}, {kSupplier, {'x'}, true}}));
    ExpectError([&] { reader.GetUserDataBlock(FlashUserDataEntries::OEMData); }, 0x1088,
        "Wrong crc for user data block");
    const size_t reads = FlashReads();
    EXPECT_EQ(reader.GetUserDataBlock(FlashUserDataEntries::OEMData), ByteVector {7});
    EXPECT_EQ(reader.GetUserDataBlock(static_cast<FlashUserDataEntries>(9)), (ByteVector {1, 2}));
    ExpectError([&] { reader.GetUserDataBlock(FlashUserDataEntries::Supplier); }, 0x1089);
    EXPECT_EQ(FlashReads(), reads);
}

TEST_F(FlashReaderTest, MalformedAreasAreRefused)
{
    const ByteVector good = UserDataArea({{kOem, {1, 2, 3}}});
    auto with = [&](auto xChange) {
        ByteVector area = good;
        xChange(area);
        return area;
    };
    const struct {
        const char* what;
        ByteVector area;
        int32_t error;
    } cases[] = {
        {"seven bytes", ByteVector(7, 0), 0x1085},
        {"directory and CRC longer than the area", with([](ByteVector& a) { PutU16(a, 6, 0xFFF0); }), 0x1083},
        {"directory of no whole entries", with([](ByteVector& a) { PutU16(a, 6, 2); }), 0x1083},
        {"directory CRC", with([](ByteVector& a) { a[8] ^= 1; }), 0x1084},
        {"block offset behind the area", with([&](ByteVector& a) {
             PutU16(a, 10, static_cast<uint32_t>(a.size() - 1));
             PutU16(a, 12, Crc16Arc(ByteVector(a.begin() + 8, a.begin() + 12)));
         }),
            0x1086},
        {"block length behind the area", with([](ByteVector& a) { PutU16(a, 14, 0xFFFF); }), 0x1087},
        {"block CRC", with([](ByteVector& a) { a[16] ^= 1; }), 0x1088},
    };
    for (const auto& c : cases) {
        FlashReader fresh(protocol);
        SCOPED_TRACE(c.what);
        ExpectError([&] { fresh.InterpretUserDataBlock(c.area); }, c.error);
    }
    // A directory of 6 bytes would take its last block offset from the directory's CRC.
    ExpectError([&] { reader.InterpretUserDataBlock(with([](ByteVector& a) { PutU16(a, 6, 6); })); }, 0x1083,
        "Wrong entry for directory size. User data size: 21; Directory size: 6");
}

TEST_F(FlashReaderTest, ArbitraryAreasNeverReachOutsideTheirBytes)
{
    // Run under AddressSanitizer: any read outside an area stops the test. Most areas get a sound
    // directory, so that the blocks it points at, anywhere in or behind the area, are checked too.
    std::mt19937 random(1234);
    for (int round = 0; round < 5000; ++round) {
        ByteVector area(random() % 72);
        for (auto& byte : area)
            byte = static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 8);
        const uint32_t directorySize = 4 * (random() % 4);
        if (area.size() >= 10 + directorySize && round % 4 != 0) {
            PutU16(area, 6, directorySize);
            for (uint32_t p = 0; p < directorySize; p += 4)
                PutU16(area, 8 + p + 2, static_cast<uint32_t>(random() % (area.size() + 4)));
            PutU16(area, 8 + directorySize,
                Crc16Arc(ByteVector(area.begin() + 8, area.begin() + 8 + directorySize)));
        }
        FlashReader fresh(protocol);
        try {
            fresh.InterpretUserDataBlock(area);
        } catch (const VeskException& exception) {
            EXPECT_GE(exception.GetErrorNumber(), 0x1083);
            EXPECT_LE(exception.GetErrorNumber(), 0x1088);
        }
    }
}

TEST(FlashCrcTest, IsCrc16Arc)
{
    const ByteVector check {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16Arc(check), 0xBB3D); // the published check value of CRC-16/ARC
    EXPECT_TRUE(FlashReader::CheckCrc(check, 0xBB3D));
    EXPECT_FALSE(FlashReader::CheckCrc(check, 0xBB3C));
    EXPECT_TRUE(FlashReader::CheckCrc({}, 0));
    EXPECT_FALSE(FlashReader::CheckCrc({}, 1));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
