// Device-message handlers that call the library from the library's own threads: an added handler
// that adds and removes handlers or resets everything, and a registered handler that resets from
// the instrument's event thread or from the attach notifier's thread. Every such call returns, and
// the connection made after a reset measures right.
#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"
#include "Simulator/Bus.h"
#include "Utilities/Tools/ThreadKeeper.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/DeviceDriver/Vesk/SDK/Threads/ThreadTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Simulator::TransferFilterType;
using Testing::ExpectANewConnectionThatMeasuresRight;
using Testing::HasHeard;
using Testing::LedShown;
using Testing::ListenWithTheWitness;
using Testing::MessageLog;
using Tests::WaitUntil;

constexpr int kRegistered = Testing::kWitness;
constexpr int kAddedA = 1;
constexpr int kAddedB = 2;
// The instrument request that asks for a simulated event: the way a stop from another thread wakes
// the instrument's event thread.
constexpr uint8_t kSimulateEventRequest = 0x8e;

// What a handler's own calls into the library gave back. The handler writes it and then sets
// returned; the test reads it once returned is set.
struct InnerCallsType {
    std::vector<int> results;
    std::string ledAtReturn;
};
InnerCallsType smInner;
std::atomic<bool> smReturned {false};
std::atomic<int> smCalls {0};
Simulator::Instrument* smInstrument = nullptr;
const char* smResetValue = "All";
bool smAddsBAgain = false;

void Returned(std::vector<int> xResults)
{
    smInner.results = std::move(xResults);
    smInner.ledAtReturn = LedShown(*smInstrument);
    smReturned = true;
}

/// Waits for the handler's calls. A call that never returns leaves the library's thread stuck, and
/// with it every later stop: nothing more can be tested in this process.
void AwaitTheHandlersCalls(const char* xWhat)
{
    if (!WaitUntil([] { return smReturned.load(); })) {
        std::cerr << xWhat << ": the handler's call into the library did not return within 10 s\n";
        std::abort();
    }
}

void AddedB(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kAddedB, xMessage, xText, xUserData);
}

// On its first message: adds B, then removes itself.
void AddsBAndRemovesItself(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kAddedA, xMessage, xText, xUserData);
    if (smCalls++ == 0) {
        const int added = ZENTA_AddDeviceMessageHandler(AddedB, nullptr);
        Returned({added, ZENTA_RemoveDeviceMessageHandler(AddsBAndRemovesItself)});
    }
}

// On its first message: removes itself, the last added handler, and then, if the test says so, adds B.
void RemovesItself(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kAddedA, xMessage, xText, xUserData);
    if (smCalls++ == 0) {
        const int removed = ZENTA_RemoveDeviceMessageHandler(RemovesItself);
        Returned({removed, smAddsBAgain ? ZENTA_AddDeviceMessageHandler(AddedB, nullptr) : 0});
    }
}

// On its first message, as an added or as the registered handler: sets "Reset" to smResetValue.
void Resets(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kRegistered, xMessage, xText, nullptr);
    if (smCalls++ == 0)
        Returned({ZENTA_SetOption("Reset", smResetValue)});
}
void AddedResets(ZENTA_DeviceMessage xMessage, const char* xText, void* /*xUserData*/)
{
    Resets(xMessage, xText);
}

// At the first press: reads the serial number, sets "Reset" to smResetValue, and reads the text it was
// given again, which is its own until it returns.
std::string smTextBefore;
std::string smTextAfter;
void ReadsThenResets(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kRegistered, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED || smCalls++ != 0)
        return;
    const char* text = ZENTA_GetOption("SerialNumber");
    smTextBefore = text;
    const int reset = ZENTA_SetOption("Reset", smResetValue);
    smTextAfter = text;
    Returned({reset});
}
void AddedReadsThenResets(ZENTA_DeviceMessage xMessage, const char* xText, void* /*xUserData*/)
{
    ReadsThenResets(xMessage, xText);
}

