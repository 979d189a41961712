// The in-process connector keeps the promises of the USB seam on the simulated bus.
#include "Platform/Usb/Host.h"
#include "Simulator/Bus.h"
#include "Simulator/InProcess/InProcessConnector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Ostrel::Simulator::InProcess {
namespace {

using namespace Platform::Usb;

class InProcessConnector : public ::testing::Test {
protected:
    void TearDown() override { Bus::Instance().UnplugAll(); }

    // Lists, opens and claims the n-th instrument.
    std::unique_ptr<Interface> OpenInterface(std::size_t xIndex = 0)
    {
        auto devices = GetHost()->ListDevices(kVendorId, kProductId);
        EXPECT_GT(devices.size(), xIndex);
        if (devices.size() <= xIndex)
            return nullptr;
        EXPECT_EQ(devices[xIndex]->Open(handle), ResultType::Success);
        std::unique_ptr<Interface> interface;
        EXPECT_EQ(handle->GetFirstInterface(interface), ResultType::Success);
        EXPECT_EQ(interface->Claim(), ResultType::Success);
        return interface;
    }

    static TransferResultType Vendor(
        Interface& xInterface, uint8_t xRequest, std::vector<unsigned char>& xData, bool xIn)
    {
        return xInterface.ControlRequest(
            Platform::Usb::SetupType {static_cast<uint8_t>(xIn ? 0xC0 : 0x40), xRequest, 0, 0}, xData, 0);
    }

    std::unique_ptr<DeviceHandle> handle;
};

TEST_F(InProcessConnector, ListsThePluggedInstrumentsWithTheirConfigurationAndPipes)
{
    EXPECT_TRUE(GetHost()->ListDevices(kVendorId, kProductId).empty());
    InstrumentConfigType second;
    second.serialNumber = "900002";
    Bus::Instance().Plug();
    Bus::Instance().Plug(second);
    EXPECT_EQ(GetHost()->ListDevices(kVendorId, kProductId).size(), 2U);
    EXPECT_TRUE(GetHost()->ListDevices(kVendorId, 0x2008).empty());
    EXPECT_EQ(GetHost(), GetHost());

    std::unique_ptr<Interface> interface = OpenInterface(1);
    uint8_t count = 0;
    uint8_t value = 0;
    EXPECT_EQ(handle->GetConfigurationCount(count), ResultType::Success);
    EXPECT_EQ(handle->GetConfigurationValue(0, value), ResultType::Success);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(handle->GetConfigurationValue(1, value), ResultType::BadArgument);
    EXPECT_EQ(handle->SetConfiguration(1), ResultType::Success);
    ASSERT_EQ(interface->GetPipeCount(), 3);
    PipeInfoType info;
    const PipeInfoType expected[] = {{0x81, TransferKindType::Bulk, 512}, {0x02, TransferKindType::Bulk, 512},
        {0x83, TransferKindType::Interrupt, 8}};
    for (uint8_t pipe = 1; pipe <= 3; ++pipe) {
        ASSERT_EQ(interface->GetPipeInfo(pipe, info), ResultType::Success);
        EXPECT_EQ(info.address, expected[pipe - 1].address);
        EXPECT_EQ(info.kind, expected[pipe - 1].kind);
        EXPECT_EQ(info.maxPacketSize, expected[pipe - 1].maxPacketSize);
    }
    EXPECT_EQ(interface->GetPipeInfo(4, info), ResultType::BadArgument);
}

TEST_F(InProcessConnector, OpenAndClaimFailAsTheInstrumentsStateSays)
{
    Instrument_ptr instrument = Bus::Instance().Plug();
    auto device = GetHost()->ListDevices(kVendorId, kProductId).at(0);
    instrument->SetAccessDenied(true);
    EXPECT_EQ(device->Open(handle), ResultType::NotPermitted);
    EXPECT_FALSE(handle);
    instrument->SetAccessDenied(false);
    instrument->SetHeldByOtherProcess(true);
    ASSERT_EQ(device->Open(handle), ResultType::Success);
    std::unique_ptr<Interface> interface;
    ASSERT_EQ(handle->GetFirstInterface(interface), ResultType::Success);
    EXPECT_EQ(interface->Claim(), ResultType::ExclusiveAccess);

    Bus::Instance().Unplug(instrument);
    Bus::Instance().Plug(instrument);
    EXPECT_EQ(interface->Claim(), ResultType::NotResponding)
        << "a plugged-in-again instrument is a new device";
    EXPECT_EQ(device->Open(handle), ResultType::NotResponding);
}

TEST_F(InProcessConnector, ControlRequestsAndPipeReadsCarryTheFirmwaresData)
{
    Instrument_ptr instrument = Bus::Instance().Plug();
    std::unique_ptr<Interface> interface = OpenInterface();
    std::vector<unsigned char> parameters(24);
    const TransferResultType answer = Vendor(*interface, 0x86, parameters, true);
    EXPECT_EQ(answer.result, ResultType::Success);
    EXPECT_EQ(answer.length, 24U);
    EXPECT_EQ(parameters[4], 31);

    std::vector<unsigned char> read {0, 0, 0, 0, 16, 0, 0, 0};
    EXPECT_EQ(Vendor(*interface, 0x81, read, false).result, ResultType::Success);
    std::vector<unsigned char> buffer(512, 0xAA);
    const TransferResultType bytes = interface->Read(1, buffer, TimeoutsType {2000, 2000});
    EXPECT_EQ(bytes.result, ResultType::Success);
    ASSERT_EQ(bytes.length, 16U);
    const ByteVector flash = instrument->GetFlashImage();
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 16, buffer.begin()));
    EXPECT_EQ(buffer[16], 0xAA) << "the rest of the buffer is left as it was";

    std::vector<unsigned char> unknown;
    EXPECT_EQ(Vendor(*interface, 0x84, unknown, false).result, ResultType::PipeStalled);
    EXPECT_EQ(interface->Read(2, buffer, {}).result, ResultType::BadArgument);
}

