// The promises of the USB seam, checked against the simulated instrument through the connector
// this program is linked with.
#include "Platform/Usb/Host.h"
#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace Ostrel::Platform::Usb {
namespace {

using Simulator::Bus;
using Simulator::FaultKind;
using Simulator::Instrument_ptr;
using Simulator::TransferFilterType;

// Pipe numbers of the seam, not endpoint addresses: pipes count from 1 in the order of the
// descriptors, so 1 is the bulk input and 3 the interrupt input.
constexpr uint8_t kDataPipe = 1;
constexpr uint8_t kEventPipe = 3;
constexpr uint8_t kReadFlash = 0x81;
constexpr uint8_t kGetChipId = 0x8A;
// The top bit of the request type gives the direction: 0xC0 fills the caller's buffer, 0x40 sends
// it.
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kVendorOut = 0x40;
// Must equal the size of GetFlashImage(), since the whole-flash test compares the two vectors for
// equality, length included.
constexpr std::size_t kFlashSize = 32768;

/// An opened, configured and claimed instrument.
class UsbSeam : public ::testing::Test {
protected:
    // The connector comes first, so that it is in place before the host can start libusb. A fatal
    // failure inside Open() only returns from Open(), but GoogleTest then skips the test body, so
    // tests may rely on a claimed interface.
    void SetUp() override
    {
        Tests::UseConnector();
        mInstrument = Bus::Instance().Plug();
        mHost = GetHost();
        Open();
    }

    // Runs after a failed SetUp too, when either pointer may still be null; resetting those does
    // nothing. The interface goes before the handle it came from. The bus is shared by the whole
    // process, so an instrument left plugged in would break the count of one device that the next
    // test's Open() expects.
    void TearDown() override
    {
        mInterface.reset();
        mHandle.reset();
        Bus::Instance().UnplugAll();
    }

    void Open()
    {
        const auto devices = mHost->ListDevices(Simulator::kVendorId, Simulator::kProductId);
        // Exactly one device must be listed, or devices[0] might not be mInstrument, whose faults
        // and events the tests control.
        ASSERT_EQ(devices.size(), 1u);
        ASSERT_EQ(devices[0]->Open(mHandle), ResultType::Success);
        ASSERT_EQ(mHandle->SetConfiguration(Simulator::kConfigurationValue), ResultType::Success);
        ASSERT_EQ(mHandle->GetFirstInterface(mInterface), ResultType::Success);
        ASSERT_TRUE(mInterface);
        // Claiming is the last step, after the configuration is set and the interface fetched. A
        // test that expects the claim to fail has to repeat these steps itself, because this
        // assertion demands success.
        ASSERT_EQ(mInterface->Claim(), ResultType::Success);
    }

    /// Asks for xLength flash bytes from xAddress; they then wait on pipe 1.
    TransferResultType RequestFlash(uint32_t xAddress, uint32_t xLength)
    {
        std::vector<unsigned char> payload(8);
        for (int i = 0; i < 4; ++i) {
            // Both numbers go out lowest byte first, the address in bytes 0 to 3 and the length in
            // bytes 4 to 7. A length of 4096 (0x1000) becomes 00 10 00 00.
            payload[i] = static_cast<unsigned char>(xAddress >> (8 * i));
            payload[4 + i] = static_cast<unsigned char>(xLength >> (8 * i));
        }
        return mInterface->ControlRequest({kVendorOut, kReadFlash, 0, 0}, payload, 0);
    }

