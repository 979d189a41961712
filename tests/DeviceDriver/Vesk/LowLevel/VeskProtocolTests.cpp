/*
 * Checks the protocol layer byte for byte against a fake instrument, with no hardware involved. A
 * test loads the fake with replies, flash content, measure data or events, calls the protocol, and
 * then compares the decoded result and the fake's journal of requests and pipe reads. The fixture
 * and its protocol object share one fake, whose journal grows over a test, so size checks count
 * from construction. Failures are expected as exceptions that carry an error number, except that a
 * failed event read becomes an ordinary NoEvent.
 */
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"

#include "tests/DeviceDriver/Vesk/LowLevel/FakeInstrument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <thread>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using Testing::FakeInstrument;

// Bytes of one raw sample on the wire. The expected error texts depend on it too: 274 is the 0x112
// of the length message, and two records are the 548 bytes of the late-answer message.
constexpr size_t kRecordSize = 274;
// Records that one read of a scan asks for: 448 * 274 = 122752 bytes.
constexpr size_t kChunkRecords = 448;

class VeskProtocolTest : public ::testing::Test {
protected:
    VeskProtocolTest()
        : instrument(std::make_shared<FakeInstrument>())
        , protocol(instrument)
    {
        // Opening leaves nothing in the request journal, so the tests can compare its size with
        // the number of their own calls.
        protocol.Open(0);
    }

    /// Records whose bytes count up, so that order and content show.
    static ByteVector RecordBytes(size_t xRecords)
    {
        ByteVector bytes(xRecords * kRecordSize);
        // The second term shifts the pattern from record to record, so a swapped record or chunk
        // shows. The first bytes of records 0, 448 and 896 are 0, 64 and 128 after the cut to
        // eight bits.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / kRecordSize);
        return bytes;
    }

    // Flattens samples for comparison with the bytes the fake sent. This needs a sample type of
    // exactly 274 bytes without padding; with a smaller one the copy would read past the samples.
    static ByteVector SamplesBytes(const RawSamples_ptr& xSamples)
    {
        ByteVector bytes(xSamples->size() * kRecordSize);
        std::memcpy(bytes.data(), xSamples->data(), bytes.size());
        return bytes;
    }

    void SetTickDuration(uint32_t xMicroseconds)
    {
        ByteVector reply(24, 0);
        reply[8] = static_cast<uint8_t>(xMicroseconds);
        reply[9] = static_cast<uint8_t>(xMicroseconds >> 8);
        reply[10] = static_cast<uint8_t>(xMicroseconds >> 16);
        reply[11] = static_cast<uint8_t>(xMicroseconds >> 24);
        instrument->SetReply(0x86, reply);
        protocol.GetFirmwareParameter();
    }

    // Fields not named here keep their initial state from the empty braces; a test that needs the
    // lamp, the gain or the duty sets them afterwards.
    static MeasureSettingsType Settings(uint32_t xTicks, uint32_t xCount, bool xScan)
    {
        MeasureSettingsType settings {};
        settings.IsScanMode = xScan;
        settings.IntegrationTicks = xTicks;
        settings.MeasureCount = xCount;
        return settings;
    }

    // Runs the call and compares both number and text of the exception. Another exception type is
    // not caught here and leaves the helper.
    template <typename Call> static void ExpectError(Call xCall, int32_t xNumber, const std::string& xMessage)
    {
        try {
            xCall();
            // FAIL returns from this helper only, so the calling test goes on with its next
            // statement.
            FAIL() << "expected " << std::hex << xNumber;
        } catch (const VeskException& exception) {
            EXPECT_EQ(exception.GetErrorNumber(), xNumber);
            // The std::string on one side makes this a comparison of text, not of pointers.
            EXPECT_EQ(exception.what(), xMessage);
        }
    }

    // Must stay declared before protocol: members are initialised in declaration order, and
    // protocol is constructed from this pointer.
    std::shared_ptr<FakeInstrument> instrument;
    VeskProtocol protocol;
};

