// The device manager's queue of 50 messages behind a slow added handler: the threads that deliver
// events wait for room, nothing is dropped or reordered, and a stop while they wait releases them.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/HandlerGate.h"
#include "tests/DeviceDriver/Vesk/SDK/Threads/ThreadTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Gate = Testing::HandlerGate;
using Simulator::Bus;
using Testing::MessageLog;
using Testing::OperatorHand;
using Tests::WaitUntil;

constexpr int kRegistered = 0;
constexpr int kGated = 1;
constexpr std::size_t kQueueCapacity = 50;

void Registered(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kRegistered, xMessage, xText, nullptr);
}

constexpr int kRegisteredLater = 2;
void RegisteredLater(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kRegisteredLater, xMessage, xText, nullptr);
}

// When set, the gated handler's next pass puts RegisteredLater in place of the registered handler, or
// resets everything.
std::atomic<bool> smRegisterOnPass {false};
std::atomic<bool> smRegistered {false};
ZENTA_DeviceMessageHandler smReplaced = nullptr;
std::atomic<bool> smResetOnPass {false};
std::atomic<int> smResetResult {-1};

// An added handler that holds the message thread in each call until the test lets one call pass or
// opens the gate for good.
void GatedHandler(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kGated, xMessage, xText, xUserData);
    Gate::Wait();
    if (smRegisterOnPass.exchange(false)) {
        smReplaced = ZENTA_RegisterDeviceMessageHandler(RegisteredLater);
        smRegistered = true;
    }
    if (smResetOnPass.exchange(false))
        smResetResult = ZENTA_SetOption("Reset", "All");
}

std::size_t Heard(int xHandler)
{
    return MessageLog::By(xHandler).size();
}

std::size_t Count(int xHandler, ZENTA_DeviceMessage xMessage)
{
    const auto messages = MessageLog::Messages(xHandler);
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), xMessage));
}

class MessageQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        MessageLog::Clear();
        Gate::Close();
        smRegisterOnPass = false;
        smRegistered = false;
        smReplaced = nullptr;
        smResetOnPass = false;
        smResetResult = -1;
        instrument = Bus::Instance().Plug();
        // Connected, the instrument's event thread hears every event from now on.
        ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
        ZENTA_RegisterDeviceMessageHandler(Registered);
        ASSERT_EQ(ZENTA_AddDeviceMessageHandler(GatedHandler, &userData), ZENTA_NO_ERROR);
    }

    void TearDown() override
    {
        Gate::Open();
        ZENTA_RegisterDeviceMessageHandler(nullptr);
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
    }

    Simulator::Instrument_ptr instrument;
    int userData = 0;
};

TEST_F(MessageQueue, ASlowHandlerHoldsUpTheEventThreadAndLosesNoMessage)
{
    constexpr std::size_t kSent = 80;
    constexpr std::size_t kSteps = 8;
    OperatorHand hand(*instrument, 7);
    std::vector<ZENTA_DeviceMessage> sent;
    for (std::size_t i = 0; i < kSent; ++i)
        sent.push_back(hand.Step());

    // One message is held in the handler and 50 wait in the queue; the event thread waits with the
    // next, and so does the registered handler, which it calls after the push. The queue may fill up
    // again before the message thread, which took the first message, has reached the handler.
    ASSERT_TRUE(MessageLog::WaitFor(kRegistered, 1 + kQueueCapacity));
    ASSERT_TRUE(MessageLog::WaitFor(kGated, 1));
    for (std::size_t held = 1; held <= kSteps; ++held) {
        ASSERT_EQ(Heard(kGated), held);
        EXPECT_EQ(Heard(kRegistered), held + kQueueCapacity);
        // Each call that returns frees one place, and the event thread fills it.
        Gate::Pass();
        ASSERT_TRUE(MessageLog::WaitFor(kGated, held + 1));
        ASSERT_TRUE(MessageLog::WaitFor(kRegistered, held + 1 + kQueueCapacity));
    }

    Gate::Open();
    ASSERT_TRUE(MessageLog::WaitFor(kGated, kSent));
    ASSERT_TRUE(MessageLog::WaitFor(kRegistered, kSent));
    EXPECT_EQ(MessageLog::Messages(kGated), sent);
    EXPECT_EQ(MessageLog::Messages(kRegistered), sent);
    for (const Testing::HeardType& heard : MessageLog::By(kGated)) {
        EXPECT_EQ(heard.text, instrument->GetSerialNumber());
        EXPECT_EQ(heard.userData, &userData);
    }
}