    // The device side of the same instrument that mInterface reaches over USB: tests inject faults
    // and events here and compare what they read with its contents.
    Instrument_ptr mInstrument;
    Host_ptr mHost;
    // Declared before mInterface, so that plain destruction of the fixture also drops the
    // interface first.
    std::unique_ptr<DeviceHandle> mHandle;
    std::unique_ptr<Interface> mInterface;
};

TEST_F(UsbSeam, DescribesConfigurationAndPipesFromTheDescriptors)
{
    uint8_t count = 0;
    ASSERT_EQ(mHandle->GetConfigurationCount(count), ResultType::Success);
    EXPECT_EQ(count, 1);
    uint8_t value = 0;
    EXPECT_EQ(mHandle->GetConfigurationValue(0, value), ResultType::Success);
    EXPECT_EQ(value, Simulator::kConfigurationValue);
    // With one configuration, index 0 is the only valid one, so index 1 is the first value out of
    // range.
    EXPECT_EQ(mHandle->GetConfigurationValue(1, value), ResultType::BadArgument);

    ASSERT_EQ(mInterface->GetPipeCount(), 3);
    struct ExpectedPipe {
        uint8_t address;
        TransferKindType kind;
        uint16_t packet;
    };
    // Pipe n is described by entry n - 1, which ties the pipe numbers used in this file to the
    // endpoints.
    const ExpectedPipe expected[]
        = {{Simulator::kDataEndpoint, TransferKindType::Bulk, Simulator::kBulkPacketSize},
            {Simulator::kOutEndpoint, TransferKindType::Bulk, Simulator::kBulkPacketSize},
            {Simulator::kEventEndpoint, TransferKindType::Interrupt, Simulator::kEventPacketSize}};
    for (uint8_t pipe = 1; pipe <= 3; ++pipe) {
        PipeInfoType info;
        ASSERT_EQ(mInterface->GetPipeInfo(pipe, info), ResultType::Success);
        EXPECT_EQ(info.address, expected[pipe - 1].address) << "pipe " << int(pipe);
        EXPECT_EQ(info.kind, expected[pipe - 1].kind) << "pipe " << int(pipe);
        EXPECT_EQ(info.maxPacketSize, expected[pipe - 1].packet) << "pipe " << int(pipe);
    }
    PipeInfoType info;
    // Valid pipe numbers run from 1 to 3; 0 and 4 lie just outside the two ends.
    EXPECT_EQ(mInterface->GetPipeInfo(0, info), ResultType::BadArgument);
    EXPECT_EQ(mInterface->GetPipeInfo(4, info), ResultType::BadArgument);
}

TEST_F(UsbSeam, ListsOnlyDevicesWithTheIdsAskedFor)
{
    // The fixture has already plugged one instrument, so this makes two.
    Bus::Instance().Plug();
    EXPECT_EQ(mHost->ListDevices(Simulator::kVendorId, Simulator::kProductId).size(), 2u);
    // One id is changed at a time, so a filter that looked at only the vendor or only the product
    // would fail one of the two checks.
    EXPECT_TRUE(mHost->ListDevices(Simulator::kVendorId, Simulator::kProductId + 1).empty());
    EXPECT_TRUE(mHost->ListDevices(Simulator::kVendorId + 1, Simulator::kProductId).empty());
}

TEST_F(UsbSeam, AnInterfaceHeldElsewhereIsExclusiveAccess)
{
    // The fixture's own claim is given up first, so that the refusal below comes from the
    // simulated other process and not from this one.
    mInterface.reset();
    mHandle.reset();
    mInstrument->SetHeldByOtherProcess(true);
    const auto devices = mHost->ListDevices(Simulator::kVendorId, Simulator::kProductId);
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_EQ(devices[0]->Open(mHandle), ResultType::Success);
    // Setting the active configuration again must not fail first.
    ASSERT_EQ(mHandle->SetConfiguration(Simulator::kConfigurationValue), ResultType::Success);
    ASSERT_EQ(mHandle->GetFirstInterface(mInterface), ResultType::Success);
    // Only the claim tells that the interface is taken; listing, opening and configuring the
    // device all succeed before it.
    EXPECT_EQ(mInterface->Claim(), ResultType::ExclusiveAccess);
}

TEST_F(UsbSeam, ControlRequestsCarryDataBothWaysAndLongReadsArriveWhole)
{
    std::vector<unsigned char> chipId(8);
    const TransferResultType asked = mInterface->ControlRequest({kVendorIn, kGetChipId, 0, 0}, chipId, 0);
    ASSERT_EQ(asked.result, ResultType::Success);
    EXPECT_EQ(asked.length, 8u);
    EXPECT_EQ(Simulator::ByteVector(chipId.begin(), chipId.end()), mInstrument->GetChipId());

    ASSERT_EQ(RequestFlash(0, kFlashSize).result, ResultType::Success);
    // The buffer is exactly as long as the answer, so the read ends because it is full and needs
    // neither a short packet nor a time-out.
    std::vector<unsigned char> flash(kFlashSize);
    const TransferResultType read = mInterface->Read(kDataPipe, flash, {1000, 5000});
    EXPECT_EQ(read.result, ResultType::Success);
    EXPECT_EQ(read.length, kFlashSize);
    EXPECT_EQ(Simulator::ByteVector(flash.begin(), flash.end()), mInstrument->GetFlashImage());
}

// The length field of a control request has 16 bits and holds at most 65535. The 65536 bytes used
// here would be cut to 0, so the seam has to refuse them before anything reaches the device.
TEST_F(UsbSeam, AControlBufferLongerThanSixteenBitsIsRefusedUnsent)
{
    for (const uint8_t requestType : {kVendorIn, kVendorOut}) {
        SCOPED_TRACE(int(requestType));
        // Both rounds use the same instrument and request code, so the log is emptied to make the
        // count below belong to this round alone.
        mInstrument->ClearRequestLog();
        std::vector<unsigned char> data(65536, 0x11);
        const TransferResultType result
            = mInterface->ControlRequest({requestType, kReadFlash, 0, 0}, data, 0);
        EXPECT_EQ(result.result, ResultType::BadArgument);
        EXPECT_EQ(result.length, 0u);
        EXPECT_EQ(mInstrument->CountRequests(kReadFlash), 0u) << "nothing was sent";
        // For the input direction this shows that a refused request leaves the caller's buffer
        // untouched as well.
        EXPECT_EQ(data, std::vector<unsigned char>(65536, 0x11));
    }
}

TEST_F(UsbSeam, ATransferEndedEarlyByTheDeviceIsComplete)
{
    ASSERT_EQ(RequestFlash(0, 100).result, ResultType::Success);
    // The buffer is larger than the answer and filled with a marker. The 100 bytes land at 0 to
    // 99, so index 100 is the first that must still hold 0xEE.
    std::vector<unsigned char> buffer(274, 0xEE);
    const TransferResultType read = mInterface->Read(kDataPipe, buffer, {1000, 5000});
    EXPECT_EQ(read.result, ResultType::Success);
    EXPECT_EQ(read.length, 100u);
    EXPECT_EQ(buffer[100], 0xEE) << "the rest of the buffer is left as it was";
}

TEST_F(UsbSeam, BytesThatArrivedBeforeATimeOutAreKept)
{
    // 1024 bytes fill whole packets, so the device sends no short packet and the read waits for
    // more until a time-out ends it.
    const Simulator::ByteVector image = mInstrument->GetFlashImage();
    struct Case {
        const char* name;
        TimeoutsType timeouts;
    };
    // The first number limits the time without new data, the second the whole read, and 0 switches
    // a limit off. In the last case the 50 ms without data run out long before the 2000 ms.
    for (const Case& c :
        {Case {"no data", {50, 0}}, Case {"completion", {0, 150}}, Case {"both", {50, 2000}}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RequestFlash(0, 1024).result, ResultType::Success);
        std::vector<unsigned char> buffer(4096);
        const TransferResultType read = mInterface->Read(kDataPipe, buffer, c.timeouts);
        EXPECT_EQ(read.result, ResultType::Timeout);
        // Each round asks for the flash anew, so a length of exactly 1024 also shows that the
        // round before left nothing on the pipe.
        ASSERT_EQ(read.length, 1024u);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1024, image.begin()));
    }
}