TEST_F(VeskProtocolTest, OutputRequestsCarryTheirLittleEndianPayloads)
{
    protocol.SimulateEvent({DeviceEventMessageType::SensorRotated, 7});
    protocol.SimulateEvent({DeviceEventMessageType::ButtonIsPressed, 0});
    protocol.SimulateEvent({DeviceEventMessageType::ButtonReleased, 0});
    protocol.SimulateEvent({DeviceEventMessageType::NoEvent, 1});
    protocol.SetIndicatorLED(50, 7500);
    protocol.SetIndicatorLEDAdvanced(50, 7500, 3, -1, 0x01020304);

    const auto requests = instrument->Requests();
    // Fatal on purpose, because the loop below indexes the requests by the size of the expected
    // list.
    ASSERT_EQ(requests.size(), 6u);
    // Every field is a 32-bit word with its low byte first: 7500 is 0x1D4C and goes out as 4C 1D
    // 00 00, the rotation code 0x100 as 00 01 00 00, and -1 as four FF bytes.
    const std::vector<std::pair<uint8_t, ByteVector>> expected = {
        {0x8e, {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
        {0x8e, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x8e, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x8e, {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {0x8d, {0x32, 0x00, 0x00, 0x00, 0x4C, 0x1D, 0x00, 0x00}},
        {0x92,
            {0x32, 0x00, 0x00, 0x00, 0x4C, 0x1D, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                0x04, 0x03, 0x02, 0x01}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].request, expected[i].first) << i;
        EXPECT_FALSE(requests[i].toHost) << i;
        EXPECT_EQ(requests[i].data, expected[i].second) << i;
    }
}

TEST_F(VeskProtocolTest, RepliesAreDecoded)
{
    ByteVector firmware(24);
    // The bytes 1 to 24 are all different, so a swapped field or a wrong byte order changes a
    // value. TickDuration, for one, comes from bytes 8 to 11, which hold 09 0A 0B 0C.
    std::iota(firmware.begin(), firmware.end(), 1);
    instrument->SetReply(0x86, firmware);
    const FirmwareParameterType parameter = protocol.GetFirmwareParameter();
    EXPECT_EQ(parameter.MajorVersion, 0x04030201u);
    EXPECT_EQ(parameter.MinorVersion, 0x08070605u);
    EXPECT_EQ(parameter.TickDuration, 0x0C0B0A09u);
    EXPECT_EQ(parameter.MinimalIntegrationTickCount, 0x100F0E0Du);
    EXPECT_EQ(parameter.NumberOfFlashBlocks, 0x14131211u);
    EXPECT_EQ(parameter.FlashBlockSize, 0x18171615u);

    // The last word has only its top bit set, which shows that it is decoded as unsigned.
    instrument->SetReply(0x8f, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x80});
    const InitializationParameterType initialization = protocol.GetInitializationParameter();
    EXPECT_EQ(initialization.LEDTemperatureRange, 1u);
    EXPECT_EQ(initialization.MeasuredLEDTemperature, 2u);
    EXPECT_EQ(initialization.DutyCycle, 3u);
    EXPECT_EQ(initialization.ADFeedback, 0x80000000u);

    // The identifier is printed in the order received, with a hyphen after the first byte and two
    // lower-case digits per byte, zeros included.
    instrument->SetReply(0x8a, {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2});
    EXPECT_EQ(protocol.GetChipID().ToString(), "02-1cb801000000a2");

    // The text fills all 64 bytes and has no terminating zero, so its end must come from the
    // length.
    instrument->SetReply(0x85, ByteVector(64, 'v'));
    EXPECT_EQ(protocol.GetVersionString(), std::string(64, 'v'));
    // Here the zero ends the text, and the byte behind it must not appear.
    instrument->SetReply(0x85, {'V', '1', '.', '3', 0, 'x'});
    EXPECT_EQ(protocol.GetVersionString(), "V1.3");

    for (const auto& request : instrument->Requests()) {
        EXPECT_TRUE(request.toHost);
    }
    EXPECT_EQ(instrument->RequestsOf(0x85).front().data.size(), 64u);
    EXPECT_EQ(instrument->RequestsOf(0x8f).front().data.size(), 16u);
}

// The button byte is coded differently from the codes of the event pipe: here 0 means released and
// 1 pressed, while 2 and 0xFF give NoEvent rather than an error. An unknown position, in contrast,
// throws.
TEST_F(VeskProtocolTest, DeviceStatusMapsPositionAndButton)
{
    const struct {
        uint8_t position;
        uint8_t button;
        SensorPositionType expectedPosition;
        DeviceEventMessageType expectedButton;
    } cases[] = {
        {0, 0, SensorPositionType::Projector, DeviceEventMessageType::ButtonReleased},
        {1, 1, SensorPositionType::Substrate, DeviceEventMessageType::ButtonIsPressed},
        {2, 2, SensorPositionType::WhiteTile, DeviceEventMessageType::NoEvent},
        {3, 0xFF, SensorPositionType::Ambient, DeviceEventMessageType::NoEvent},
    };
    for (const auto& c : cases) {
        instrument->SetReply(0x87, {c.position, c.button});
        SensorPositionType position {};
        DeviceEventMessageType button {};
        protocol.GetDeviceStatus(position, button);
        EXPECT_EQ(position, c.expectedPosition);
        EXPECT_EQ(button, c.expectedButton);
    }

    // Position 4 is the first one without a meaning. The button byte 1 would decode to
    // ButtonIsPressed, so the seeded SensorRotated shows that a failed call leaves the button
    // output alone.
    instrument->SetReply(0x87, {4, 1});
    SensorPositionType position = SensorPositionType::Ambient;
    DeviceEventMessageType button = DeviceEventMessageType::SensorRotated;
    ExpectError([&] { protocol.GetDeviceStatus(position, button); }, 0x1044, "Unknown sensor position: 4");
    EXPECT_EQ(button, DeviceEventMessageType::SensorRotated);
}

TEST_F(VeskProtocolTest, FlashReadAsksForTheBlockAndWaitsByItsLength)
{
    ByteVector image(20000);
    // The pattern repeats every 256 bytes, so the content at 0x100 equals that at 0; it is the
    // request payload checked below that pins the address.
    std::iota(image.begin(), image.end(), 0);
    instrument->SetFlash(image);

    // A length of zero is answered without any request to the instrument.
    EXPECT_TRUE(protocol.ReadFlash(0x100, 0).empty());
    EXPECT_TRUE(instrument->Requests().empty());

    const ByteVector block = protocol.ReadFlash(0x100, 8000);
    EXPECT_EQ(block, ByteVector(image.begin() + 0x100, image.begin() + 0x100 + 8000));
    const auto requests = instrument->RequestsOf(0x81);
    ASSERT_EQ(requests.size(), 1u);
    // Address first, then length: 8000 is 0x1F40 and goes out as 40 1F 00 00.
    EXPECT_EQ(requests[0].data, (ByteVector {0x00, 0x01, 0x00, 0x00, 0x40, 0x1F, 0x00, 0x00}));
    const auto reads = instrument->Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].pipe, 1);
    EXPECT_EQ(reads[0].timeouts.noDataTimeout, 2000u);
    EXPECT_EQ(reads[0].timeouts.completionTimeout, 2200u);

    // Behind the end of the flash fewer bytes arrive, and the transport's failure passes through.
    EXPECT_THROW(protocol.ReadFlash(19990, 20), VeskException);
}

