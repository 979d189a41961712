// The USB transport against the simulated instrument, through the connector this program is
// linked with.
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using Simulator::Bus;
using Simulator::FaultKind;
using Simulator::Instrument_ptr;
using Simulator::TransferFilterType;

constexpr int32_t kVendorId = 0x0971;
constexpr int32_t kProductId = 0x2007;
constexpr uint8_t kDataPipe = 1;
constexpr int16_t kReadFlash = 0x81;
constexpr int16_t kGetChipId = 0x8A;
constexpr int16_t kUnknownRequest = 0x84;
constexpr char kHostToDevice = 0;
constexpr char kDeviceToHost = 1;
// Error messages show the two values in this order, as "1000/5000".
constexpr USBTimeoutType kTimeouts {1000, 5000};

/// Runs xCall and gives the number and message of the VeskException it throws.
std::pair<int32_t, std::string> Failure(const std::function<void()>& xCall)
{
    // Only a VeskException is turned into a result. Another exception passes through and fails the
    // test.
    try {
        xCall();
    } catch (const VeskException& exception) {
        return {exception.GetErrorNumber(), exception.what()};
    }
    // Error number 0 matches none of the expected failures, so a call that wrongly succeeds shows
    // up in the comparison with this text.
    return {0, "nothing thrown"};
}

// The device object is created but not opened, and the bus starts empty, so a test can look at the
// closed state first. Tests that need an open instrument call PlugAndOpen, which also sets the
// mInstrument that Flash reads from.
class USBDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        mDevice = USBDevice::Create(kVendorId, kProductId);
    }

    void TearDown() override
    {
        mDevice.reset();
        Bus::Instance().UnplugAll();
    }

    /// Plugs an instrument in and opens it.
    void PlugAndOpen()
    {
        mInstrument = Bus::Instance().Plug();
        mDevice->Open(0);
    }

    // Only asks for the block; the bytes then wait on the data pipe for a read. Address and length
    // go out as 32-bit values, lowest byte first: address 4096 and length 600 become 00 10 00 00
    // 58 02 00 00.
    void RequestFlash(uint32_t xAddress, uint32_t xLength)
    {
        ByteVector payload(8);
        for (int i = 0; i < 4; ++i) {
            payload[i] = static_cast<uint8_t>(xAddress >> (8 * i));
            payload[4 + i] = static_cast<uint8_t>(xLength >> (8 * i));
        }
        mDevice->DeviceIo(kReadFlash, 0, 0, kHostToDevice, payload);
    }

    // Gives the expected bytes straight from the simulated instrument, past the transport. The
    // range must lie inside the image, as it is not checked here.
    ByteVector Flash(std::size_t xFrom, std::size_t xLength) const
    {
        const ByteVector image = mInstrument->GetFlashImage();
        return ByteVector(image.begin() + static_cast<std::ptrdiff_t>(xFrom),
            image.begin() + static_cast<std::ptrdiff_t>(xFrom + xLength));
    }

    USBDevice_ptr mDevice;
    Instrument_ptr mInstrument;
};

TEST_F(USBDeviceTest, OpeningAnIndexThatNamesNoInstrumentFails)
{
    // An empty bus and a bad index share the number 0x1001 and differ only in the message. With
    // one instrument attached only index 0 is valid, so 1 is just past the end and -1 is below it.
    EXPECT_EQ(
        Failure([&] { mDevice->Open(0); }), std::make_pair(0x1001, std::string("No devices connected")));
    Bus::Instance().Plug();
    for (const int16_t index : std::initializer_list<int16_t> {1, -1})
        EXPECT_EQ(Failure([&] { mDevice->Open(index); }),
            std::make_pair(0x1001, std::string("No such device connected")))
            << "index " << index;
}

TEST_F(USBDeviceTest, CountsTheAttachedInstruments)
{
    EXPECT_EQ(USBDevice_MacOSX::GetNumberOfDevices(kVendorId, kProductId), 0);
    Bus::Instance().Plug();
    Bus::Instance().Plug();
    EXPECT_EQ(USBDevice_MacOSX::GetNumberOfDevices(kVendorId, kProductId), 2);
    // Two instruments are attached, but neither has this product id, so both ids must take part in
    // the match.
    EXPECT_EQ(USBDevice_MacOSX::CountMatchingDevices(kVendorId, kProductId + 1), 0);
}

