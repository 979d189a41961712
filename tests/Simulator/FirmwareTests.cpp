// The firmware's requests, events and pipe framing, through the instrument's device side.
#include "tests/Simulator/Bench.h"

#include "Simulator/Bus.h"

namespace Ostrel::Simulator::Testing {
namespace {

// Gives each test its own bus, separate from the process-wide one, on which the test plugs
// instruments configured as it needs. Requests go straight to the instrument, with no host or
// libusb between.
class Firmware : public ::testing::Test {
protected:
    Instrument_ptr Plug(const InstrumentConfigType& xConfig = {}) { return bus.Plug(xConfig); }

    // Takes one 8-byte event from pipe 3 and splits it into its code and its value. Data of
    // another size fail the check and give {0, 0}, so U32 never reads past the end.
    static std::pair<uint32_t, uint32_t> ReadEvent(Instrument& xInstrument)
    {
        InTransfer_ptr transfer = ReadPipe(xInstrument, 3, 8);
        EXPECT_TRUE(transfer->IsDone());
        const ByteVector data = transfer->GetData();
        EXPECT_EQ(data.size(), 8U);
        return data.size() == 8 ? std::pair {U32(data, 0), U32(data, 4)} : std::pair {0U, 0U};
    }

    Bus bus;
};

TEST_F(Firmware, InputRequestsReportTheInstrument)
{
    InstrumentConfigType config;
    // Exactly as long as the 64-byte reply, so each byte of the reply is checked and no padding
    // comes in.
    config.versionString = std::string(64, 'v');
    Instrument_ptr instrument = Plug(config);

    // Six 32-bit numbers make up the 24 bytes. The last check of this test asks for 4 bytes and
    // gets the first number alone.
    EXPECT_EQ(VendorIn(*instrument, 0x86, 24).data, Le32({1, 31, 100, 20, 128, 256}));
    EXPECT_EQ(VendorIn(*instrument, 0x8a, 8).data, instrument->GetChipId());
    EXPECT_EQ(VendorIn(*instrument, 0x85, 64).data, ByteVector(64, 'v'));
    const ControlResultType init = VendorIn(*instrument, 0x8f, 16);
    ASSERT_EQ(init.data.size(), 16U);
    EXPECT_EQ(U32(init.data, 4), 2500U) << "25 degrees in hundredths";
    EXPECT_EQ(VendorIn(*instrument, 0x86, 4).data, Le32({1})) << "the reply is cut to wLength";
}

TEST_F(Firmware, HeadAndButtonShowInTheStatusAndSendTheirEvents)
{
    Instrument_ptr instrument = Plug();
    EXPECT_EQ(VendorIn(*instrument, 0x87, 2).data, (ByteVector {2, 0}));

    instrument->RotateHead(HeadPosition::Ambient);
    instrument->RotateHead(HeadPosition::Ambient); // no move, no event
    instrument->PressButton();
    // The first byte is the head position and the second the button. The 3 comes back below as the
    // value of the head's event.
    EXPECT_EQ(VendorIn(*instrument, 0x87, 2).data, (ByteVector {3, 1}));
    instrument->ReleaseButton();
    // Events wait on the pipe and come out in the order they were sent: 0x100 for the head, 1 for
    // the press, 2 for the release.
    EXPECT_EQ(ReadEvent(*instrument), (std::pair {0x100U, 3U}));
    EXPECT_EQ(ReadEvent(*instrument), (std::pair {1U, 0U}));
    EXPECT_EQ(ReadEvent(*instrument), (std::pair {2U, 0U}));
    // A fourth event would mean that the second, needless rotation had been reported, so this read
    // has to stay open.
    EXPECT_FALSE(ReadPipe(*instrument, 3, 8)->IsDone()) << "no further event";

    // From here the status is what was set, no longer derived from the head and the button.
    instrument->SetRawStatus(std::array<uint8_t, 2> {4, 2});
    EXPECT_EQ(VendorIn(*instrument, 0x87, 2).data, (ByteVector {4, 2}));
    instrument->InjectEvent(3, 9);
    EXPECT_EQ(ReadEvent(*instrument), (std::pair {3U, 9U}));
}

TEST_F(Firmware, SimulatedEventIsEchoedUnlessSwallowed)
{
    Instrument_ptr instrument = Plug();
    EXPECT_EQ(VendorOut(*instrument, 0x8e, Le32({0, 1})).status, TransferStatus::Completed);
    EXPECT_EQ(ReadEvent(*instrument), (std::pair {0U, 1U}));
    // Swallowing concerns only the event: the request still completes and still enters the log,
    // which the last two checks rely on.
    instrument->SetEchoSimulatedEvents(false);
    EXPECT_EQ(VendorOut(*instrument, 0x8e, Le32({0x100, 7})).status, TransferStatus::Completed);
    EXPECT_FALSE(ReadPipe(*instrument, 3, 8)->IsDone());
    EXPECT_EQ(instrument->CountRequests(0x8e), 2U);
    EXPECT_EQ(instrument->GetRequestLog().back().data, Le32({0x100, 7}));
}

TEST_F(Firmware, AdvancedLedNeedsFirmware131)
{
    Instrument_ptr recent = Plug();
    // The five numbers are on time, off time, ramp, blinks and one more that is not checked here.
    // The blink count is read as signed, so 0xFFFFFFFF arrives as -1.
    EXPECT_EQ(VendorOut(*recent, 0x92, Le32({50, 7500, 3, 0xFFFFFFFF, 0})).status, TransferStatus::Completed);
    const LedStateType led = recent->GetLed();
    EXPECT_TRUE(led.advanced);
    EXPECT_EQ(led.onMs, 50U);
    EXPECT_EQ(led.offMs, 7500U);
    EXPECT_EQ(led.ramp, 3U);
    EXPECT_EQ(led.blinks, -1);

    InstrumentConfigType config;
    config.serialNumber = "900002";
    // One below the minor version that the default instrument reports, so this is the newest that
    // must refuse the request.
    config.minorVersion = 30;
    Instrument_ptr older = Plug(config);
    EXPECT_EQ(VendorOut(*older, 0x92, Le32({50, 7500, 3, 0, 0})).status, TransferStatus::Stall);
    // The plain LED request still works on the older instrument and leaves the advanced flag off.
    EXPECT_EQ(VendorOut(*older, 0x8d, Le32({100, 200})).status, TransferStatus::Completed);
    EXPECT_EQ(older->GetLed().onMs, 100U);
    EXPECT_FALSE(older->GetLed().advanced);
}

TEST_F(Firmware, RequestsItDoesNotKnowOrGetTheWrongWayStall)
{
    Instrument_ptr instrument = Plug();
    for (uint8_t request : {0x82, 0x83, 0x84, 0x88, 0x89, 0x8b, 0x8c, 0x90})
        EXPECT_EQ(VendorOut(*instrument, request, {}).status, TransferStatus::Stall) << int {request};
    // Request 0x80 exists only as output and 0x86 only as input. The latter is sent with its
    // correct size of 24 bytes, so only the direction can be the cause.
    EXPECT_EQ(VendorIn(*instrument, 0x80, 12).status, TransferStatus::Stall);
    EXPECT_EQ(VendorOut(*instrument, 0x86, ByteVector(24)).status, TransferStatus::Stall);
    // The request needs 8 bytes, address and length; only 4 are sent.
    EXPECT_EQ(VendorOut(*instrument, 0x81, ByteVector(4)).status, TransferStatus::Stall)
        << "payload too short";
    // 32760 + 16 is 32776, 8 bytes past the 32768 of the flash, although the start address itself
    // is valid.
    EXPECT_EQ(VendorOut(*instrument, 0x81, Le32({32760, 16})).status, TransferStatus::Stall)
        << "beyond the flash";
}

TEST_F(Firmware, FlashReadEndsWithAShortPacket)
{
    Instrument_ptr instrument = Plug();
    const ByteVector flash = instrument->GetFlashImage();
    // The bytes 8190 to 8197 lie on both sides of 8192, so the range is not aligned to any block.
    ASSERT_EQ(VendorOut(*instrument, 0x81, Le32({8190, 8})).status, TransferStatus::Completed);
    InTransfer_ptr transfer = ReadPipe(*instrument, 1, 512);
    // Only 8 of the 512 bytes asked for arrive, and the short packet alone must end the transfer.
    ASSERT_TRUE(transfer->IsDone());
    EXPECT_EQ(transfer->GetData(), ByteVector(flash.begin() + 8190, flash.begin() + 8198));
}

TEST_F(Firmware, CountedMeasurementGivesItsRecordsWithTemperatureAndCounter)
{
    Instrument_ptr instrument = Plug();
    // Warms the lamp before the records that are checked. 5000 ticks are half a second, so the 80
    // ticks below are 8 ms a record.
    Measure(*instrument, true, 5000, 1); // half a second of lamp
    const std::vector<RecordType> records = Measure(*instrument, true, 80, 3);
    ASSERT_EQ(records.size(), 3U);
    for (std::size_t r = 0; r < 3; ++r) {
        // The counter begins at 1 again, although a measurement has already run on this
        // instrument.
        EXPECT_EQ(records[r][0], r + 1);
        EXPECT_EQ(records[r][4], 80);
        EXPECT_EQ(records[r][134], 1) << "lamp on";
        // In hundredths of a degree: the sensor starts at 2500 and must have risen by more than
        // 0.1 degrees.
        EXPECT_GT(records[r][136], 2510) << "the lamp warms the sensor";
    }
    // Equality is allowed because the warming over two records of 8 ms may be less than one step
    // of the value.
    EXPECT_LE(records[0][136], records[2][136]);
}

TEST_F(Firmware, ScanComesInChunksOf448RecordsEndedByAShorterOne)
{
    Instrument_ptr instrument = Plug();
    struct {
        uint32_t records;
        std::vector<std::size_t> chunks;
    } cases[] = {{1344, {122752, 122752, 122752, 0}}, {1000, {122752, 122752, 104 * 274}}, {0, {0}}};
    for (const auto& c : cases) {
        // All cases run on the same instrument, so a scan that left data on the pipe would spoil
        // the sizes of the next.
        instrument->SetScanLength(c.records);
        std::vector<std::size_t> chunks;
        EXPECT_EQ(Scan(*instrument, 20, &chunks).size(), c.records);
        EXPECT_EQ(chunks, c.chunks);
    }
}

TEST_F(Firmware, ReadingLessThanAPacketOverruns)
{
    Instrument_ptr instrument = Plug();
    ASSERT_EQ(
        VendorOut(*instrument, 0x80, MeasurePayload(false, false, 20, 1)).status, TransferStatus::Completed);
    // A record has 274 bytes, so the first 100 end inside a packet. The part that fits is kept,
    // but the status tells that more had arrived.
    InTransfer_ptr transfer = ReadPipe(*instrument, 1, 100);
    ASSERT_TRUE(transfer->IsDone());
    EXPECT_EQ(transfer->GetStatus(), TransferStatus::Overrun);
    EXPECT_EQ(transfer->GetLength(), 100U);
}

TEST_F(Firmware, StandardRequestsServeDescriptorsConfigurationAndClearHalt)
{
    Instrument_ptr instrument = Plug();
    const ControlResultType device = instrument->Control(SetupType {0x80, 6, 0x0100, 0, 18}, {});
    ASSERT_EQ(device.data.size(), 18U);
    EXPECT_EQ(U16(device.data, 8), kVendorId);
    EXPECT_EQ(U16(device.data, 10), kProductId);
    const ByteVector config = instrument->GetConfigurationDescriptor();
    // 9 bytes for the configuration, 9 for the interface and 7 for each of the three endpoints;
    // the descriptor repeats this total at offset 2.
    ASSERT_EQ(config.size(), 39U);
    EXPECT_EQ(U16(config, 2), 39);
    // The endpoint descriptors begin at 18, 25 and 32, each with its address at offset 2.
    const std::vector<uint8_t> endpoints {config[18 + 2], config[25 + 2], config[32 + 2]};
    EXPECT_EQ(endpoints, (std::vector<uint8_t> {0x81, 0x02, 0x83}));
    EXPECT_EQ(instrument->Control(SetupType {0x80, 6, 0x0303, 0x0409, 255}, {}).data,
        instrument->GetStringDescriptor(3));

    EXPECT_EQ(instrument->Control(SetupType {0x00, 9, 1, 0, 0}, {}).status, TransferStatus::Completed);
    EXPECT_EQ(instrument->GetConfiguration(), 1);
    // There is no configuration 2, so choosing it is refused.
    EXPECT_EQ(instrument->Control(SetupType {0x00, 9, 2, 0, 0}, {}).status, TransferStatus::Stall);

    // The injected stall halts the pipe, so that the status requests below have something to
    // report and to clear.
    instrument->FailTransfer(1, FaultKind::Stall, TransferFilterType::Pipe(3));
    EXPECT_EQ(ReadPipe(*instrument, 3, 8)->GetStatus(), TransferStatus::Stall);
    // The index names the endpoint by its address, 0x83, not by its pipe number. The first byte of
    // the reply is 1 while the endpoint is halted and 0 after the clearing.
    EXPECT_EQ(instrument->Control(SetupType {0x82, 0, 0, 0x83, 2}, {}).data, (ByteVector {1, 0}));
    EXPECT_EQ(instrument->Control(SetupType {0x02, 1, 0, 0x83, 0}, {}).status, TransferStatus::Completed);
    EXPECT_EQ(instrument->Control(SetupType {0x82, 0, 0, 0x83, 2}, {}).data, (ByteVector {0, 0}));
    // Address 0x84 belongs to none of the three endpoints.
    EXPECT_EQ(instrument->Control(SetupType {0x02, 1, 0, 0x84, 0}, {}).status, TransferStatus::Stall);
}

} // namespace
} // namespace Ostrel::Simulator::Testing
