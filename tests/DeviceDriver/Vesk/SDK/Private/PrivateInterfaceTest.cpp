// The private diagnostic entry point against simulated instruments, through real libusb.
#include "Simulator/Bus.h"
#include "Simulator/Optics/Optics.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Utilities::Configuration::Properties;

constexpr uint8_t kMeasureRequest = 0x80;
// Words in one record's buffer; the last, at index 136, is the temperature.
constexpr std::size_t kWords = 137;
// Lies above 0xFFFF, the most a measured word may be, so a word's value alone tells whether it was
// written.
constexpr uint32_t kUntouched = 0xDEADBEEF;

std::string Option(const std::string& xKey)
{
    // Goes to the property set and not through ZENTA_GetOption, so checking an error does not
    // disturb it.
    return Properties::GetGlobalProperties()->GetValue<std::string>(xKey);
}

// With xOpen false the same request closes the slot.
ZENTA_ResultType Open(int32_t xNumber, bool xOpen = true)
{
    VESK_OpenDeviceType record {xNumber, xOpen};
    return VESK_Private(VESK_OPEN_DEVICE, &record);
}

class PrivateInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        instrument = Bus::Instance().Plug();
    }

    void TearDown() override
    {
        // These are the slots that the tests try to open. The library keeps them from one call to
        // the next, beyond the fixture's life, so they are closed here; closing an empty slot is
        // no error.
        for (int32_t slot : {0, 1, 5, 126})
            Open(slot, false);
        Bus::Instance().UnplugAll();
    }

    /// A single measurement of xCount records into xCapacity buffers, each first filled with kUntouched.
    ZENTA_ResultType Measure(uint32_t xCount, uint32_t xCapacity, bool xScan = false, uint32_t xBuffers = 10)
    {
        // Replacing the buffers makes the old pointers invalid, so both lists are rebuilt for each
        // measurement. xCapacity must not exceed xBuffers, or the library would be told of
        // pointers that the list does not hold.
        buffers.assign(xBuffers, std::vector<uint32_t>(kWords, kUntouched));
        pointers.clear();
        for (auto& buffer : buffers)
            pointers.push_back(buffer.data());
        // Goes in as the number of buffers offered and comes back as the number of records
        // written. It is a member so that a test can read it after the local record is gone.
        sampleCount = xCapacity;
        VESK_RawMeasureSettingsType record {};
        record.deviceNumber = 0;
        record.isLampOn = 1;
        record.isScanMode = xScan ? 1 : 0;
        record.integrationTicks = Simulator::Optics::kMinimalTicks;
        record.measureCount = xCount;
        record.sampleCount = &sampleCount;
        record.samples = pointers.data();
        return VESK_Private(VESK_RAW_MEASURE, &record);
    }

    Simulator::Instrument_ptr instrument;
    std::vector<std::vector<uint32_t>> buffers;
    std::vector<uint32_t*> pointers;
    uint32_t sampleCount = 0;
};

TEST_F(PrivateInterface, DeviceNumbersOutsideTheSlotsAreRefusedForEveryKey)
{
    // The valid slots are 0 to 126, so -1 and 127 lie just outside. 65536 and the smallest value
    // have zero low 16 bits and would pass as slot 0 if the number were narrowed before its check.
    for (const int32_t number : {-1, 127, 65536, std::numeric_limits<int32_t>::min()}) {
        VESK_OpenDeviceType open {number, true};
        VESK_GetFirmwareDataType firmware {};
        firmware.deviceNumber = number;
        VESK_RawMeasureSettingsType measure {};
        measure.deviceNumber = number;
        const std::vector<std::pair<VESK_Private_Key, void*>> calls {
            {VESK_OPEN_DEVICE, &open}, {VESK_GET_FIRMWARE_DATA, &firmware}, {VESK_RAW_MEASURE, &measure}};
        for (const auto& [key, data] : calls) {
            // The firmware and measure records hold null pointers as well, yet the device number
            // is what gets reported, so it has to be checked first.
            EXPECT_EQ(VESK_Private(key, data), ZENTA_DEVICE_NOT_OPEN) << number << " key " << key;
            EXPECT_EQ(Option("LastErrorNumber"), "12545");
            EXPECT_EQ(Option("LastErrorText"), "Exception in VESK_Private:\nInvalid device number");
        }
    }
    EXPECT_EQ(Open(126), ZENTA_NOT_CONNECTED) << "126 is a slot; there is just no such instrument";
}

