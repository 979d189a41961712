// A host that keeps the library for a long time: it polls with no instrument there, and it connects
// again and again (plugged in and unplugged, or let go by "Reset"). Either leaves the heap in use,
// the threads and the file descriptors where they were after a few rounds. In-process, with the
// driver's pauses left out, so that a thousand connections take seconds.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Endurance/Footprint.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Tests::EnduranceRounds;
using Tests::ExpectFootprintKept;
using Tests::FootprintType;
using Tests::MeasureFootprint;

constexpr int kPolls = 100000;
constexpr int kPollWarmUp = 1000;
constexpr int kReconnections = 1000;
constexpr int kReconnectionWarmUp = 30;
// Asked once at every connection, for the check of the calibration data.
constexpr uint8_t kGetChipIdRequest = 0x8a;

std::atomic<int> smLosses {0};
std::atomic<int> smAddedHeard {0};

void Registered(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage == ZENTA_MSG_DEVICE_DISCONNECTED)
        ++smLosses;
}

void Added(ZENTA_DeviceMessage, const char*, void*)
{
    ++smAddedHeard;
}

class ConnectionEndurance : public ::testing::Test {
protected:
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override
    {
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
    }
};

TEST_F(ConnectionEndurance, PollingWithNoInstrumentLeavesTheProcessAsItWas)
{
    const int polls = EnduranceRounds(kPolls, kPollWarmUp);
    FootprintType before {};
    for (int poll = 0; poll < polls; ++poll) {
        if (poll == kPollWarmUp)
            before = MeasureFootprint();
        ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NOT_CONNECTED) << "poll " << poll;
    }
    ExpectFootprintKept(before, polls - kPollWarmUp);
}

TEST_F(ConnectionEndurance, ReconnectingAgainAndAgainLeavesTheProcessAsItWas)
{
    const auto instrument = Bus::Instance().Plug();
    const auto listen = [] {
        ZENTA_RegisterDeviceMessageHandler(Registered);
        ASSERT_EQ(ZENTA_AddDeviceMessageHandler(Added, nullptr), ZENTA_NO_ERROR);
    };
    listen();
    // Each round connects and asks for the head, then ends the connection in one of three ways. The
    // footprint is taken where a turn of the three ends, so the count is made up to whole turns.
    constexpr int kWays = 3;
    const int rounds = (EnduranceRounds(kReconnections, kReconnectionWarmUp) + kWays - 1) / kWays * kWays;
    FootprintType before {};
    for (int round = 0; round < rounds; ++round) {
        if (round == kReconnectionWarmUp)
            before = MeasureFootprint();
        // The simulated instrument logs every request it hears; that log is the bench's, not ours.
        instrument->ClearRequestLog();
        Bus::Instance().Plug(instrument);
        ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR) << "round " << round;
        ASSERT_EQ(instrument->CountRequests(kGetChipIdRequest), 1U)
            << "round " << round << ": no new connection";
        const ZENTA_ResultType position = ZENTA_GetSensorPosition();
        ASSERT_TRUE(position >= ZENTA_POSITION_SUBSTRATE && position <= ZENTA_POSITION_AMBIENT)
            << "round " << round << ": " << position;
        switch (round % kWays) {
        case 0: {
            // A host hears of the loss before it connects again.
            const int losses = smLosses;
            Bus::Instance().Unplug(instrument);
            ASSERT_TRUE(Tests::WaitUntil([&] { return smLosses > losses; })) << "round " << round;
            break;
        }
        case 1:
            ASSERT_EQ(ZENTA_SetOption("Reset", "Zenta"), ZENTA_NO_ERROR);
            break;
        default:
            ASSERT_EQ(ZENTA_SetOption("Reset", "All"), ZENTA_NO_ERROR);
            listen();
            break;
        }
    }
    ExpectFootprintKept(before, rounds - kReconnectionWarmUp);
    EXPECT_GT(smAddedHeard, 0);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