// On the first attach message: "Reset" = "All". Notes the system's id of the thread it ran on.
std::atomic<pid_t> smResettingThread {0};
void ResetsOnAttach(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kRegistered, xMessage, xText, nullptr);
    if (xMessage == ZENTA_MSG_DEVICE_ATTACHED && smCalls++ == 0) {
        smResettingThread = gettid();
        Returned({ZENTA_SetOption("Reset", "All")});
    }
}

/// Whether the thread of the process with the system's id xThreadId has ended.
bool HasEnded(pid_t xThreadId)
{
    return !std::filesystem::exists("/proc/self/task/" + std::to_string(xThreadId));
}

class HandlerCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        MessageLog::Clear();
        smInner = {};
        smReturned = false;
        smCalls = 0;
        instrument = Bus::Instance().Plug();
        smInstrument = instrument.get();
    }

    void TearDown() override
    {
        ZENTA_RegisterDeviceMessageHandler(nullptr);
        ZENTA_RemoveDeviceMessageHandler(nullptr);
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
        smInstrument = nullptr;
    }

    /// Connected, with the instrument's event thread listening.
    void Connect()
    {
        ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
        ListenWithTheWitness();
    }

    /// Connected afresh, with an added (xAdded) or the registered handler that sets "Reset" = "All" at
    /// the next press.
    void ConnectWithAHandlerThatResetsAll(bool xAdded)
    {
        MessageLog::Clear();
        smReturned = false;
        smCalls = 0;
        smResetValue = "All";
        Connect();
        if (xAdded)
            ASSERT_EQ(ZENTA_AddDeviceMessageHandler(AddedResets, nullptr), ZENTA_NO_ERROR);
        else
            ZENTA_RegisterDeviceMessageHandler(Resets);
    }

    Simulator::Instrument_ptr instrument;
};

TEST_F(HandlerCalls, AnAddedHandlerMayAddAndRemoveHandlers)
{
    Connect();
    ASSERT_EQ(ZENTA_AddDeviceMessageHandler(AddsBAndRemovesItself, nullptr), ZENTA_NO_ERROR);
    instrument->PressButton();
    AwaitTheHandlersCalls("adding and removing");
    EXPECT_EQ(smInner.results, (std::vector<int> {ZENTA_NO_ERROR, ZENTA_NO_ERROR}));

    // The one removed hears nothing more; the one added hears the next message at the latest (this
    // one too when its address comes later).
    instrument->ReleaseButton();
    ASSERT_TRUE(WaitUntil([] { return HasHeard(kAddedB, ZENTA_MSG_BUTTON_RELEASED); }));
    EXPECT_EQ(MessageLog::Messages(kAddedA), std::vector<ZENTA_DeviceMessage> {ZENTA_MSG_BUTTON_PRESSED});
    EXPECT_EQ(MessageLog::Messages(kAddedB).back(), ZENTA_MSG_BUTTON_RELEASED);
    EXPECT_LE(MessageLog::By(kAddedB).size(), 2U);
}

TEST_F(HandlerCalls, AnAddedHandlerThatRemovesTheLastOneEndsTheMessagesUntilTheNextAdd)
{
    for (const bool addsBAgain : {false, true}) {
        SCOPED_TRACE(addsBAgain ? "adds B in the same call" : "the host adds B afterwards");
        MessageLog::Clear();
        smReturned = false;
        smCalls = 0;
        smAddsBAgain = addsBAgain;
        Connect();
        ASSERT_EQ(ZENTA_AddDeviceMessageHandler(RemovesItself, nullptr), ZENTA_NO_ERROR);
        instrument->PressButton();
        AwaitTheHandlersCalls("removing the last added handler");
        EXPECT_EQ(smInner.results, (std::vector<int> {ZENTA_NO_ERROR, ZENTA_NO_ERROR}));
        if (!addsBAgain) {
            EXPECT_EQ(ZENTA_AddDeviceMessageHandler(AddedB, nullptr), ZENTA_NO_ERROR);
        }

        instrument->ReleaseButton();
        ASSERT_TRUE(WaitUntil([] { return HasHeard(kAddedB, ZENTA_MSG_BUTTON_RELEASED); }));
        EXPECT_EQ(MessageLog::Messages(kAddedA), std::vector<ZENTA_DeviceMessage> {ZENTA_MSG_BUTTON_PRESSED});
        EXPECT_EQ(ZENTA_RemoveDeviceMessageHandler(nullptr), ZENTA_NO_ERROR);
    }
}

