// Injected faults fire at the n-th matching transfer and leave the pipe as a real instrument
// would; plugging, unplugging, claims and several instruments on one bus.
#include "tests/Simulator/Bench.h"

#include "Simulator/Bus.h"

#include <atomic>
#include <thread>

namespace Ostrel::Simulator::Testing {
namespace {

constexpr std::size_t kRead = 1000;
// Smaller than kRead, so a fault strikes inside a read and leaves 700 bytes over.
constexpr std::size_t kBefore = 300;

InTransfer_ptr FlashRead(Instrument& xInstrument, uint32_t xAddress = 0)
{
    // The braces accept kRead, a std::size_t, as a 32-bit value only because it is a constant that
    // fits.
    EXPECT_EQ(VendorOut(xInstrument, 0x81, Le32({xAddress, kRead})).status, TransferStatus::Completed);
    return ReadPipe(xInstrument, 1, kRead);
}

// One fault and the state it leaves behind. The halted flag says whether the next read stalls
// until the halt is cleared.
struct PipeFaultCase {
    const char* name;
    FaultKind kind;
    TransferStatus status;
    std::size_t nextRead; ///< what the next read of the pipe gets without a new request
    bool halted;
};

class PipeFault : public ::testing::TestWithParam<PipeFaultCase> { };

TEST_P(PipeFault, FiresAtTheNthTransferAfterItsBytesAndLeavesThePipeAsDescribed)
{
    Bus bus;
    Instrument_ptr instrument = bus.Plug();
    const ByteVector flash = instrument->GetFlashImage();
    // Only transfers on pipe 1 count, so the control requests inside FlashRead do not bring the
    // fault closer.
    instrument->FailTransfer(2, GetParam().kind, TransferFilterType::Pipe(1), kBefore);

    ASSERT_EQ(FlashRead(*instrument)->GetLength(), kRead) << "the first transfer is untouched";
    // Reads from another address than the first transfer, so leftovers of that one could not pass
    // for the 300 bytes expected here.
    InTransfer_ptr failed = FlashRead(*instrument, 4000);
    ASSERT_TRUE(failed->IsDone());
    EXPECT_EQ(failed->GetStatus(), GetParam().status);
    EXPECT_EQ(failed->GetData(), ByteVector(flash.begin() + 4000, flash.begin() + 4000 + kBefore));

    // This fault takes the instrument off the bus, so the pipe steps below do not apply. Even a
    // control request, which does not touch the pipe, now reports that there is no device.
    if (GetParam().kind == FaultKind::Gone) {
        EXPECT_FALSE(instrument->IsAttached());
        EXPECT_TRUE(bus.GetAttached().empty());
        EXPECT_EQ(VendorIn(*instrument, 0x86, 24).status, TransferStatus::NoDevice);
        return;
    }
    // No new flash request precedes this read, so it shows what the fault left on the pipe.
    InTransfer_ptr next = ReadPipe(*instrument, 1, kRead);
    EXPECT_EQ(next->GetStatus() == TransferStatus::Stall, GetParam().halted);
    EXPECT_EQ(next->GetLength(), GetParam().nextRead);
    // On an empty pipe without a halt the read stays open. It is cancelled so that it cannot take
    // the data of the flash read below.
    if (!next->IsDone())
        next->Cancel();
    // Clearing has to succeed on a pipe that is not halted too, as after a time-out or an overrun.
    EXPECT_EQ(instrument->ClearHalt(1), TransferStatus::Completed);
    EXPECT_EQ(FlashRead(*instrument)->GetData(), ByteVector(flash.begin(), flash.begin() + kRead))
        << "after clearing, the pipe carries fresh data only";
}

// Only the time-out keeps the unread rest, 1000 - 300 = 700 bytes. The last two values of Gone are
// never checked, because the test returns before them. The names become part of the test names, so
// they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PipeFault,
    ::testing::Values(PipeFaultCase {"Stall", FaultKind::Stall, TransferStatus::Stall, 0, true},
        PipeFaultCase {"Timeout", FaultKind::Timeout, TransferStatus::Timeout, kRead - kBefore, false},
        PipeFaultCase {"ShortRead", FaultKind::ShortRead, TransferStatus::Completed, 0, false},
        PipeFaultCase {"Overrun", FaultKind::Overrun, TransferStatus::Overrun, 0, false},
        PipeFaultCase {"Gone", FaultKind::Gone, TransferStatus::NoDevice, 0, false}),
    [](const auto& xInfo) { return std::string(xInfo.param.name); });

TEST(ClearHalt, DropsThePipesQueueOrKeepsItAsConfigured)
{
    Bus bus;
    // One instrument per setting, one after the other on the same bus; each is unplugged at the
    // end of its round.
    for (const bool keeps : {false, true}) {
        InstrumentConfigType config;
        config.clearHaltKeepsQueue = keeps;
        Instrument_ptr instrument = bus.Plug(config);
        const ByteVector flash = instrument->GetFlashImage();
        ASSERT_EQ(VendorOut(*instrument, 0x81, Le32({0, kRead})).status, TransferStatus::Completed);
        EXPECT_EQ(instrument->ClearHalt(1), TransferStatus::Completed);
        // The next read without a new request finds the earlier answer only on the keeping one.
        InTransfer_ptr next = ReadPipe(*instrument, 1, kRead);
        EXPECT_EQ(next->GetData(), keeps ? ByteVector(flash.begin(), flash.begin() + kRead) : ByteVector {})
            << (keeps ? "keeping" : "dropping");
        // With the queue dropped the read finds nothing and stays open, so it is ended here.
        if (!next->IsDone())
            next->Cancel();
        bus.Unplug(instrument);
    }
}

TEST(RequestFault, CountsOnlyTheRequestsItNames)
{
    Bus bus;
    Instrument_ptr instrument = bus.Plug();
    // Three faults are pending at once, each with its own filter and count, so requests of one
    // code do not advance the others.
    instrument->FailTransfer(2, FaultKind::Stall, TransferFilterType::Request(0x86));
    instrument->FailTransfer(1, FaultKind::ShortRead, TransferFilterType::Request(0x8a), 3);
    instrument->FailTransfer(1, FaultKind::Timeout, TransferFilterType::Request(0x87));

    EXPECT_EQ(VendorIn(*instrument, 0x87, 2).status, TransferStatus::Timeout);
    EXPECT_EQ(VendorIn(*instrument, 0x86, 24).status, TransferStatus::Completed);
    // The short read lets 3 of the 8 bytes through and still counts as the one firing, so the same
    // request is whole again further down.
    EXPECT_EQ(VendorIn(*instrument, 0x8a, 8).data.size(), 3U);
    EXPECT_EQ(VendorIn(*instrument, 0x86, 24).status, TransferStatus::Stall);
    // A stalled control request does not block the next one, unlike a halted pipe, and the fault
    // has been used up.
    EXPECT_EQ(VendorIn(*instrument, 0x86, 24).status, TransferStatus::Completed);
    EXPECT_EQ(VendorIn(*instrument, 0x8a, 8).data.size(), 8U);

    // Without a code the filter matches any request, so the next one fires the fault, whatever it
    // asks for.
    instrument->FailTransfer(1, FaultKind::Gone, TransferFilterType::Request());
    EXPECT_EQ(VendorIn(*instrument, 0x85, 64).status, TransferStatus::NoDevice);
    EXPECT_FALSE(instrument->IsAttached());
}

TEST(Bus, SeveralInstrumentsEachWithItsAddressArriveAndLeaveWithTheirListeners)
{
    Bus bus;
    std::vector<std::pair<std::string, bool>> heard;
    const Bus::ListenerId id = bus.AddListener([&](const Instrument_ptr& xInstrument, bool xArrived) {
        heard.emplace_back(xInstrument->GetSerialNumber(), xArrived);
    });
    std::vector<Instrument_ptr> instruments;
    for (const char* serial : {"100", "200", "300"}) {
        InstrumentConfigType config;
        config.serialNumber = serial;
        instruments.push_back(bus.Plug(config));
    }
    // The configurations differ only in their serial numbers, so the chip ids must differ along
    // with them.
    EXPECT_NE(instruments[0]->GetChipId(), instruments[1]->GetChipId());
    // Kept because plugging in again must give a new address, as the check further down demands.
    const uint8_t oldAddress = instruments[1]->GetAddress();
    bus.Unplug(instruments[1]);
    EXPECT_EQ(bus.GetAttached(), (std::vector<Instrument_ptr> {instruments[0], instruments[2]}));
    bus.Plug(instruments[1]);
    EXPECT_NE(instruments[1]->GetAddress(), oldAddress);
    // An instrument that returns goes to the end of the list, not back to its old place.
    EXPECT_EQ(bus.GetAttached().back(), instruments[1]);
    // Removed before the last unplugging, which would otherwise add three departures to the
    // expected five entries.
    bus.RemoveListener(id);
    bus.UnplugAll();
    const std::vector<std::pair<std::string, bool>> expected
        = {{"100", true}, {"200", true}, {"300", true}, {"200", false}, {"200", true}};
    EXPECT_EQ(heard, expected);
}

TEST(Bus, ClaimIsExclusiveAndRefusedWhileAnotherProcessHoldsIt)
{
    Bus bus;
    Instrument_ptr instrument = bus.Plug();
    instrument->SetHeldByOtherProcess(true);
    EXPECT_FALSE(instrument->Claim());
    instrument->SetHeldByOtherProcess(false);
    EXPECT_TRUE(instrument->Claim());
    // The claim is exclusive even against its own holder: a second call fails until Release().
    EXPECT_FALSE(instrument->Claim());
    instrument->Release();
    EXPECT_TRUE(instrument->Claim());
    bus.Unplug(instrument);
    EXPECT_FALSE(instrument->Claim());
}

TEST(Bus, AWaitingEventReadIsWokenByDataCancelAndUnplugging)
{
    Bus bus;
    Instrument_ptr instrument = bus.Plug();
    struct {
        const char* name;
        // Left empty for the cancel case, because the transfer to cancel is created only inside
        // the loop.
        std::function<void()> act;
        TransferStatus status;
    } cases[] = {{"event", [&] { instrument->PressButton(); }, TransferStatus::Completed},
        {"cancel", {}, TransferStatus::Cancelled},
        {"unplug", [&] { bus.Unplug(instrument); }, TransferStatus::NoDevice}};
    for (auto& c : cases) {
        InTransfer_ptr transfer = instrument->StartIn(kEventEndpoint, 8);
        std::atomic<bool> woke {false};
        std::thread waiter([&] {
            // Waits without a time limit, so the join below returns only if the action really woke
            // the thread.
            transfer->WaitForProgress(0, std::nullopt);
            woke = true;
        });
        // Nothing has happened on the pipe yet. The button event of the first case is consumed by
        // its own 8-byte read, so the later cases start from an empty pipe again.
        EXPECT_FALSE(woke);
        if (c.act)
            c.act();
        else
            transfer->Cancel();
        waiter.join();
        EXPECT_TRUE(transfer->IsDone()) << c.name;
        EXPECT_EQ(transfer->GetStatus(), c.status) << c.name;
    }
}

} // namespace
} // namespace Ostrel::Simulator::Testing