TEST_F(VeskProtocolTest, CountedMeasurementReturnsTheRecordsInOrder)
{
    const ByteVector data = RecordBytes(4);
    instrument->SetMeasureData(data);
    MeasureSettingsType settings = Settings(500, 4, false);
    settings.IsLampOn = true;
    settings.IsHighGain = true;
    settings.LedHoldTemperatureDuty = 44;

    const RawSamples_ptr samples = protocol.Measure(settings);
    ASSERT_EQ(samples->size(), 4u);
    EXPECT_EQ(SamplesBytes(samples), data);

    const auto requests = instrument->RequestsOf(0x80);
    ASSERT_EQ(requests.size(), 1u);
    // Byte 1 is the scan flag, byte 3 the duty. The ticks follow at offset 4, where 500 is 0x01F4,
    // and the count at offset 8.
    EXPECT_EQ(requests[0].data, (ByteVector {1, 0, 1, 44, 0xF4, 0x01, 0, 0, 4, 0, 0, 0}));
    // Before the tick duration is known a tick counts 2 ms.
    const auto reads = instrument->Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].length, 4 * kRecordSize);
    // 500 ticks of 2 ms are 1000 ms per record. One record plus 2000 ms gives 3000, and four
    // records plus 2000 ms give 6000.
    EXPECT_EQ(reads[0].timeouts.noDataTimeout, 3000u);
    EXPECT_EQ(reads[0].timeouts.completionTimeout, 6000u);
}

