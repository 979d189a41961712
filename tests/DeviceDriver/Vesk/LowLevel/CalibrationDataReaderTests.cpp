/*
 * Decodes synthetic calibration blocks with CalibrationDataReader and checks the properties and
 * derived matrices it leaves in a property set, as well as the error numbers for broken input.
 * CalibrationBlock fills in Length and checksum last, which lets a test spoil just the part it is
 * about. Loops over several cases decode into a fresh target each round, because properties left
 * by an earlier round would blur the HasProperty checks.
 */
#include "DeviceDriver/Vesk/src/LowLevel/CalibrationDataReader.h"

#include "tests/DeviceDriver/Vesk/LowLevel/CalibrationBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using namespace Testing;

constexpr size_t kBands = 36;
constexpr size_t kPixels = 128;

// The ratio tables as written in the layout description (nearest floats of these decimals).
const float kCorruptRatios[kBands] = {0, 0, 0, 0, 0, 0, 0.82786f, 0.84955f, 0.85549f, 0.85871f, 0.86101f,
    0.86288f, 0.86411f, 0.86462f, 0.86538f, 0.86563f, 0.86569f, 0.8655f, 0.8655f, 0.86576f, 0.86621f,
    0.86663f, 0.86758f, 0.86897f, 0.87027f, 0.87127f, 0.87234f, 0.87327f, 0.87367f, 0.87364f, 0.87439f,
    0.87318f, 0.87272f, 0.87264f, 0.87316f, 0.87344f};
// Divisors for the repaired window reference: the expected value of a band is its emission
// reference over this ratio. Unlike the table above, it has a usable ratio for the first six bands
// too.
const float kRepairRatios[kBands] = {0.6396849f, 0.6396849f, 0.6396849f, 0.8129161f, 0.84658104f, 0.8548554f,
    0.8592997f, 0.8618043f, 0.8637139f, 0.8654245f, 0.86630774f, 0.8670288f, 0.8676313f, 0.8682142f,
    0.8682063f, 0.8682993f, 0.8679889f, 0.8681035f, 0.8686574f, 0.86959594f, 0.8705424f, 0.8718958f,
    0.87319505f, 0.8747028f, 0.87605417f, 0.8771297f, 0.87793165f, 0.8775463f, 0.8763418f, 0.8751816f,
    0.87502f, 0.87568456f, 0.8765597f, 0.87672436f, 0.8765537f, 0.8757864f};

class CalibrationDataReaderTest : public ::testing::Test {
protected:
    void Decode(const ByteVector& xBlock) { CalibrationDataReader(xBlock).ExtractProperties(set); }

    // Passes only if xCall throws a VeskException with the number xNumber; an empty xMessage
    // leaves the text unchecked. Other exception types reach the test framework. FAIL returns from
    // this helper alone, so the calling test goes on.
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

    // Builds a block with the pattern that the reader is expected to repair: NaN in bands 0 to 5,
    // then emission over the corrupt ratio. Band 6 holds 1060 / 0.82786, about 1280.41. xVersion
    // must be 5 or more, since in smaller layouts the field lies behind the block and SetFloat
    // throws.
    static CalibrationBlock WithCorruptWindowReference(uint16_t xVersion)
    {
        CalibrationBlock block(xVersion);
        for (size_t band = 0; band < kBands; ++band) {
            const float emission = 1000.0f + 10.0f * static_cast<float>(band);
            block.SetFloat("EmissionReference", emission, band);
            block.SetFloat("WindowReference",
                band < 6 ? std::numeric_limits<float>::quiet_NaN() : emission / kCorruptRatios[band], band);
        }
        return block;
    }

    Properties set {nullptr, "CalibrationTarget"};
};