TEST_F(UsbSeam, ADeviceThatStallsItsTransferHalfWayKeepsWhatItSent)
{
    const Simulator::ByteVector image = mInstrument->GetFlashImage();
    // The count covers transfers on pipe 1 only, so the control request that asks for the flash
    // does not use it up. The stall comes after 1024 of the 4096 bytes.
    mInstrument->FailTransfer(1, FaultKind::Stall, TransferFilterType::Pipe(kDataPipe), 1024);
    ASSERT_EQ(RequestFlash(0, 4096).result, ResultType::Success);
    std::vector<unsigned char> buffer(4096);
    const TransferResultType read = mInterface->Read(kDataPipe, buffer, {1000, 5000});
    EXPECT_EQ(read.result, ResultType::PipeStalled);
    ASSERT_EQ(read.length, 1024u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1024, image.begin()));
}

TEST_F(UsbSeam, AbortEndsAReadWaitingOnAnotherThreadWhileOtherPipesWork)
{
    std::atomic<bool> done {false};
    auto reader = std::async(std::launch::async, [&] {
        std::vector<unsigned char> event(8);
        const TransferResultType result = mInterface->Read(kEventPipe, event, {});
        done = true;
        return result;
    });
    // The event read waits without time-out; control requests and pipe 1 still work meanwhile.
    std::vector<unsigned char> chipId(8);
    EXPECT_EQ(
        mInterface->ControlRequest({kVendorIn, kGetChipId, 0, 0}, chipId, 0).result, ResultType::Success);
    ASSERT_EQ(RequestFlash(0, 64).result, ResultType::Success);
    std::vector<unsigned char> flash(64);
    EXPECT_EQ(mInterface->Read(kDataPipe, flash, {1000, 5000}).result, ResultType::Success);
    // The event read must still be waiting here; otherwise the calls above would not have shown
    // that the pipes work independently.
    EXPECT_FALSE(done);

    // An abort only ends reads that have begun, so repeat it until the reader has seen one.
    ASSERT_TRUE(Tests::WaitUntil([&] {
        // Abort has to succeed even when nothing waits on the pipe, as happens if the reader
        // thread has not begun its read yet.
        EXPECT_EQ(mInterface->Abort(kEventPipe), ResultType::Success);
        return reader.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
    }));
    const TransferResultType result = reader.get();
    EXPECT_EQ(result.result, ResultType::Aborted);
    EXPECT_EQ(result.length, 0u);
}

