/*
 * Runs the driver's event thread against the scripted instrument and checks what its callback
 * hears. A test prepares the instrument, opens an object on it, starts the thread with a
 * listener's callback and then pushes events, unplugs the instrument or destroys the object.
 * Events travel from the fake's pipe 3 through the driver's thread to the listener, where the test
 * waits for them under the listener's mutex. The listener is declared before the object, so it is
 * destroyed after it and the callback's pointer stays valid while the thread may call.
 */
#include "Utilities/Tools/ThreadKeeper.h"
#include "tests/DeviceDriver/Vesk/LowLevel/LowLevelFixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using namespace Testing;

struct HeardEvent {
    std::string serial;
    uint32_t value;
    uint32_t kind;
};

/// Collects what a callback hears, for waiting on.
class Listener {
public:
    DeviceEventCallback Callback()
    {
        // Runs on the event thread and holds a bare pointer to this listener, which therefore has
        // to outlive the deliveries.
        return [this](const std::string& xSerial, uint32_t xValue, uint32_t xKind) {
            std::lock_guard lock(mMutex);
            mHeard.push_back({xSerial, xValue, xKind});
            mChanged.notify_all();
        };
    }
    /// Waits (bounded, so that a fault fails instead of hanging) until xCount events were heard.
    bool WaitFor(size_t xCount)
    {
        std::unique_lock lock(mMutex);
        // Counts everything heard since construction, not only new events: after two events, a
        // wait for the third asks for 3. Events that came before the call count too, so none is
        // missed.
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mHeard.size() >= xCount; });
    }
    std::vector<HeardEvent> Heard()
    {
        std::lock_guard lock(mMutex);
        // A copy, so the test can index it while the thread goes on adding.
        return mHeard;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<HeardEvent> mHeard;
};

using DeviceEventThreadTest = LowLevelFixture;

TEST_F(DeviceEventThreadTest, EventsReachTheCallbackWithTheSerialNumber)
{
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    // The codes on the wire are not the kinds reported: 1 stays 1, 2 becomes 0 and 0x100 becomes
    // 256.
    instrument->PushEvent(1, 0);
    instrument->PushEvent(2, 0);
    instrument->PushEvent(0x100, 3);
    ASSERT_TRUE(listener.WaitFor(3));
    const auto heard = listener.Heard();
    EXPECT_EQ(heard[0].serial, "123456");
    EXPECT_EQ(heard[0].kind, 1u);
    EXPECT_EQ(heard[1].kind, 0u);
    EXPECT_EQ(heard[2].kind, 256u);
    EXPECT_EQ(heard[2].value, 3u);
    // The first wait dropped whatever was pending on the pipe.
    EXPECT_EQ(instrument->AbortCount(3), 1);
}

TEST_F(DeviceEventThreadTest, LaterRegistrationOnlyReplacesTheCallback)
{
    Listener first;
    Listener second;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(first.Callback());
    instrument->PushEvent(1, 0);
    // The first event must have arrived before the callback is replaced, or it could go to the
    // second listener.
    ASSERT_TRUE(first.WaitFor(1));
    lowLevel->StartEventThread(second.Callback());
    instrument->PushEvent(1, 0);
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_EQ(first.Heard().size(), 1u);
    // Still one abort: the second start neither began a new thread nor touched the pipe, where an
    // abort might drop events.
    EXPECT_EQ(instrument->AbortCount(3), 1);
}

TEST_F(DeviceEventThreadTest, StartPreparesAnUnpreparedObject)
{
    Listener listener;
    // Opened without preparation, so the properties found below can only have been loaded by the
    // start itself.
    auto lowLevel = Open();
    lowLevel->StartEventThread(listener.Callback());
    EXPECT_TRUE(lowLevel->HasProperty("ReflectanceMatrix"));
    EXPECT_TRUE(lowLevel->HasProperty("TickDuration"));
    EXPECT_TRUE(lowLevel->HasProperty("IndicatorLED"));
}

TEST_F(DeviceEventThreadTest, FailedPreparationStartsNoThread)
{
    // The last byte is not the CRC-8 of the seven before it, which is 0xA2, so the preparation
    // inside the start fails.
    instrument->SetReply(0x8a, {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA3});
    Listener listener;
    auto lowLevel = Open();
    ExpectError([&] { lowLevel->StartEventThread(listener.Callback()); }, 0x1201);
    // The fake records a read before it blocks, so even a thread still waiting on pipe 3 would
    // show up here.
    for (const auto& read : instrument->Reads())
        EXPECT_NE(read.pipe, 3);
}

TEST_F(DeviceEventThreadTest, LossOfTheInstrumentIsHeardOnceAndEndsTheThread)
{
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    // Makes sure that the unplugging meets a pending read; a failure of the first abort is the
    // next test's case.
    instrument->WaitForEventReader();
    instrument->Unplug();
    ASSERT_TRUE(listener.WaitFor(1));
    // Destroying the object before counting leaves no time in which a second loss could arrive
    // unnoticed.
    lowLevel.reset();
    const auto heard = listener.Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, 0xFFFFFFFFu);
    EXPECT_EQ(heard[0].value, 0u);
}

TEST_F(DeviceEventThreadTest, AnInstrumentGoneBeforeTheStartIsHeardAsLostOnTheEventThread)
{
    // Unplugged between the connection and the start, the pipe's first abort fails: without an end
    // of the events heard, the device would count as connected for good and every request would fail.
    Listener listener;
    auto lowLevel = OpenPrepared();
    instrument->Unplug();
    // Does not throw although the instrument is gone: the failure is reported through the
    // callback, with the serial number known from the preparation.
    lowLevel->StartEventThread(listener.Callback());
    ASSERT_TRUE(listener.WaitFor(1));
    lowLevel.reset();
    const auto heard = listener.Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, 0xFFFFFFFFu);
    EXPECT_EQ(heard[0].value, 0u);
    EXPECT_EQ(heard[0].serial, "123456");
}