TEST_F(VeskProtocolTest, ALateAnswerOfAnEarlierProcessIsNotTakenForTheFirstAnswer)
{
    // Records of the length asked for, that a process before this one asked for, come ahead of this
    // process's first answer: the bytes that follow what was read show it, and the next request
    // gets its own answer.
    const ByteVector own = RecordBytes(2);
    // Same length as the genuine answer but other content, so the length of the read cannot tell
    // the two apart.
    ByteVector late(own.size(), 0x5A);
    instrument->SetMeasureData(own);
    instrument->SetLateAnswer(late);
    // The read takes the 548 late bytes, and the genuine 548 bytes still waiting behind them give
    // the late ones away.
    ExpectError([&] { protocol.Measure(Settings(71, 2, false)); }, 0x1005,
        "Device read failed on pipe 1: 548 bytes followed the first answer");
    EXPECT_EQ(SamplesBytes(protocol.Measure(Settings(71, 2, false))), own);

    // The same ahead of the first flash read.
    VeskProtocol reopened(instrument);
    // A second object on the same fake has had no answer yet, whereas the fixture's one has
    // already passed its check.
    reopened.Open(0);
    instrument->SetFlash(own);
    instrument->SetLateAnswer(ByteVector(8, 0x5A));
    ExpectError([&] { reopened.ReadFlash(0, 8); }, 0x1005,
        "Device read failed on pipe 1: 8 bytes followed the first answer");
    EXPECT_EQ(reopened.ReadFlash(0, 8), ByteVector(own.begin(), own.begin() + 8));
}

TEST_F(VeskProtocolTest, TheAnswerAfterAFailedTransferIsCheckedAsTheFirstOneIs)
{
    // The first answer is checked and passes; then a transfer fails, and what its clean-up could not
    // drain (the rest of an answer produced more slowly than the drain's quiet, or a scan streaming
    // on) comes ahead of the next answer, of the length asked for.
    const ByteVector own = RecordBytes(2);
    instrument->SetFlash(own);
    // This read passes the first-answer check, so the failure below is what makes the object check
    // again.
    ASSERT_EQ(protocol.ReadFlash(0, 8), ByteVector(own.begin(), own.begin() + 8));
    // One record for a request of two: 274 of 548 bytes arrive and the transfer fails.
    instrument->SetMeasureData(RecordBytes(1));
    ExpectError([&] { protocol.Measure(Settings(71, 2, false)); }, 0x1005, "Device read failed on pipe 1");

    instrument->SetMeasureData(own);
    instrument->SetLateAnswer(ByteVector(own.size(), 0x5A));
    ExpectError([&] { protocol.Measure(Settings(71, 2, false)); }, 0x1005,
        "Device read failed on pipe 1: 548 bytes followed the first answer");
    EXPECT_EQ(SamplesBytes(protocol.Measure(Settings(71, 2, false))), own);
}