TEST_F(PrivateInterface, NullRecordsAndPointersAreRefusedBeforeAnythingIsMeasured)
{
    for (const VESK_Private_Key key : {VESK_OPEN_DEVICE, VESK_GET_FIRMWARE_DATA, VESK_RAW_MEASURE}) {
        EXPECT_EQ(VESK_Private(key, nullptr), ZENTA_INVALID_ARGUMENT) << key;
        EXPECT_EQ(Option("LastErrorText"), "Exception in VESK_Private:\nxData must not be null");
    }
    ASSERT_EQ(Open(0), ZENTA_NO_ERROR);
    // Opening may send requests of its own; clearing the log lets the count at the end cover just
    // the refused measurements.
    instrument->ClearRequestLog();

    // Zeroed, so it names device 0, which is open. Each step below supplies one more pointer and
    // so reaches the next check.
    VESK_RawMeasureSettingsType record {};
    record.measureCount = 1;
    EXPECT_EQ(VESK_Private(VESK_RAW_MEASURE, &record), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(Option("LastErrorText"), "Exception in VESK_Private:\nsampleCount must not be null");
    uint32_t capacity = 2;
    record.sampleCount = &capacity;
    EXPECT_EQ(VESK_Private(VESK_RAW_MEASURE, &record), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(Option("LastErrorText"), "Exception in VESK_Private:\nsamples must not be null");
    std::array<uint32_t, kWords> buffer {};
    // The null is at index 1 although measureCount is 1 and one record would need just index 0.
    // The pointers are thus checked up to the capacity of 2, not up to the number of records asked
    // for.
    std::array<uint32_t*, 2> withHole {buffer.data(), nullptr};
    record.samples = withHole.data();
    EXPECT_EQ(VESK_Private(VESK_RAW_MEASURE, &record), ZENTA_INVALID_ARGUMENT);
    // A refused call leaves the caller's capacity as it was, so it can be used again.
    EXPECT_EQ(capacity, 2u);
    EXPECT_EQ(instrument->CountRequests(kMeasureRequest), 0u);
}

TEST_F(PrivateInterface, FirmwareDataComeFromTheOpenedInstrument)
{
    // The zeroed record names device 0, a valid number whose slot is still empty. That gives
    // "Device not open" rather than "Invalid device number".
    VESK_GetFirmwareDataType record {};
    EXPECT_EQ(VESK_Private(VESK_GET_FIRMWARE_DATA, &record), ZENTA_DEVICE_NOT_OPEN);
    EXPECT_EQ(Option("LastErrorText"), "Exception in VESK_Private:\nDevice not open");

    ASSERT_EQ(Open(0), ZENTA_NO_ERROR);
    EXPECT_EQ(Open(0), ZENTA_NO_ERROR) << "a second open does nothing";
    std::array<uint32_t, 6> values {};
    // Six separate targets, so a value written through the wrong pointer shows up in the
    // comparison below.
    record = {0, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5], {}};
    ASSERT_EQ(VESK_Private(VESK_GET_FIRMWARE_DATA, &record), ZENTA_NO_ERROR);
    const auto& config = instrument->GetConfig();
    EXPECT_EQ(values,
        (std::array<uint32_t, 6> {config.majorVersion, config.minorVersion,
            Simulator::Optics::kTickMicroseconds, Simulator::Optics::kMinimalTicks, 128, 256}));
    EXPECT_EQ(ByteVector(record.chipId, record.chipId + 8), instrument->GetChipId());

    // All six pointers are null here, which this key accepts: it skips those values and still
    // fills chipId, which is an array inside the record.
    VESK_GetFirmwareDataType chipOnly {};
    ASSERT_EQ(VESK_Private(VESK_GET_FIRMWARE_DATA, &chipOnly), ZENTA_NO_ERROR);
    EXPECT_EQ(ByteVector(chipOnly.chipId, chipOnly.chipId + 8), instrument->GetChipId());

    EXPECT_EQ(Open(0, false), ZENTA_NO_ERROR);
    EXPECT_EQ(VESK_Private(VESK_GET_FIRMWARE_DATA, &chipOnly), ZENTA_DEVICE_NOT_OPEN) << "closed";
    EXPECT_EQ(Open(0, false), ZENTA_NO_ERROR) << "closing an empty slot";
}

TEST_F(PrivateInterface, FailedOpenLeavesTheSlotEmptySoTheNextOpenTriesAgain)
{
    // SetUp plugged in one instrument, which has number 0, so slot 5 finds none.
    EXPECT_EQ(Open(5), ZENTA_NOT_CONNECTED);
    EXPECT_EQ(Option("LastErrorNumber"), "4097");
    VESK_GetFirmwareDataType record {};
    record.deviceNumber = 5;
    EXPECT_EQ(VESK_Private(VESK_GET_FIRMWARE_DATA, &record), ZENTA_DEVICE_NOT_OPEN);
    EXPECT_EQ(Option("LastErrorText"), "Exception in VESK_Private:\nDevice not open");

    Bus::Instance().UnplugAll();
    EXPECT_EQ(Open(1), ZENTA_NOT_CONNECTED);
    Bus::Instance().Plug();
    // Device numbers count from 0, so number 1 needs two instruments. The fixture keeps the
    // second, whose chip ID is compared at the end.
    instrument = Bus::Instance().Plug();
    EXPECT_EQ(Open(1), ZENTA_NO_ERROR) << "the slot was left empty, so this opens";
    record.deviceNumber = 1;
    EXPECT_EQ(VESK_Private(VESK_GET_FIRMWARE_DATA, &record), ZENTA_NO_ERROR);
    EXPECT_EQ(ByteVector(record.chipId, record.chipId + 8), instrument->GetChipId())
        << "the second instrument";
}

TEST_F(PrivateInterface, MeasurementWritesAtMostTheBuffersGivenAndCountsThem)
{
    ASSERT_EQ(Open(0), ZENTA_NO_ERROR);
    struct Case {
        uint32_t count;
        uint32_t capacity;
        uint32_t written;
    };
    // Fewer records than buffers, more records than buffers, and no buffers at all: the number
    // written is the smaller of count and capacity.
    for (const Case& c : {Case {3, 10, 3}, Case {3, 2, 2}, Case {2, 0, 0}}) {
        instrument->ClearRequestLog();
        ASSERT_EQ(Measure(c.count, c.capacity), ZENTA_NO_ERROR) << c.count << " into " << c.capacity;
        // One request covers all the records of a measurement, so the count is 1 for three records
        // too.
        EXPECT_EQ(instrument->CountRequests(kMeasureRequest), 1u) << "measured even without room";
        EXPECT_EQ(sampleCount, c.written);
        // Goes through all ten buffers, not just the capacity, to catch a write past the last one
        // allowed.
        for (uint32_t k = 0; k < buffers.size(); ++k) {
            const bool written = k < c.written;
            for (std::size_t word = 0; word < kWords; ++word) {
                if (written)
                    ASSERT_LE(buffers[k][word], 0xFFFFu) << "record " << k << " word " << word;
                else
                    ASSERT_EQ(buffers[k][word], kUntouched) << "record " << k << " word " << word;
            }
        }
    }
    instrument->SetScanLength(5);
    // In scan mode the instrument's scan length sets the number of records, so a count of 0 still
    // gives five. The fifth, buffers[4], has no room and must stay untouched.
    ASSERT_EQ(Measure(0, 4, true), ZENTA_NO_ERROR);
    EXPECT_EQ(sampleCount, 4u) << "a scan of 5 records into 4 buffers";
    EXPECT_EQ(buffers[4][0], kUntouched);

    // Pixels lit by the lamp, and the temperature word, are not zero.
    ASSERT_EQ(Measure(1, 1), ZENTA_NO_ERROR);
    EXPECT_GT(buffers[0][70], 0u);
    EXPECT_GT(buffers[0][136], 0u);
}

TEST_F(PrivateInterface, OtherKeySelectsNothingAndReadsNoRecord)
{
    // Leaves an error behind on purpose; otherwise the final "0" would not show that the call with
    // the other key succeeded and cleared it.
    ASSERT_EQ(VESK_Private(VESK_OPEN_DEVICE, nullptr), ZENTA_INVALID_ARGUMENT);
    // Address 1 cannot be read, so the key has to be examined before the record is touched.
    EXPECT_EQ(VESK_Private(static_cast<VESK_Private_Key>(3), reinterpret_cast<void*>(1)), ZENTA_NO_ERROR);
    EXPECT_EQ(Option("LastError"), "0");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