TEST_F(USBDeviceTest, EachIndexOpensAnotherInstrument)
{
    Simulator::InstrumentConfigType config;
    std::set<ByteVector> attached;
    for (const char* serial : {"900001", "900002"}) {
        config.serialNumber = serial;
        attached.insert(Bus::Instance().Plug(config)->GetChipId());
    }
    // Sets are compared because the order in which the bus numbers its instruments does not
    // matter. If both indices reached the same instrument, opened would hold a single chip id and
    // differ from attached.
    std::set<ByteVector> opened;
    for (const int16_t index : std::initializer_list<int16_t> {0, 1}) {
        mDevice->Open(index); // closes the one opened before
        ByteVector chipId(8);
        mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, chipId);
        opened.insert(chipId);
    }
    EXPECT_EQ(opened, attached);
}

TEST_F(USBDeviceTest, OnANewerSystemOpeningSelectsTheFirstConfiguration)
{
    PlugAndOpen();
    // States the precondition: the linked connector must report a system above 0x1048. The test
    // sets no configuration itself, so the value checked next comes from the opening.
    EXPECT_TRUE(USBDevice_MacOSX::IsOsNewerThan1048());
    EXPECT_EQ(mInstrument->GetConfiguration(), Simulator::kConfigurationValue);
}

TEST_F(USBDeviceTest, AnInstrumentHeldByAnotherProcessLeavesTheObjectClosed)
{
    mInstrument = Bus::Instance().Plug();
    mInstrument->SetHeldByOtherProcess(true);
    EXPECT_EQ(Failure([&] { mDevice->Open(0); }),
        std::make_pair(0x1003, std::string("Device already open by other process")));
    ByteVector chipId(8);
    // The number changes from 0x1003 to 0x1002: the failed opening must leave no half-open object
    // that would still try a transfer.
    EXPECT_EQ(Failure([&] { mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, chipId); }),
        std::make_pair(0x1002, std::string("Device not open")));
    // Once the other process lets go, the same object opens it.
    mInstrument->SetHeldByOtherProcess(false);
    mDevice->Open(0);
    mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, chipId);
    EXPECT_EQ(chipId, mInstrument->GetChipId());
}

TEST_F(USBDeviceTest, EveryTransferOfAClosedObjectFails)
{
    ByteVector buffer(8);
    std::list<ByteVector> chunks;
    // One call for each kind of transfer, so that the loop can hold them all to the same error.
    const std::function<void()> calls[] = {
        [&] { mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, buffer); },
        [&] { mDevice->Read(kDataPipe, buffer, kTimeouts); },
        [&] { mDevice->ReadUnknownSize(kDataPipe, chunks, 8, kTimeouts); },
        [&] { mDevice->Write(2, buffer, kTimeouts); },
        [&] { mDevice->Abort(kDataPipe); },
    };
    // No instrument is plugged in either, yet the error is 0x1002 and not 0x1001: the state of the
    // object is checked, not the bus.
    for (const auto& call : calls)
        EXPECT_EQ(Failure(call), std::make_pair(0x1002, std::string("Device not open")));
    mDevice->Close(); // does nothing on a closed object
}

TEST_F(USBDeviceTest, AFailedRequestNamesTheUsbError)
{
    PlugAndOpen();
    ByteVector reply(4);
    // The instrument stalls on a request it does not know. The message puts the text of the USB
    // error in parentheses after a fixed beginning.
    EXPECT_EQ(Failure([&] { mDevice->DeviceIo(kUnknownRequest, 0, 0, kDeviceToHost, reply); }),
        std::make_pair(
            0x1004, std::string("Device IO failed (Pipe has stalled, error needs to be cleared)")));
    // The default pipe needs no clearing: the next request works.
    ByteVector chipId(8);
    mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, chipId);
    EXPECT_EQ(chipId, mInstrument->GetChipId());
}

TEST_F(USBDeviceTest, RefusesWhatCannotCrossTheWire)
{
    PlugAndOpen();
    // wLength has 16 bits: a longer buffer must not go out with its length cut.
    ByteVector tooLong(0x10000);
    // 0x10000 cut to 16 bits would be 0, so the request would claim to carry no data at all.
    EXPECT_EQ(Failure([&] { mDevice->DeviceIo(kReadFlash, 0, 0, kHostToDevice, tooLong); }),
        std::make_pair(0x1004, std::string("Device IO failed (invalid argument)")));
    // A count of zero shows that the refusal came before anything reached the instrument.
    EXPECT_EQ(mInstrument->CountRequests(kReadFlash), 0u);
    // Chunks of no bytes would never end the transfer.
    std::list<ByteVector> chunks;
    // This is a std::invalid_argument and not a VeskException, so Failure would not catch it.
    EXPECT_THROW(mDevice->ReadUnknownSize(kDataPipe, chunks, 0, kTimeouts), std::invalid_argument);
}