TEST_F(VeskProtocolTest, MeasureTimeoutsFollowTheTickDurationAndSaturate)
{
    // The no-data limit is the time of one record plus 2000 ms, the completion limit that of all
    // records plus 2000 ms, a scan counting as 448. With 1500 us and 1000 ticks a record takes
    // 1500 ms, so three records give 3500 and 6500. A tickDuration of 0 means that the firmware is
    // not asked and a tick counts 2 ms. Results beyond 32 bits stay at 0xFFFFFFFF.
    const struct {
        uint32_t tickDuration;
        uint32_t ticks;
        uint32_t count;
        bool scan;
        uint32_t noData;
        uint32_t completion;
    } cases[] = {
        {1500, 1000, 3, false, 3500, 6500},
        {1500, 1000, 0, true, 3500, 448 * 1500 + 2000},
        {0, 1000, 0, true, 4000, 896 * 1000 + 2000},
        // 5e9 microseconds overflow 32 bits before they are divided into 5e6 ms.
        {1000, 5000000, 1, false, 5002000, 5002000},
        {1000, 5000000, 1000, false, 5002000, 0xFFFFFFFF},
        {1000, 10000000, 0, true, 10002000, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, 2, false, 0xFFFFFFFF, 0xFFFFFFFF},
        {0, 0xFFFFFFFF, 0, true, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // A learnt tick duration stays with the protocol object and reads stay in the journal, so
        // every case needs its own pair.
        auto freshInstrument = std::make_shared<FakeInstrument>();
        VeskProtocol fresh(freshInstrument);
        if (c.tickDuration != 0) {
            ByteVector reply(24, 0);
            for (int i = 0; i < 4; ++i)
                reply[8 + i] = static_cast<uint8_t>(c.tickDuration >> (8 * i));
            freshInstrument->SetReply(0x86, reply);
            fresh.GetFirmwareParameter();
        }
        // A counted read fails unless exactly the requested records arrive; a scan takes whatever
        // comes, so one record will do.
        freshInstrument->SetMeasureData(RecordBytes(c.scan ? 1 : c.count));
        fresh.Measure(Settings(c.ticks, c.count, c.scan));
        const auto reads = freshInstrument->Reads();
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].timeouts.noDataTimeout, c.noData) << c.ticks << " ticks of " << c.tickDuration;
        EXPECT_EQ(reads[0].timeouts.completionTimeout, c.completion)
            << c.ticks << " ticks of " << c.tickDuration;
    }
}

TEST_F(VeskProtocolTest, CountThatNoTransferCarriesFailsBeforeAnythingIsSent)
{
    // 15675176 records are 4295000224 bytes, which a 32-bit length would wrap to 68928.
    for (const uint32_t count : {15675176u, 0xFFFFFFFFu, 8000000u}) {
        // 8000000 records are 2192000000 bytes. That fits an unsigned 32-bit length but exceeds
        // 2147483647, so the refusal starts well before a length would wrap.
        try {
            protocol.Measure(Settings(10, count, false));
            FAIL() << count;
        } catch (const VeskException& exception) {
            EXPECT_EQ(exception.GetErrorNumber(), 0x1042);
        }
    }
    // The check has to come before the request, or the instrument would produce an answer that
    // nobody reads.
    EXPECT_TRUE(instrument->Requests().empty());
    EXPECT_TRUE(instrument->Reads().empty());
}

TEST_F(VeskProtocolTest, CountedMeasurementOfTheWrongLengthFails)
{
    instrument->SetMeasureData(RecordBytes(1));
    ExpectError([&] { protocol.Measure(Settings(10, 2, false)); }, 0x1005, "Device read failed on pipe 1");

    // A transport that hands back another length without failing is caught too.
    instrument->ResizeNextRead(0x100);
    // The message names the expected length first: 0x112 is one record, 0x100 the 256 bytes handed
    // back.
    ExpectError([&] { protocol.Measure(Settings(10, 1, false)); }, 0x1042,
        "Inconsistent raw data length (0x112, 0x100)");

    // The object stays usable.
    instrument->SetMeasureData(RecordBytes(2));
    EXPECT_EQ(protocol.Measure(Settings(10, 2, false))->size(), 2u);
}