TEST_F(DeviceEventThreadTest, DestructionReleasesTheWaitWithoutDelivering)
{
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    instrument->WaitForEventReader();
    lowLevel.reset();
    EXPECT_TRUE(listener.Heard().empty());
    const auto stops = instrument->RequestsOf(0x8e);
    ASSERT_EQ(stops.size(), 1u);
    // Code 0 and value 1, little-endian. The fake echoes this record on pipe 3, which ends the
    // blocked read; the thread takes it as its order to stop and does not pass it on.
    EXPECT_EQ(stops[0].data, (ByteVector {0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(instrument->IsEventReadPending());
}

TEST_F(DeviceEventThreadTest, UnknownEventIsSkippedAndTheThreadListensOn)
{
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    instrument->PushEvent(3, 0);
    instrument->PushEvent(1, 5);
    instrument->PushEvent(0x7777, 0);
    instrument->PushEvent(0x100, 6);
    // Codes 3 and 0x7777 must not be delivered. If they were, they would shift the positions
    // checked below.
    ASSERT_TRUE(listener.WaitFor(2));
    const auto heard = listener.Heard();
    EXPECT_EQ(heard[0].kind, 1u);
    EXPECT_EQ(heard[0].value, 5u);
    EXPECT_EQ(heard[1].kind, 256u);
    EXPECT_EQ(instrument->AbortCount(3), 1);
    instrument->Unplug();
    ASSERT_TRUE(listener.WaitFor(3));
    EXPECT_EQ(listener.Heard()[2].kind, 0xFFFFFFFFu);
}

TEST_F(DeviceEventThreadTest, DestructionEndsTheThreadWhenTheEchoNeverComes)
{
    // Without the echo the stop request releases nothing, so only an abort of pipe 3 can end the
    // read.
    instrument->SetEchoSimulatedEvents(false);
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    instrument->WaitForEventReader();
    lowLevel.reset();
    EXPECT_TRUE(listener.Heard().empty());
    EXPECT_FALSE(instrument->IsEventReadPending());
    // One abort belongs to the start, at least one more to the destruction.
    EXPECT_GE(instrument->AbortCount(3), 2);
}

TEST_F(DeviceEventThreadTest, AnEventRightAfterTheStartIsNotLostToTheFirstAbort)
{
    // A host that connects and at once waits for the button: the abort that drops what an earlier
    // user left on the pipe must be over before the start returns, or it could swallow the press.
    instrument->SetAbortDropsEvents(true);
    instrument->PushEvent(1, 0); // left over from before
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    // Checked without any waiting: the abort has to be done by the time the start returns.
    EXPECT_EQ(instrument->AbortCount(3), 1);
    instrument->PushEvent(0x100, 2);
    ASSERT_TRUE(listener.WaitFor(1));
    const auto heard = listener.Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, 256u);
}

TEST_F(DeviceEventThreadTest, DestructionDoesNotHangOnATransportThatCannotAbort)
{
    instrument->SetEchoSimulatedEvents(false);
    // Now neither the echo nor an abort ends the read, so the destruction has to give up on the
    // thread instead of joining it.
    instrument->SetAbortEndsReads(false);
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    instrument->WaitForEventReader();
    lowLevel.reset();
    EXPECT_TRUE(listener.Heard().empty());
    // The thread left behind ends with the instrument's read, without calling anybody, and the keeper
    // of the threads let go joins it then.
    instrument->Unplug();
    while (instrument->IsEventReadPending())
        std::this_thread::yield();
    EXPECT_TRUE(listener.Heard().empty());
    using Ostrel::Utilities::Tools::ThreadKeeper;
    // The fake stops counting the reader before the thread has run to its end, so the keeper is
    // asked again until it holds none, for ten seconds at most.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ThreadKeeper::Reap();
    while (ThreadKeeper::Count() != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the thread left behind did not end";
        std::this_thread::yield();
        ThreadKeeper::Reap();
    }
}

TEST_F(DeviceEventThreadTest, DestructionRightAfterTheStartDeliversNothing)
{
    // The destruction races with a thread that may not have reached its first read. Repeating it
    // gives different interleavings a chance, and the rounds share one instrument, so what one
    // leaves queued meets the next.
    for (int round = 0; round < 20; ++round) {
        Listener listener;
        auto lowLevel = OpenPrepared();
        lowLevel->StartEventThread(listener.Callback());
        lowLevel.reset();
        EXPECT_TRUE(listener.Heard().empty());
        EXPECT_FALSE(instrument->IsEventReadPending());
    }
}

TEST_F(DeviceEventThreadTest, StopEchoLeftByAnEarlierObjectIsNotTakenForLoss)
{
    // The same record that a destruction sends as its stop request. This thread did not ask for
    // it, so it has to skip it and listen on.
    instrument->PushEvent(0, 1);
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    instrument->PushEvent(1, 0);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(listener.Heard()[0].kind, 1u);
}

TEST_F(DeviceEventThreadTest, CommandsProceedWhileTheThreadWaits)
{
    Listener listener;
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread(listener.Callback());
    instrument->WaitForEventReader();
    // Would hang if the thread kept a lock that commands need while it waits on pipe 3.
    EXPECT_EQ(lowLevel->GetValue<std::string>("SensorPosition"), "Substrate");
    lowLevel->SetValue<std::string>("SimulateEvent", "ButtonIsPressed");
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(listener.Heard()[0].kind, 1u);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