TEST_F(MessageQueue, DroppingTheDeviceReleasesItsEventThreadWaitingForRoom)
{
    // The held message, 50 in the queue, and the event thread waiting for room with one more.
    OperatorHand hand(*instrument, 13);
    std::vector<ZENTA_DeviceMessage> sent;
    for (std::size_t i = 0; i < 2 + kQueueCapacity; ++i)
        sent.push_back(hand.Step());
    ASSERT_TRUE(MessageLog::WaitFor(kRegistered, 1 + kQueueCapacity));
    ASSERT_TRUE(MessageLog::WaitFor(kGated, 1));

    // Dropping the device joins its event thread, so the waiting push gives up: its message reaches
    // the registered handler before the reset returns, with the added handler still held.
    EXPECT_EQ(ZENTA_SetOption("Reset", "Zenta"), ZENTA_NO_ERROR);
    EXPECT_EQ(Heard(kRegistered), 2 + kQueueCapacity);
    EXPECT_EQ(Heard(kGated), 1U);

    // The queued messages still go out, and the next device is heard.
    Gate::Open();
    ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
    sent.pop_back();
    sent.push_back(hand.Step());
    ASSERT_TRUE(MessageLog::WaitFor(kGated, sent.size()));
    EXPECT_EQ(MessageLog::Messages(kGated), sent);
}

/// Parks the attach notifier in the push: one message held in the gated handler, 50 in the queue, and
/// the notifier waiting for room with the arrival of a second instrument. Gives the attach messages
/// that the registered handler heard before. The hand fills the queue.
std::size_t ParkTheNotifierInThePush(OperatorHand& xHand)
{
    // A second instrument, plugged in until the attach notifier is seen to watch; its message stays
    // in the handler.
    Simulator::InstrumentConfigType config;
    config.serialNumber = "900002";
    const auto second = Bus::Instance().Plug(config);
    EXPECT_TRUE(WaitUntil([&] {
        if (WaitUntil([] { return Count(kRegistered, ZENTA_MSG_DEVICE_ATTACHED) > 0; },
                std::chrono::milliseconds(1000)))
            return true;
        Bus::Instance().Unplug(second);
        Bus::Instance().Plug(second);
        return false;
    }));
    EXPECT_TRUE(MessageLog::WaitFor(kGated, 1));

    // Behind the held message, the queue is filled to 50.
    for (std::size_t queued = Heard(kRegistered); queued < 1 + kQueueCapacity; ++queued)
        xHand.Step();
    EXPECT_TRUE(MessageLog::WaitFor(kRegistered, 1 + kQueueCapacity));
    const std::size_t attached = Count(kRegistered, ZENTA_MSG_DEVICE_ATTACHED);

    // Two arrivals: the first goes in when one place is freed, the second then waits for room. The
    // second is another instrument: over libusb two quick arrivals of one can come as one.
    Bus::Instance().Unplug(second);
    Bus::Instance().Plug(second);
    config.serialNumber = "900003";
    Bus::Instance().Plug(config);
    Gate::Pass();
    EXPECT_TRUE(WaitUntil([&] { return Count(kRegistered, ZENTA_MSG_DEVICE_ATTACHED) == attached + 1; }));
    return attached;
}