TEST_F(VeskProtocolTest, ScanJoinsItsChunks)
{
    const ByteVector data = RecordBytes(3 * kChunkRecords);
    instrument->SetMeasureData(data);
    const RawSamples_ptr samples = protocol.Measure(Settings(10, 0, true));
    ASSERT_EQ(samples->size(), 1344u);
    EXPECT_EQ(SamplesBytes(samples), data);
    const auto reads = instrument->Reads();
    // Three chunks of data still make one entry in the journal, with the length of a single chunk.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].length, 122752u);
    // The count goes out unchanged, even though the instrument decides the scan's length.
    instrument->SetMeasureData(RecordBytes(kChunkRecords + 5));
    // One full chunk and a partial one of five records; the count of 7 neither cuts nor extends
    // the result.
    EXPECT_EQ(protocol.Measure(Settings(10, 7, true))->size(), kChunkRecords + 5);
    EXPECT_EQ(FakeInstrument::Field(instrument->RequestsOf(0x80).back().data, 8), 7u);
    EXPECT_EQ(instrument->RequestsOf(0x80).back().data[1], 1);

    // A scan without data is an empty result, not an error.
    instrument->SetMeasureData(ByteVector());
    EXPECT_TRUE(protocol.Measure(Settings(10, 0, true))->empty());
}

TEST_F(VeskProtocolTest, ScanOfNoWholeNumberOfRecordsFails)
{
    // 450 records are 123300 bytes, and the extra one makes 123301, or 0x1E1A5. A scan has no
    // expected length, so the message shows only the received one.
    ByteVector data = RecordBytes(kChunkRecords + 2);
    data.push_back(0);
    instrument->SetMeasureData(data);
    ExpectError(
        [&] { protocol.Measure(Settings(10, 0, true)); }, 0x1042, "Inconsistent raw data length (0x1E1A5)");
}

TEST_F(VeskProtocolTest, EventWaitDecodesTheRecord)
{
    const struct {
        uint32_t code;
        uint32_t value;
        DeviceEventMessageType type;
    } cases[] = {
        {1, 5, DeviceEventMessageType::ButtonIsPressed},
        {2, 0, DeviceEventMessageType::ButtonReleased},
        {0x100, 0x12345678, DeviceEventMessageType::SensorRotated},
        {0, 9, DeviceEventMessageType::NoEvent},
    };
    // The value is passed on for every known code, even with NoEvent, where 9 comes through.
    for (const auto& c : cases) {
        instrument->PushEvent(c.code, c.value);
        const DeviceEventType event = protocol.WaitForDeviceEvent(false);
        EXPECT_EQ(event.Type, c.type);
        EXPECT_EQ(event.Value, c.value);
    }
    const auto reads = instrument->Reads();
    EXPECT_EQ(reads.back().pipe, 3);
    EXPECT_EQ(reads.back().length, 8u);
    // The event wait sets both limits to the largest 32-bit value, since an event may be long in
    // coming.
    EXPECT_EQ(reads.back().timeouts.noDataTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(reads.back().timeouts.completionTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(instrument->AbortCount(3), 0);

    instrument->PushEvent(3, 1);
    // Passing true aborts pipe 3 once, and the event queued before the call is still the one that
    // is read.
    ExpectError([&] { protocol.WaitForDeviceEvent(true); }, 0x1044, "Unknown event: 0x3");
    EXPECT_EQ(instrument->AbortCount(3), 1);
    instrument->PushEvent(0xABCDEF, 1);
    ExpectError([&] { protocol.WaitForDeviceEvent(false); }, 0x1044, "Unknown event: 0xABCDEF");
}

TEST_F(VeskProtocolTest, FailedEventReadEndsTheStream)
{
    instrument->Unplug();
    // The failure does not throw: the caller sees the same NoEvent that an abort produces.
    const DeviceEventType event = protocol.WaitForDeviceEvent(false);
    EXPECT_EQ(event.Type, DeviceEventMessageType::NoEvent);
    EXPECT_EQ(event.Value, 0u);
}

TEST_F(VeskProtocolTest, AbortReleasesAWaitOnAnotherThread)
{
    // Seeded with a different type, so NoEvent can only come from the wait that returned.
    DeviceEventType event {DeviceEventMessageType::ButtonIsPressed, 1};
    std::thread waiter([&] { event = protocol.WaitForDeviceEvent(false); });
    // The abort must find a read in progress; sent earlier it could release nothing, and the join
    // would hang.
    instrument->WaitForEventReader();
    protocol.AbortDeviceEventWait();
    waiter.join();
    EXPECT_EQ(event.Type, DeviceEventMessageType::NoEvent);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