// Sets mostly the last element of the arrays, so that a wrong offset or a wrong count shows.
// Coefficient 575 sits at 2632 + 4 * 575 = 4932, right before the next field at 4936, and
// stray-light entry 1295 at 8018 fills the last two bytes of layout 3.
TEST_F(CalibrationDataReaderTest, EveryLayoutDecodesItsFieldsFromTheirOffsets)
{
    for (const uint16_t version : {3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        CalibrationBlock block(version);
        block.SetU32("ProductionNumber", 123456)
            .SetBytes("SerialNumber", {'1', '3', '0', '0', '8', '9'})
            .SetU32("ReflectanceMatrixStart", 7, 35)
            .SetFloat("EmissionMatrixCoefficients", -0.5f, 575)
            .SetFloat("LinearizationHighGain", 0.25f, 3)
            .SetFloat("AmbientReference", 7.5f, 35)
            .SetU16("SaturationLimit", 60000)
            .SetFloat("CalibrationIntegrationTime", 12.5f)
            .SetU16("InvalidSampleTime", 33)
            .SetU32("CalibrationScanTime", 0xDEADBEEF)
            .SetU16("StrayLightReduction", 0xFFFE, 1295);
        // A field that the layout lacks lies behind its last byte, where the setters throw
        // std::out_of_range, hence the guards.
        if (version >= 4)
            block.SetFloat("StrayLightScale", 0.002f);
        if (version >= 5)
            block.SetFloat("WindowReference", 3.0f, 0);
        if (version >= 6)
            block.SetBytes("ADCType", {9});
        Properties target(nullptr, "Layout");
        CalibrationDataReader(block.Bytes()).ExtractProperties(target);

        EXPECT_EQ(target.GetValue<uint16_t>("Version"), version);
        EXPECT_EQ(target.GetValue<uint32_t>("Length"), LayoutSize(version));
        EXPECT_EQ(target.GetValue<uint32_t>("ProductionNumber"), 123456u);
        EXPECT_EQ(target.GetValue<std::string>("ChipId"), "02-1cb801000000a2");
        EXPECT_EQ(target.GetValue<std::string>("SerialNumber"), "130089");
        EXPECT_EQ(target.GetValue<std::vector<uint32_t>>("ReflectanceMatrixStart").at(35), 7u);
        EXPECT_EQ(target.GetValue<std::vector<float>>("EmissionMatrixCoefficients").at(575), -0.5f);
        EXPECT_EQ(target.GetValue<std::vector<float>>("LinearizationHighGain").at(3), 0.25f);
        EXPECT_EQ(target.GetValue<std::vector<float>>("AmbientReference").at(35), 7.5f);
        EXPECT_EQ(target.GetValue<uint16_t>("SaturationLimit"), 60000);
        EXPECT_EQ(target.GetValue<float>("CalibrationIntegrationTime"), 12.5f);
        EXPECT_EQ(target.GetValue<uint16_t>("InvalidSampleTime"), 33);
        EXPECT_EQ(target.GetValue<uint32_t>("CalibrationScanTime"), 0xDEADBEEFu);
        const auto reduction = target.GetValue<std::vector<int16_t>>("StrayLightReduction");
        ASSERT_EQ(reduction.size(), 1296u);
        EXPECT_EQ(reduction.back(), -2);

        EXPECT_EQ(target.HasProperty("StrayLightScale"), version >= 4);
        if (version >= 4) {
            EXPECT_EQ(target.GetValue<float>("StrayLightScale"), 0.002f);
        }
        // No absence check for layouts 3 and 4: they get a WindowReference too, taken from the
        // emission reference.
        if (version >= 5) {
            EXPECT_EQ(target.GetValue<std::vector<float>>("WindowReference").at(0), 3.0f);
        }
        EXPECT_EQ(target.HasProperty("ADCType"), version >= 6);
        if (version >= 6) {
            EXPECT_EQ(target.GetValue<unsigned char>("ADCType"), 9);
        }
        EXPECT_TRUE(target.HasProperty("ReflectanceMatrix"));
        EXPECT_TRUE(target.HasProperty("EmissionMatrix"));
        EXPECT_TRUE(target.HasProperty("StrayLightMatrix"));
    }
}

// The expected layout is the highest known one among the two numbers; unknown numbers are passed
// over, so 7/6 decodes as 6 and 3/9 as 3. The block has the size of layout 6 throughout, and
// smaller layouts merely leave its tail unread.
TEST_F(CalibrationDataReaderTest, HighestLayoutNamedByEitherVersionWins)
{
    const struct {
        uint16_t version;
        uint16_t compatibility;
        bool hasAdcType;
        bool hasStrayLightScale;
    } cases[] = {
        {7, 6, true, true},
        {6, 3, true, true},
        {3, 9, false, false},
        {4, 3, false, true},
    };
    for (const auto& c : cases) {
        CalibrationBlock block(6);
        block.SetU16("Version", c.version).SetU16("CompatibilityVersion", c.compatibility);
        Properties target(nullptr, "Choice");
        CalibrationDataReader(block.Bytes()).ExtractProperties(target);
        EXPECT_EQ(target.HasProperty("ADCType"), c.hasAdcType) << c.version << "/" << c.compatibility;
        EXPECT_EQ(target.HasProperty("StrayLightScale"), c.hasStrayLightScale)
            << c.version << "/" << c.compatibility;
    }

    CalibrationBlock unknown(6);
    unknown.SetU16("Version", 2).SetU16("CompatibilityVersion", 2);
    ExpectError([&] { Decode(unknown.Bytes()); }, 0x1184,
        "No definition found for calibration data with version 2 and compatibility version 2");
}

// Apart from the first, each block breaks one rule and keeps the others, so that the error number
// points to a single check. Twelve bytes hold the two versions, Length and checksum.
TEST_F(CalibrationDataReaderTest, BrokenBlocksAreRefused)
{
    ExpectError(
        [&] { Decode(ByteVector(11, 0)); }, 0x1181, "Calibration data must at least consist of 12 bytes");

    ByteVector shortBlock = CalibrationBlock(5).Bytes();
    // Length is itself part of the sum, so the checksum has to be computed again after it changes.
    PutU32(shortBlock, 4, 8169);
    PutU32(shortBlock, 8, CalibrationBlock::Checksum(shortBlock));
    ExpectError([&] { Decode(shortBlock); }, 0x1182, "Calibration wrong size. (8168 != 8169)");

    ByteVector badChecksum = CalibrationBlock(6).Bytes();
    // Flips a bit after the checksum was filled in. Byte 100 belongs to the reflectance start of
    // band 15, (100 - 40) / 4, which becomes pixel 16, still a legal start, so only the checksum
    // gives the change away.
    badChecksum[100] ^= 0x10;
    ExpectError([&] { Decode(badChecksum); }, 0x1183, "Wrong checksum for calibration data");

    CalibrationBlock zeroChipId(6);
    zeroChipId.SetBytes("ChipId", ByteVector(8, 0));
    ExpectError([&] { Decode(zeroChipId.Bytes()); }, 0x1203, "Invalid chip id");
}

// A bare header of layout 3 passes the size and checksum checks, as its Length is 12 and its sum
// is 3 + 12 = 15. Decoding then fails at ProductionNumber, which needs bytes 12 to 15. What was
// decoded up to there must remain.
TEST_F(CalibrationDataReaderTest, FieldsBeforeAFailureStay)
{
    ByteVector header(12, 0);
    PutU16(header, 0, 3);
    PutU32(header, 4, 12);
    PutU32(header, 8, CalibrationBlock::Checksum(header));
    ExpectError([&] { Decode(header); }, 0x1186,
        "Not enough bytes in data block. Wrong definition of calibration data structure.");
    EXPECT_TRUE(set.HasProperty("Version"));
    EXPECT_TRUE(set.HasProperty("CompatibilityVersion"));
    EXPECT_EQ(set.GetValue<uint32_t>("Length"), 12u);
    EXPECT_TRUE(set.HasProperty("Checksum"));
    EXPECT_FALSE(set.HasProperty("ProductionNumber"));
    EXPECT_FALSE(set.HasProperty("ReflectanceMatrix"));
}

// Length has to match the whole block, not the layout, so 9000 is accepted although layout 3 ends
// at 8020. The bytes from 8020 on must not be taken for the StrayLightScale that layout 4 keeps
// there.
TEST_F(CalibrationDataReaderTest, BytesBehindTheLayoutAreIgnored)
{
    Decode(CalibrationBlock(3, 9000).Bytes());
    EXPECT_EQ(set.GetValue<uint32_t>("Length"), 9000u);
    EXPECT_FALSE(set.HasProperty("StrayLightScale"));
}

TEST_F(CalibrationDataReaderTest, DecodedFieldsAreReadOnly)
{
    Decode(CalibrationBlock(6).Bytes());
    ExpectError([&] { set.SetValue<std::string>("SerialNumber", "1"); }, 0x10001);
    ExpectError([&] { set.SetValue<uint16_t>("Version", 7); }, 0x10001);
    ExpectError([&] { set.SetValue<std::vector<float>>("WindowReference", {}); }, 0x10001);
}

// The second value fills all 16 bytes without a NUL, so the field's size has to end the text.
// Decoding twice into one set also shows that the reader replaces values that SetValue may not
// touch.
TEST_F(CalibrationDataReaderTest, TextFieldsEndAtTheirFirstNul)
{
    CalibrationBlock twoLetters(6);
    twoLetters.SetBytes("SerialNumber", {'A', 'B'});
    Decode(twoLetters.Bytes());
    EXPECT_EQ(set.GetValue<std::string>("SerialNumber"), "AB");

    CalibrationBlock full(6);
    full.SetBytes("SerialNumber", ByteVector(16, 'Z'));
    Decode(full.Bytes());
    EXPECT_EQ(set.GetValue<std::string>("SerialNumber"), std::string(16, 'Z'));
}

// Coefficient band * 16 + k belongs to pixel start + k, and the band's other pixels must be zero.
// For band 2 the emission starts at pixel 6, so coefficients 33 to 48 land on pixels 6 to 21. Band
// 35 starts at 112, the last start at which 16 coefficients fit into 128 pixels.
TEST_F(CalibrationDataReaderTest, BandMatricesPlaceSixteenCoefficientsFromEachStart)
{
    CalibrationBlock block(6);
    for (size_t band = 0; band < kBands; ++band) {
        block.SetU32("ReflectanceMatrixStart", 0, band);
        block.SetU32("EmissionMatrixStart", band == 35 ? 112 : static_cast<uint32_t>(3 * band), band);
        for (size_t k = 0; k < 16; ++k) {
            block.SetFloat(
                "ReflectanceMatrixCoefficients", 0.1f * static_cast<float>(band * 16 + k + 1), band * 16 + k);
            block.SetFloat(
                "EmissionMatrixCoefficients", static_cast<float>(band * 16 + k + 1), band * 16 + k);
        }
    }
    Decode(block.Bytes());
    const auto reflectance = set.GetValue<CalibrationMatrix>("ReflectanceMatrix");
    const auto emission = set.GetValue<CalibrationMatrix>("EmissionMatrix");
    for (size_t band = 0; band < kBands; ++band) {
        const size_t emissionStart = band == 35 ? 112 : 3 * band;
        for (size_t pixel = 0; pixel < kPixels; ++pixel) {
            // The product is formed in float and widened afterwards, just as the block stores it;
            // computed in double it would differ in the last digits and fail the exact comparison.
            const double expectedReflectance
                = pixel < 16 ? static_cast<double>(0.1f * static_cast<float>(band * 16 + pixel + 1)) : 0.0;
            EXPECT_EQ(reflectance(pixel, band), expectedReflectance) << pixel << "," << band;
            const bool inBand = pixel >= emissionStart && pixel < emissionStart + 16;
            EXPECT_EQ(emission(pixel, band),
                inBand ? static_cast<double>(band * 16 + pixel - emissionStart + 1) : 0.0)
                << pixel << "," << band;
        }
    }
}

// 113 + 16 = 129 exceeds the 128 pixels. The reflectance matrix is built first and stays in the
// set.
TEST_F(CalibrationDataReaderTest, BandStartingBehindPixel112IsRefused)
{
    CalibrationBlock block(6);
    block.SetU32("EmissionMatrixStart", 113, 20);
    ExpectError([&] { Decode(block.Bytes()); }, 0x1187);
    EXPECT_TRUE(set.HasProperty("ReflectanceMatrix"));
    EXPECT_FALSE(set.HasProperty("EmissionMatrix"));

    CalibrationBlock far(6);
    // In 32 bits 0xFFFFFFF8 + 16 wraps round to 8, which would look like a legal end, so the check
    // must not depend on that sum.
    far.SetU32("ReflectanceMatrixStart", 0xFFFFFFF8, 0);
    Properties target(nullptr, "FarStart");
    ExpectError([&] { CalibrationDataReader(far.Bytes()).ExtractProperties(target); }, 0x1187);
}

// The reduction is stored column by column: entry 36 * j + i belongs to row i, column j, so index
// 36 is (0, 1). Layout 3 has no scale field and is expected to use 0.001f. With scale 0.25 the
// entry 8 at (1, 1) gives 0.25 * 8 + 1 = 3.
TEST_F(CalibrationDataReaderTest, StrayLightMatrixIsIdentityPlusTheScaledColumns)
{
    const struct {
        uint16_t version;
        double scale;
    } cases[] = {
        {3, static_cast<double>(0.001f)},
        {4, static_cast<double>(0.25f)},
    };
    for (const auto& c : cases) {
        CalibrationBlock block(c.version);
        if (c.version >= 4)
            block.SetFloat("StrayLightScale", 0.25f);
        block.SetU16("StrayLightReduction", 5, 1)
            .SetU16("StrayLightReduction", 0xFFFD, 36)
            .SetU16("StrayLightReduction", 8, 37);
        Properties target(nullptr, "StrayLight");
        CalibrationDataReader(block.Bytes()).ExtractProperties(target);
        const auto matrix = target.GetValue<StraylightMatrix>("StrayLightMatrix");
        for (size_t i = 0; i < kBands; ++i)
            for (size_t j = 0; j < kBands; ++j) {
                double expected = i == j ? 1.0 : 0.0;
                if (i == 1 && j == 0)
                    expected = c.scale * 5;
                if (i == 0 && j == 1)
                    expected = c.scale * -3;
                if (i == 1 && j == 1)
                    expected = c.scale * 8 + 1.0;
                EXPECT_EQ(matrix(i, j), expected) << i << "," << j << " layout " << c.version;
            }
    }
}

// A WindowReference filled in from the emission reference is not marked as modified and, unlike
// decoded fields, stays writable.
TEST_F(CalibrationDataReaderTest, OldLayoutsTakeTheEmissionReferenceAsWindowReference)
{
    for (const uint16_t version : {3, 4}) {
        CalibrationBlock block(version);
        for (size_t band = 0; band < kBands; ++band)
            block.SetFloat("EmissionReference", 2.0f * static_cast<float>(band), band);
        Properties target(nullptr, "OldLayout");
        CalibrationDataReader(block.Bytes()).ExtractProperties(target);
        EXPECT_EQ(target.GetValue<std::vector<float>>("WindowReference"),
            target.GetValue<std::vector<float>>("EmissionReference"));
        EXPECT_FALSE(target.HasProperty("ModifiedWindowReference"));
        target.SetValue<std::vector<float>>("WindowReference", {1.0f});
        EXPECT_EQ(target.GetValue<std::vector<float>>("WindowReference"), std::vector<float> {1.0f});
    }
}

TEST_F(CalibrationDataReaderTest, CorruptWindowReferenceIsRepaired)
{
    for (const uint16_t version : {5, 6}) {
        Properties target(nullptr, "Repair");
        CalibrationDataReader(WithCorruptWindowReference(version).Bytes()).ExtractProperties(target);
        const auto window = target.GetValue<std::vector<float>>("WindowReference");
        ASSERT_EQ(window.size(), kBands);
        // Bands that held NaN are recomputed as well: band 0 becomes 1000 / 0.6396849, about
        // 1563.27.
        for (size_t band = 0; band < kBands; ++band)
            EXPECT_EQ(window[band], (1000.0f + 10.0f * static_cast<float>(band)) / kRepairRatios[band])
                << band;
        EXPECT_TRUE(target.GetValue<bool>("ModifiedWindowReference"));
        // Has no assertion of its own: were the repaired property still read-only, SetValue would
        // throw and fail the test.
        target.SetValue<std::vector<float>>("WindowReference", window);
    }
}

// Near misses must stay untouched and read-only: one block has only five NaNs, the other a ratio
// in band 20 that is off by 0.0015. A repair thus needs all six NaNs and a tolerance below 0.0015.
TEST_F(CalibrationDataReaderTest, WindowReferenceThatMissesThePatternIsKept)
{
    CalibrationBlock fiveNaNs = WithCorruptWindowReference(6);
    fiveNaNs.SetFloat("WindowReference", 1.0f, 5);
    CalibrationBlock oneBandOff = WithCorruptWindowReference(5);
    const float emission = 1000.0f + 10.0f * 20;
    oneBandOff.SetFloat("WindowReference", emission / (kCorruptRatios[20] + 0.0015f), 20);
    for (const auto* block : {&fiveNaNs, &oneBandOff}) {
        Properties target(nullptr, "Kept");
        CalibrationDataReader(block->Bytes()).ExtractProperties(target);
        EXPECT_FALSE(target.HasProperty("ModifiedWindowReference"));
        EXPECT_TRUE(std::isnan(target.GetValue<std::vector<float>>("WindowReference").at(0)));
        ExpectError([&] { target.SetValue<std::vector<float>>("WindowReference", {}); }, 0x10001);
    }
}

TEST(ExtractOnePropertyTest, UnknownTypeAndFieldsBehindTheBlockFail)
{
    Properties target(nullptr, "OneField");
    const ByteVector block(16, 1);
    const CalibrationDataStructure unknown {6, 1, "Strange"};
    const CalibrationDataStructure behind {kTypeUnsigned32, 2, "Behind"};
    const CalibrationDataStructure empty {kTypeFloat32, 0, "Empty"};
    try {
        ExtractOneProperty(target, block, 0, unknown);
        FAIL();
    } catch (const VeskException& exception) {
        EXPECT_EQ(exception.GetErrorNumber(), 0x1185);
        EXPECT_STREQ(exception.what(), "Unknown type in calibration data definition");
    }
    // Two values of four bytes at offset 12 would end at 20, behind the 16 bytes. The empty field
    // needs no bytes, yet its start at 17 is already behind the end and must fail as well.
    for (const auto& [field, offset] : {std::pair {behind, 12u}, std::pair {empty, 17u}}) {
        try {
            ExtractOneProperty(target, block, offset, field);
            FAIL() << field.name;
        } catch (const VeskException& exception) {
            EXPECT_EQ(exception.GetErrorNumber(), 0x1186);
        }
        EXPECT_FALSE(target.HasProperty(field.name));
    }
    // The same field fits at offset 8: it ends exactly at 16, which is returned as the offset for
    // the next field.
    EXPECT_EQ(ExtractOneProperty(target, block, 8, behind), 16u);
    EXPECT_EQ(
        target.GetValue<std::vector<uint32_t>>("Behind"), (std::vector<uint32_t> {0x01010101, 0x01010101}));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