TEST_F(USBDeviceTest, ReadsExactlyTheBufferAndRefusesAShortRead)
{
    PlugAndOpen();
    RequestFlash(0, 274);
    ByteVector record(274);
    mDevice->Read(kDataPipe, record, kTimeouts);
    EXPECT_EQ(record, Flash(0, 274));

    // Here the instrument sends less than the buffer holds. USB itself reports no error, but Read
    // treats any length other than the buffer's as a failure.
    RequestFlash(0, 100);
    EXPECT_EQ(Failure([&] { mDevice->Read(kDataPipe, record, kTimeouts); }),
        std::make_pair(0x1005,
            std::string("Device read failed on pipe 1: 100 of 274 bytes read with timeout "
                        "1000/5000: no error")));
    // The buffer keeps its size after a short read, so its size does not tell how much arrived;
    // the message does.
    EXPECT_EQ(record.size(), 274u);
}

TEST_F(USBDeviceTest, AFailedReadLeavesPipeOneReadyForTheNextCommand)
{
    PlugAndOpen();
    struct Case {
        const char* name;
        FaultKind fault;
        std::string error;
    };
    const Case cases[] = {
        {"stall", FaultKind::Stall, "Pipe has stalled, error needs to be cleared"},
        // A time-out leaves the rest of the transfer queued in the instrument, which must not
        // reach the next read.
        {"time-out", FaultKind::Timeout, "I/O Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault strikes after 512 of the 2048 bytes, so 1536 bytes of the block are still
        // outstanding when the read fails.
        mInstrument->FailTransfer(1, c.fault, TransferFilterType::Pipe(kDataPipe), 512);
        RequestFlash(0, 2048);
        ByteVector broken(2048);
        const auto [number, message] = Failure([&] { mDevice->Read(kDataPipe, broken, {0, 200}); });
        EXPECT_EQ(number, 0x1005);
        EXPECT_EQ(
            message, "Device read failed on pipe 1: 512 of 2048 bytes read with timeout 0/200: " + c.error);

        // The test does not call Abort: Read itself must have made the pipe usable again. Another
        // address and length let leftovers of the first block be told from the right answer.
        RequestFlash(4096, 600);
        ByteVector next(600);
        mDevice->Read(kDataPipe, next, kTimeouts);
        EXPECT_EQ(next, Flash(4096, 600));
    }
}

TEST_F(USBDeviceTest, AnOpeningDropsWhatAnEarlierHostLeftAndFailsWhileTheInstrumentKeepsSending)
{
    // An instrument that keeps its queue when a halt is cleared, and an earlier host that asked for a
    // flash block and for a scan of 20,000 records (5.5 MB) and read none of it.
    constexpr uint32_t kScanRecords = 20000;
    constexpr int16_t kMeasure = 0x80;
    Simulator::InstrumentConfigType config;
    // With this setting, clearing the pipe does not empty it, so the opening has to read the old
    // data and throw it away.
    config.clearHaltKeepsQueue = true;
    mInstrument = Bus::Instance().Plug(config);
    // At 274 bytes a record, the scan is 5,480,000 bytes, and the flash block adds 4096. That is
    // more than a single opening is willing to drop.
    mInstrument->SetScanLength(kScanRecords);
    {
        // The earlier host lives only in this block. It is destroyed before mDevice opens the
        // instrument, so the opening fails because of the queued data and not because the
        // instrument is held.
        const USBDevice_ptr earlier = USBDevice::Create(kVendorId, kProductId);
        earlier->Open(0);
        // Address 0 and length 0x1000, which is 4096 bytes, in the layout that RequestFlash
        // builds.
        ByteVector flash {0, 0, 0, 0, 0x00, 0x10, 0, 0};
        earlier->DeviceIo(kReadFlash, 0, 0, kHostToDevice, flash);
        ByteVector scan {0, 1, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
        earlier->DeviceIo(kMeasure, 0, 0, kHostToDevice, scan);
    }
    // The opening gives up once the most it drops has come without a pause, and fails with a code.
    const auto [number, message] = Failure([&] { mDevice->Open(0); });
    EXPECT_EQ(number, 0x1003);
    // rfind with position 0 tests only whether the message begins with this text; what follows the
    // parenthesis is left open.
    EXPECT_EQ(message.rfind("Unable to empty pipe 1: the instrument keeps sending (", 0), 0u) << message;
    // A later opening drops the rest, and a read then gets its own answer.
    mDevice->Open(0);
    RequestFlash(4096, 600);
    ByteVector next(600);
    mDevice->Read(kDataPipe, next, kTimeouts);
    EXPECT_EQ(next, Flash(4096, 600));
}

TEST_F(USBDeviceTest, ATransferOfUnknownSizeComesInChunksUntilAShortOne)
{
    PlugAndOpen();
    // The chunks are the expected sizes in order: 1280 bytes come as 512, 512 and a short 256,
    // which ends the transfer.
    struct Case {
        uint32_t length;
        std::vector<std::size_t> chunks;
    };
    // 1024 bytes end on a full packet: no short packet follows, and the third read ends on its
    // time-out, empty, which ends the transfer just as well.
    for (const Case& c : {Case {1280, {512, 512, 256}}, Case {1024, {512, 512, 0}}}) {
        SCOPED_TRACE(c.length);
        RequestFlash(0, c.length);
        std::list<ByteVector> chunks;
        mDevice->ReadUnknownSize(kDataPipe, chunks, 512, {100, 1000});
        std::vector<std::size_t> sizes;
        ByteVector joined;
        for (const ByteVector& chunk : chunks) {
            sizes.push_back(chunk.size());
            joined.insert(joined.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(sizes, c.chunks);
        // Sizes alone would not show bytes lost, repeated or swapped where two chunks meet, so the
        // joined data is compared as well.
        EXPECT_EQ(joined, Flash(0, c.length));
    }
}

TEST_F(USBDeviceTest, ATimeOutEndsATransferOfUnknownSizeWithWhatArrived)
{
    PlugAndOpen();
    RequestFlash(0, 1024);
    std::list<ByteVector> chunks;
    // The 1024 bytes fill whole packets but not the 4096-byte chunk, so no short packet ends the
    // read and it runs into its time-out. Unlike in Read, that is a normal end here, and the chunk
    // is cut to the 1024 bytes received.
    mDevice->ReadUnknownSize(kDataPipe, chunks, 4096, {50, 1000});
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks.front(), Flash(0, 1024));
}

TEST_F(USBDeviceTest, ATransferOfUnknownSizeThatBreaksIsAFailureEvenBetweenTwoRecords)
{
    PlugAndOpen();
    constexpr std::size_t kRecordBytes = 274;
    // The break comes after 548 bytes, exactly two records. Judged by length alone, the data would
    // look like a complete answer, so the USB error has to decide.
    mInstrument->FailTransfer(1, FaultKind::Stall, TransferFilterType::Pipe(kDataPipe), 2 * kRecordBytes);
    RequestFlash(0, 4096);
    std::list<ByteVector> chunks;
    const auto [number, message]
        = Failure([&] { mDevice->ReadUnknownSize(kDataPipe, chunks, 4096, kTimeouts); });
    EXPECT_EQ(number, 0x1005);
    EXPECT_EQ(message,
        "Device read failed on pipe 1: 548 of 4096 bytes read with timeout 1000/5000: Pipe has stalled, "
        "error needs to be cleared");
    // Although the call throws, the bytes that came before the break are handed over in the list.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks.front(), Flash(0, 2 * kRecordBytes));

    // The pipe was cleared on the way out.
    RequestFlash(0, 100);
    // The list still holds the chunk of the failed transfer. A size of 1 afterwards shows that the
    // call replaces old contents and does not append to them.
    mDevice->ReadUnknownSize(kDataPipe, chunks, 4096, kTimeouts);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks.front(), Flash(0, 100));
}

TEST_F(USBDeviceTest, AnUnpluggedInstrumentFailsItsRequestsAndClosesCleanly)
{
    PlugAndOpen();
    Bus::Instance().Unplug(mInstrument);
    ByteVector chipId(8);
    // Losing the instrument does not close the object: the request is still tried and fails with
    // 0x1004. Only after Close does the number become 0x1002.
    EXPECT_EQ(Failure([&] { mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, chipId); }),
        std::make_pair(0x1004, std::string("Device IO failed (device not responding)")));
    mDevice->Close();
    EXPECT_EQ(Failure([&] { mDevice->DeviceIo(kGetChipId, 0, 0, kDeviceToHost, chipId); }).first, 0x1002);
}

// The text depends on the code alone, so this test needs neither the fixture nor an instrument.
TEST(USBDeviceErrorText, NamesEveryKnownResultAndTakesAnUnknownOneApart)
{
    // An unknown code is split into its top 6 bits, the next 12 and the low 14. For 0xE0004057
    // these are 0x38, 0x001 and 0x057: the 4 in 0x4057 is bit 14, which belongs to the middle
    // part.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "no error"},
        {0xE00002C5, "device already open by other process"},
        {0xE00002D6, "I/O Timeout"},
        {0xE000404F, "Pipe has stalled, error needs to be cleared"},
        {0xE00002E2, "no permission to access the USB device node"},
        {0xE0004057, "Unknown USB error: 0xE0004057 - system: 0x38 sub: 0x001 code: 0x057"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(USBDevice_MacOSX::GetUsbErrorText(code), text);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