TEST_F(InProcessConnector, TimeOutsKeepTheBytesThatArrived)
{
    Instrument_ptr instrument = Bus::Instance().Plug();
    std::unique_ptr<Interface> interface = OpenInterface();
    std::vector<unsigned char> buffer(274);
    const auto start = std::chrono::steady_clock::now();
    const TransferResultType idle = interface->Read(1, buffer, TimeoutsType {50, 0});
    EXPECT_EQ(idle.result, ResultType::Timeout);
    EXPECT_EQ(idle.length, 0U);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    instrument->FailTransfer(1, FaultKind::Timeout, TransferFilterType::Pipe(1), 100);
    std::vector<unsigned char> read {0, 0, 0, 0, 0, 1, 0, 0};
    ASSERT_EQ(Vendor(*interface, 0x81, read, false).result, ResultType::Success);
    const TransferResultType partial = interface->Read(1, buffer, TimeoutsType {2000, 2000});
    EXPECT_EQ(partial.result, ResultType::Timeout);
    EXPECT_EQ(partial.length, 100U);
}

TEST_F(InProcessConnector, AbortAndUnpluggingEndAnEventReadWaitingOnAnotherThread)
{
    Instrument_ptr instrument = Bus::Instance().Plug();
    std::unique_ptr<Interface> interface = OpenInterface();
    for (const bool unplug : {false, true}) {
        TransferResultType result;
        std::vector<unsigned char> event(8);
        const uint64_t seen = instrument->GetChangeCount();
        std::thread reader([&] { result = interface->Read(3, event, {}); });
        instrument->WaitForChange(seen, std::nullopt); // the read has begun
        std::vector<unsigned char> status(2);
        EXPECT_EQ(Vendor(*interface, 0x87, status, true).result, ResultType::Success)
            << "control requests go on while pipe 3 waits";
        if (unplug)
            Bus::Instance().Unplug(instrument);
        else
            EXPECT_EQ(interface->Abort(3), ResultType::Success);
        reader.join();
        EXPECT_EQ(result.result, unplug ? ResultType::NotResponding : ResultType::Aborted);
    }
}

TEST_F(InProcessConnector, ArrivalWatchReportsEachLaterArrivalOnce)
{
    Bus::Instance().Plug();
    std::unique_ptr<ArrivalWatch> watch;
    ASSERT_EQ(GetHost()->WatchArrivals(kVendorId, kProductId, watch), ResultType::Success);
    InstrumentConfigType config;
    config.serialNumber = "900003";
    Instrument_ptr later = Bus::Instance().Plug(config);
    Bus::Instance().Unplug(later);
    Bus::Instance().Plug(later);
    EXPECT_TRUE(watch->WaitForArrival());
    EXPECT_TRUE(watch->WaitForArrival());
    // Nothing more has arrived (the instrument present before the watch does not count): the
    // next wait lasts until it is cancelled.
    bool reported = true;
    std::thread waiter([&] { reported = watch->WaitForArrival(); });
    watch->Cancel();
    waiter.join();
    EXPECT_FALSE(reported);
    EXPECT_FALSE(watch->WaitForArrival());
}

TEST_F(InProcessConnector, SystemVersionCanBeOlder)
{
    EXPECT_GT(GetHost()->GetSystemVersion(), 0x1048U);
    SetSystemVersion(0x1048);
    EXPECT_EQ(GetHost()->GetSystemVersion(), 0x1048U);
    SetSystemVersion(0x1100);
}

} // namespace
} // namespace Ostrel::Simulator::InProcess