TEST_F(UsbSeam, AnEventEndsTheWaitingRead)
{
    auto reader = std::async(std::launch::async, [&] {
        std::vector<unsigned char> event(8);
        const TransferResultType result = mInterface->Read(kEventPipe, event, {});
        return std::make_pair(result, event);
    });
    // Nothing makes the injection wait for the read to begin. An event that comes first stays
    // queued on the pipe, so the outcome is the same either way.
    mInstrument->InjectEvent(0x100, 2);
    const auto [result, event] = reader.get();
    EXPECT_EQ(result.result, ResultType::Success);
    EXPECT_EQ(result.length, 8u);
    // Two 32-bit numbers, lowest byte first: 0x100 becomes 00 01 00 00 and 2 becomes 02 00 00 00.
    EXPECT_EQ(event, (std::vector<unsigned char> {0x00, 0x01, 0, 0, 2, 0, 0, 0}));
}

TEST_F(UsbSeam, AStalledPipeStaysStalledUntilItIsCleared)
{
    mInstrument->FailTransfer(1, FaultKind::Stall, TransferFilterType::Pipe(kDataPipe));
    ASSERT_EQ(RequestFlash(0, 64).result, ResultType::Success);
    std::vector<unsigned char> buffer(64);
    EXPECT_EQ(mInterface->Read(kDataPipe, buffer, {1000, 5000}).result, ResultType::PipeStalled);
    // The injected fault fires once, so this second failure comes from the pipe, which stays
    // halted.
    EXPECT_EQ(mInterface->Read(kDataPipe, buffer, {1000, 5000}).result, ResultType::PipeStalled);

    ASSERT_EQ(mInterface->Abort(kDataPipe), ResultType::Success);
    ASSERT_EQ(mInterface->ClearStall(kDataPipe), ResultType::Success);
    // The flash is asked for again instead of counting on the first answer to outlive the
    // clearing.
    ASSERT_EQ(RequestFlash(0, 64).result, ResultType::Success);
    const TransferResultType read = mInterface->Read(kDataPipe, buffer, {1000, 5000});
    EXPECT_EQ(read.result, ResultType::Success);
    EXPECT_EQ(read.length, 64u);
}