TEST_F(HandlerCalls, AnAddedHandlerMayResetEverything)
{
    Connect();
    smResetValue = "All";
    ASSERT_EQ(ZENTA_AddDeviceMessageHandler(AddedResets, nullptr), ZENTA_NO_ERROR);
    instrument->PressButton();
    AwaitTheHandlersCalls("\"Reset\" = \"All\" from an added handler");
    // The instrument was let go before the call returned.
    EXPECT_EQ(smInner.results, std::vector<int> {ZENTA_NO_ERROR});
    EXPECT_EQ(smInner.ledAtReturn, "0;0");
    ExpectANewConnectionThatMeasuresRight(*instrument);
}

TEST_F(HandlerCalls, TheRegisteredHandlerMayResetWithoutWaitingForItsOwnEventThread)
{
    for (const char* value : {"All", "Zenta"}) {
        SCOPED_TRACE(value);
        MessageLog::Clear();
        smReturned = false;
        smCalls = 0;
        smResetValue = value;
        Connect();
        ZENTA_RegisterDeviceMessageHandler(Resets);
        instrument->ClearRequestLog();
        instrument->PressButton();
        AwaitTheHandlersCalls("\"Reset\" from the registered handler");
        EXPECT_EQ(smInner.results, std::vector<int> {ZENTA_NO_ERROR});
        EXPECT_EQ(smInner.ledAtReturn, "0;0");
        // A stop from any other thread wakes the event thread with a simulated event and waits for it
        // to end; on the event thread itself there is nothing to wake and nobody to wait for.
        EXPECT_EQ(instrument->CountRequests(kSimulateEventRequest), 0U);
        ExpectANewConnectionThatMeasuresRight(*instrument);
        instrument->ReleaseButton();
        ASSERT_TRUE(WaitUntil([] { return HasHeard(kRegistered, ZENTA_MSG_BUTTON_RELEASED); }));
    }
}

TEST_F(HandlerCalls, AHandlersOptionTextStaysItsOwnAcrossAResetUntilItReturns)
{
    for (const bool added : {false, true}) {
        for (const char* value : {"Zenta", "All"}) {
            SCOPED_TRACE(std::string(added ? "added handler, " : "registered handler, ") + value);
            MessageLog::Clear();
            smReturned = false;
            smCalls = 0;
            smTextBefore.clear();
            smTextAfter.clear();
            smResetValue = value;
            Connect();
            const std::string serial = ZENTA_GetOption("SerialNumber");
            ASSERT_FALSE(serial.empty());
            if (added)
                ASSERT_EQ(ZENTA_AddDeviceMessageHandler(AddedReadsThenResets, nullptr), ZENTA_NO_ERROR);
            else
                ZENTA_RegisterDeviceMessageHandler(ReadsThenResets);
            instrument->PressButton();
            AwaitTheHandlersCalls("A handler's read and reset");
            EXPECT_EQ(smInner.results, std::vector<int> {ZENTA_NO_ERROR});
            EXPECT_EQ(smTextBefore, serial);
            EXPECT_EQ(smTextAfter, serial);
            instrument->ReleaseButton();
            ZENTA_RemoveDeviceMessageHandler(nullptr);
            ExpectANewConnectionThatMeasuresRight(*instrument);
        }
    }
}