TEST_F(MessageQueue, AnAddedHandlerReplacesTheRegisteredOneWithoutWaitingForTheNotifierInThePush)
{
    OperatorHand hand(*instrument, 11);
    const std::size_t attached = ParkTheNotifierInThePush(hand);
    ASSERT_FALSE(HasFailure());
    // The notifier holds its callback while it waits for room that only the message thread makes: the
    // change must not wait for it.
    smRegisterOnPass = true;
    Gate::Pass();
    Testing::AwaitOrAbort([] { return smRegistered.load(); },
        "The return of the added handler's ZENTA_RegisterDeviceMessageHandler while the notifier waited for "
        "room");
    EXPECT_EQ(smReplaced, Registered);
    // The queue drains; the waiting arrival and every later event reach the new registered handler.
    Gate::Open();
    EXPECT_TRUE(WaitUntil([] { return Count(kRegisteredLater, ZENTA_MSG_DEVICE_ATTACHED) == 1; }));
    EXPECT_EQ(Count(kRegistered, ZENTA_MSG_DEVICE_ATTACHED), attached + 1);
    const std::size_t later = Heard(kRegisteredLater);
    hand.Step();
    EXPECT_TRUE(MessageLog::WaitFor(kRegisteredLater, later + 1));
    Testing::ExpectItCalibratesAndMeasuresRight(*instrument);
}

TEST_F(MessageQueue, AResetFromAnAddedHandlerWhileTheNotifierWaitsForRoomLeavesItNoManagerToCall)
{
    OperatorHand hand(*instrument, 11);
    const std::size_t attached = ParkTheNotifierInThePush(hand);
    ASSERT_FALSE(HasFailure());
    // The message thread does not wait for the notifier's thread, which is let go inside the manager's
    // push: the manager goes while that thread still has its arrival to deliver.
    smResetOnPass = true;
    Gate::Pass();
    Testing::AwaitOrAbort([] { return smResetResult.load() != -1; },
        "The return of the added handler's \"Reset\" = \"All\" while the notifier waited for room");
    EXPECT_EQ(smResetResult, ZENTA_NO_ERROR);
    Gate::Open();
    // A reset from the host's thread joins every thread let go before. The old manager's registered
    // handler heard the waiting arrival at most once, while the manager was still there.
    EXPECT_EQ(ZENTA_SetOption("Reset", "All"), ZENTA_NO_ERROR);
    EXPECT_LE(Count(kRegistered, ZENTA_MSG_DEVICE_ATTACHED), attached + 2);
    Bus::Instance().UnplugAll();
    instrument = Bus::Instance().Plug();
    Testing::ExpectANewConnectionThatMeasuresRight(*instrument);
}

TEST_F(MessageQueue, AResetWhileTheQueueIsFullReleasesTheAttachNotifierWaitingForRoom)
{
    OperatorHand hand(*instrument, 11);
    const std::size_t attached = ParkTheNotifierInThePush(hand);
    ASSERT_FALSE(HasFailure());

    // Once the stopping manager waits for the held call, an event reaches the registered handler
    // without waiting for room; the message thread will then end without taking another message, while
    // the notifier still waits. An event that comes before the stop waits with the notifier: that way
    // too the stop meets a waiting notifier.
    const std::size_t before = Heard(kRegistered);
    std::atomic<bool> resetting {false};
    std::atomic<bool> reset {false};
    std::thread host([&] {
        resetting = true;
        EXPECT_EQ(ZENTA_SetOption("Reset", "All"), ZENTA_NO_ERROR);
        reset = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return resetting.load(); }));
    hand.Step();
    WaitUntil([&] { return Heard(kRegistered) > before; }, std::chrono::seconds(1));
    Gate::Open();
    if (!WaitUntil([&] { return reset.load(); })) {
        // The host's thread would never come back; nothing more can be tested in this process.
        std::cerr << "\"Reset\" = \"All\" did not return while the attach notifier waited for room\n";
        std::abort();
    }
    host.join();
    // The notifier went on: the registered handler heard the second arrival.
    EXPECT_TRUE(WaitUntil([&] { return Count(kRegistered, ZENTA_MSG_DEVICE_ATTACHED) == attached + 2; }));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