TEST_F(UsbSeam, UnpluggingEndsAPendingReadAndEverythingAfterIt)
{
    auto reader = std::async(std::launch::async, [&] {
        std::vector<unsigned char> event(8);
        return mInterface->Read(kEventPipe, event, {}).result;
    });
    // The reader may be waiting already or may begin only after the unplugging; NotResponding is
    // expected in both cases.
    Bus::Instance().Unplug(mInstrument);
    EXPECT_EQ(reader.get(), ResultType::NotResponding);
    std::vector<unsigned char> chipId(8);
    EXPECT_EQ(mInterface->ControlRequest({kVendorIn, kGetChipId, 0, 0}, chipId, 0).result,
        ResultType::NotResponding);
    // The device may vanish from the list a little after its transfers have failed, so the list is
    // polled rather than checked once.
    EXPECT_TRUE(Tests::WaitUntil(
        [&] { return mHost->ListDevices(Simulator::kVendorId, Simulator::kProductId).empty(); }));
}

TEST_F(UsbSeam, AWatchReportsEachArrivalOnceAndNoDeviceAttachedBefore)
{
    std::unique_ptr<ArrivalWatch> watch;
    // The fixture's instrument is attached before the watch exists, so it must not be counted.
    ASSERT_EQ(mHost->WatchArrivals(Simulator::kVendorId, Simulator::kProductId, watch), ResultType::Success);
    std::atomic<int> arrivals {0};
    std::thread waiter([&] {
        // The loop ends only when WaitForArrival returns false, which Cancel brings about; joining
        // the thread before Cancel would block for ever.
        while (watch->WaitForArrival())
            ++arrivals;
    });
    Bus::Instance().Plug();
    // Waiting for the first count before going on keeps the two arrivals apart.
    ASSERT_TRUE(Tests::WaitUntil([&] { return arrivals == 1; }));
    // Unplugging is no arrival; plugging in again is one.
    Bus::Instance().Unplug(mInstrument);
    Bus::Instance().Plug(mInstrument);
    ASSERT_TRUE(Tests::WaitUntil([&] { return arrivals == 2; }));
    watch->Cancel();
    waiter.join();
    // Checked again after the join, when no late arrival can be added. Reporting the unplugging or
    // the fixture's instrument as well would have given 3.
    EXPECT_EQ(arrivals, 2);
    EXPECT_FALSE(watch->WaitForArrival()) << "a cancelled watch stays cancelled";
}

TEST_F(UsbSeam, AWatchCancelledBeforeItsFirstWaitReturnsAtOnce)
{
    std::unique_ptr<ArrivalWatch> watch;
    ASSERT_EQ(mHost->WatchArrivals(Simulator::kVendorId, Simulator::kProductId, watch), ResultType::Success);
    // No thread is waiting at this moment, so the watch has to remember the cancellation for the
    // wait that follows.
    watch->Cancel();
    EXPECT_FALSE(watch->WaitForArrival());
}

} // namespace
} // namespace Ostrel::Platform::Usb