/// Waits until the instrument's event thread has dealt with the event just sent: it then starts its
/// next wait on the event pipe.
void AwaitTheNextEventWait(const Simulator::Instrument& xInstrument, uint32_t xWaitsBefore)
{
    ASSERT_TRUE(
        WaitUntil([&] { return xInstrument.CountTransfers(TransferFilterType::Pipe(3)) > xWaitsBefore; }));
}

TEST_F(HandlerCalls, AResetFromAHandlerWhileTheHostUsesTheDeviceLeavesItsEventThreadNoManagerToCall)
{
    for (const bool added : {false, true}) {
        SCOPED_TRACE(added ? "added handler" : "registered handler");
        ASSERT_NO_FATAL_FAILURE(ConnectWithAHandlerThatResetsAll(added));
        // What a device call of the host's thread holds while it runs, a calibration or measurement
        // say: the reset cannot release the device meanwhile, and its event thread goes on.
        std::shared_ptr<VeskDevice> inUse = VeskDeviceManager::Instance()->ActiveDevice();
        const TransferFilterType waits = TransferFilterType::Pipe(3);
        uint32_t waitsBefore = instrument->CountTransfers(waits);
        instrument->PressButton();
        AwaitTheHandlersCalls("\"Reset\" = \"All\" while the host uses the device");
        EXPECT_EQ(smInner.results, std::vector<int> {ZENTA_NO_ERROR});
        AwaitTheNextEventWait(*instrument, waitsBefore);
        // The manager that the event thread reported to is gone, and the registered handler with it.
        MessageLog::Clear();
        waitsBefore = instrument->CountTransfers(waits);
        instrument->ReleaseButton();
        AwaitTheNextEventWait(*instrument, waitsBefore);
        EXPECT_TRUE(MessageLog::Messages(kRegistered).empty());
        inUse.reset();
        ExpectANewConnectionThatMeasuresRight(*instrument);
        ZENTA_RemoveDeviceMessageHandler(nullptr);
    }
}

TEST_F(HandlerCalls, AResetFromTheAttachMessageLeavesTheNotifierThreadNothingFreedToTouch)
{
    ZENTA_RegisterDeviceMessageHandler(ResetsOnAttach);
    // An instrument that arrives before the notifier watches counts as attached already: plug it in
    // again until one arrival is heard.
    ASSERT_TRUE(WaitUntil([&] {
        if (WaitUntil([] { return smReturned.load(); }, std::chrono::milliseconds(200)))
            return true;
        Bus::Instance().Unplug(instrument);
        Bus::Instance().Plug(instrument);
        return false;
    }));
    EXPECT_EQ(smInner.results, std::vector<int> {ZENTA_NO_ERROR});
    // From the handler, the notifier's thread goes on into what the reset destroyed, if anything.
    ASSERT_TRUE(WaitUntil([] { return HasEnded(smResettingThread); }));
    ExpectANewConnectionThatMeasuresRight(*instrument);
}

// The threads that a handler's reset lets go (its own, and the attach watcher or the message thread)
// end by themselves; a later call joins them without waiting, and nothing else has to.
TEST_F(HandlerCalls, ThreadsAHandlersResetLetsGoAreJoinedByTheCallsOnceTheyHaveEnded)
{
    using ::Ostrel::Utilities::Tools::ThreadKeeper;
    for (const bool added : {false, true}) {
        SCOPED_TRACE(added ? "added handler" : "registered handler");
        ASSERT_NO_FATAL_FAILURE(ConnectWithAHandlerThatResetsAll(added));
        instrument->PressButton();
        AwaitTheHandlersCalls("\"Reset\" = \"All\" from a handler");
        EXPECT_NE(ThreadKeeper::Count(), 0U);
        EXPECT_TRUE(WaitUntil([] {
            EXPECT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
            return ThreadKeeper::Count() == 0;
        })) << ThreadKeeper::Count()
            << " threads kept";
        instrument->ReleaseButton();
        ZENTA_RemoveDeviceMessageHandler(nullptr);
    }
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
