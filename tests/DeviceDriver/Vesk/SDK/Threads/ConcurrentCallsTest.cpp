// Two threads inside the C interface at once: host threads that call while device-message handlers
// call back in, and host threads that call side by side. Calls run one at a time; a handler's call
// that finds another thread inside is refused with ZENTA_LIBRARY_BUSY instead of waiting for it, so
// nothing hangs, the host's calls never fail while the instrument stays attached, each thread reads
// its own option texts, and the instrument measures right afterwards.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/DeviceDriver/Vesk/SDK/Threads/ThreadTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::BandArray;
using Simulator::Bus;
using Simulator::HeadPosition;
using Testing::AwaitOrAbort;
using Testing::ExpectANewConnectionThatMeasuresRight;
using Testing::ExpectItCalibratesAndMeasuresRight;
using Testing::LedShown;
using Testing::ListenWithTheWitness;
using Testing::MessageLog;
using Tests::WaitUntil;

constexpr std::size_t kBands = 36;
constexpr const char* kLedOff = "0;0";
// A handler's read gets in between the host's calls only when the host's thread happens to be outside
// the library, which a loaded machine makes rarer: beside as many busy loops as cores, five took from
// a few presses to over 300, now and then more than 400. The bound only ends a run in which none gets in.
constexpr int kMostPresses = 4000;

// What went wrong on a thread that is not the test's own, as readable lines.
class Faults {
public:
    static void Note(const std::string& xWhat)
    {
        const std::lock_guard lock(smMutex);
        smFaults.push_back(xWhat);
    }
    /// Notes xWhat with the result unless it is one of xAllowed; returns the result.
    static int Expect(const char* xWhat, int xResult, std::initializer_list<int> xAllowed)
    {
        for (const int allowed : xAllowed)
            if (xResult == allowed)
                return xResult;
        Note(std::string(xWhat) + " gave " + std::to_string(xResult));
        return xResult;
    }
    static std::vector<std::string> All()
    {
        const std::lock_guard lock(smMutex);
        return smFaults;
    }
    static void Clear()
    {
        const std::lock_guard lock(smMutex);
        smFaults.clear();
    }

private:
    static inline std::mutex smMutex;
    static inline std::vector<std::string> smFaults;
};

/// A host thread that repeats one round until it is stopped.
class HostLoop {
public:
    explicit HostLoop(std::function<void()> xRound)
        : mThread([this, round = std::move(xRound)] {
            while (!mStop) {
                round();
                ++mRounds;
            }
            mEnded = true;
        })
    {
    }
    ~HostLoop() { Stop(); }
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    void Stop()
    {
        if (!mThread.joinable())
            return;
        mStop = true;
        AwaitOrAbort([this] { return mEnded.load(); }, "The host thread's last call");
        mThread.join();
    }
    uint64_t Rounds() const { return mRounds; }

private:
    std::atomic<bool> mStop {false};
    std::atomic<bool> mEnded {false};
    std::atomic<uint64_t> mRounds {0};
    std::thread mThread;
};

/// One call made on a host thread of its own, which the test waits for.
class HostCall {
public:
    explicit HostCall(std::function<int()> xCall)
        : mThread([this, call = std::move(xCall)] {
            mStarted = true;
            mResult = call();
            mReturned = true;
        })
    {
        AwaitOrAbort([this] { return mStarted.load(); }, "The host thread's start");
    }
    ~HostCall()
    {
        if (mThread.joinable()) {
            AwaitOrAbort([this] { return mReturned.load(); }, "The host thread's call");
            mThread.join();
        }
    }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

    /// The call's result, once it has returned.
    int Result()
    {
        AwaitOrAbort([this] { return mReturned.load(); }, "The host thread's call");
        mThread.join();
        return mResult;
    }
    bool HasReturned() const { return mReturned; }

private:
    std::atomic<bool> mStarted {false};
    std::atomic<bool> mReturned {false};
    std::atomic<int> mResult {-1};
    std::thread mThread;
};

// The handler's probe: a call that touches no instrument and no handler. From a handler it is refused
// exactly while another thread is inside the library.
void NeverAdded(const char*, ZENTA_ResultType, const char*, void*) { }
bool AnotherThreadIsInside()
{
    return ZENTA_RemoveErrorHandler(NeverAdded) == ZENTA_LIBRARY_BUSY;
}

/// From a handler: waits until another thread is inside the library (true) or xGiveUp holds first.
bool AwaitAnotherThreadInside(const std::function<bool()>& xGiveUp)
{
    bool inside = false;
    WaitUntil([&] {
        inside = AnotherThreadIsInside();
        return inside || xGiveUp();
    });
    return inside;
}

// The handlers' state, reset by the fixture. A handler acts on its first message of the kind it waits
// for, then only records.
std::atomic<int> smActs {0};
std::atomic<int> smOtherActs {0};
std::atomic<bool> smStarted {false};
std::atomic<bool> smDone {false};
std::atomic<bool> smOtherStarted {false};
std::atomic<bool> smOtherDone {false};
std::atomic<int> smResult {-1};
std::atomic<int> smOtherResult {-1};
std::atomic<bool> smGiveUp {false};
// The order in which the handlers' calls returned.
std::atomic<int> smTicket {0};
std::atomic<int> smReturnedAt {0};
std::atomic<int> smOtherReturnedAt {0};
const char* smResetValue = "Zenta";
std::string smSerialNumber;

constexpr int kHandlerA = 1;
constexpr int kHandlerB = 2;
constexpr int kHandlerX = 3;
constexpr int kHandlerY = 4;

void AddedA(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kHandlerA, xMessage, xText, xUserData);
}
void AddedB(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kHandlerB, xMessage, xText, xUserData);
}
void AddedY(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kHandlerY, xMessage, xText, xUserData);
}

class ConcurrentCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        MessageLog::Clear();
        Faults::Clear();
        smActs = 0;
        smOtherActs = 0;
        smStarted = smDone = smOtherStarted = smOtherDone = smGiveUp = false;
        smResult = smOtherResult = -1;
        smTicket = smReturnedAt = smOtherReturnedAt = 0;
        instrument = Bus::Instance().Plug();
        smSerialNumber = instrument->GetSerialNumber();
    }

    void TearDown() override
    {
        smGiveUp = true;
        ZENTA_RegisterDeviceMessageHandler(nullptr);
        ZENTA_RemoveDeviceMessageHandler(nullptr);
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
    }

    /// Connected, with the instrument's event thread listening and the witness registered.
    void Connect()
    {
        ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
        ListenWithTheWitness();
    }

    /// Presses and releases the button until xHeard holds after a press.
    void PressUntil(const std::function<bool()>& xHeard)
    {
        ASSERT_TRUE(WaitUntil([&] {
            instrument->PressButton();
            const bool heard = WaitUntil(xHeard, std::chrono::milliseconds(500));
            instrument->ReleaseButton();
            return heard;
        }));
    }

    /// Plugs a second instrument in, and in again, until xHeard holds: one that arrives before the
    /// attach watcher watches counts as attached already.
    void AttachASecondUntil(const std::function<bool()>& xHeard)
    {
        Simulator::InstrumentConfigType config;
        config.serialNumber = "900002";
        second = Bus::Instance().Plug(config);
        ASSERT_TRUE(WaitUntil([&] {
            if (WaitUntil(xHeard, std::chrono::milliseconds(500)))
                return true;
            Bus::Instance().Unplug(second);
            Bus::Instance().Plug(second);
            return false;
        }));
    }

    void UnplugTheSecond()
    {
        if (second)
            Bus::Instance().Unplug(second);
        second.reset();
    }

    static void ExpectNoFaults()
    {
        for (const std::string& fault : Faults::All())
            ADD_FAILURE() << fault;
    }

    Simulator::Instrument_ptr instrument;
    Simulator::Instrument_ptr second;
};

// 1. The registered handler reads an option at each press while the host's thread reads another.
void ReadsTheSerialNumberAtEachPress(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED)
        return;
    const std::string serial = ZENTA_GetOption("SerialNumber");
    // Refused, the read gives "".
    if (!serial.empty() && serial != smSerialNumber)
        Faults::Note("the handler read \"" + serial + "\" for the serial number");
    if (!serial.empty())
        ++smOtherActs;
    ++smActs;
}

TEST_F(ConcurrentCalls, AHandlersOptionReadLeavesTheHostsTextAlone)
{
    // Presses until some of the handler's reads got in between the host's and others met the host
    // inside; a handler's read that gets in is rarer than one refused.
    constexpr int kPresses = 20;
    Connect();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    ZENTA_RegisterDeviceMessageHandler(ReadsTheSerialNumberAtEachPress);
    {
        const char* previous = nullptr;
        HostLoop host([&] {
            // The text of the read before stays as it was until this thread reads again.
            if (previous != nullptr && std::string(previous) != "SingleReflectance")
                Faults::Note(std::string("the host's earlier text became \"") + previous + "\"");
            previous = ZENTA_GetOption("MeasurementMode");
            if (std::string(previous) != "SingleReflectance")
                Faults::Note(std::string("the host read \"") + previous + "\" for the measurement mode");
        });
        AwaitOrAbort([&] { return host.Rounds() > 0; }, "The host thread's first read");
        const auto bothHappened = [] { return smOtherActs > 0 && smActs > smOtherActs; };
        for (int press = 0; press < kMostPresses && (press < kPresses || !bothHappened()); ++press) {
            const int before = smActs;
            PressUntil([&] { return smActs > before; });
        }
        host.Stop();
    }
    ExpectNoFaults();
    EXPECT_GT(smOtherActs, 0) << "no read of the handler got in between the host's";
    EXPECT_GT(smActs, smOtherActs) << "no read of the handler met the host's inside";
    ExpectItCalibratesAndMeasuresRight(*instrument);
}

// 1a. The registered handler reads an option and resets at each press, so that its thread, with its
// text, ends after it returns, while the host's thread keeps the text of its one read.
void ReadsAndResetsAtEachPress(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED)
        return;
    const std::string serial = ZENTA_GetOption("SerialNumber");
    if (!serial.empty()) {
        Faults::Expect(
            "the handler's reset", ZENTA_SetOption("Reset", "Zenta"), {ZENTA_NO_ERROR, ZENTA_LIBRARY_BUSY});
        ++smOtherActs;
    }
    ++smActs;
}

TEST_F(ConcurrentCalls, TheHandlersThreadsThatEndLeaveTheHostsTextAlone)
{
    constexpr int kEnded = 5;
    Connect();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    ZENTA_RegisterDeviceMessageHandler(ReadsAndResetsAtEachPress);
    {
        std::atomic<const char*> mine {nullptr};
        HostLoop host([&] {
            // One read, then only calls that give no text: the text stays the host's while it lives.
            if (mine.load() == nullptr)
                mine = ZENTA_GetOption("MeasurementMode");
            else if (std::string(mine.load()) != "SingleReflectance")
                Faults::Note(std::string("the host's text became \"") + mine.load() + "\"");
            Faults::Expect("the host's ZENTA_ButtonPressed", ZENTA_ButtonPressed(),
                {ZENTA_BUTTON_PRESSED, ZENTA_BUTTON_NOT_PRESSED, ZENTA_BUTTON_WAS_PRESSED});
        });
        AwaitOrAbort([&] { return host.Rounds() > 0; }, "The host thread's first read");
        for (int press = 0; press < kMostPresses && smOtherActs < kEnded; ++press) {
            const int before = smActs;
            PressUntil([&] { return smActs > before; });
        }
        host.Stop();
        EXPECT_EQ(std::string(mine.load()), "SingleReflectance");
    }
    ExpectNoFaults();
    EXPECT_GE(smOtherActs, kEnded) << "too few of the handler's reads got in between the host's calls";
    ExpectANewConnectionThatMeasuresRight(*instrument);
}

// 2. The registered handler resets at each press while the host's thread polls the button.
std::atomic<bool> smRegisterAgain {false};
void ResetsAtEachPress(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED)
        return;
    const int result = Faults::Expect(
        "the handler's reset", ZENTA_SetOption("Reset", smResetValue), {ZENTA_NO_ERROR, ZENTA_LIBRARY_BUSY});
    // "All" takes the registered handler with the manager.
    if (result == ZENTA_NO_ERROR && std::string(smResetValue) == "All")
        smRegisterAgain = true;
    ++smActs;
}

TEST_F(ConcurrentCalls, AHandlerThatResetsAtEachPressLeavesTheHostsCallsWhole)
{
    constexpr int kPresses = 10;
    for (const char* value : {"Zenta", "All"}) {
        SCOPED_TRACE(value);
        smResetValue = value;
        smActs = 0;
        smRegisterAgain = false;
        Connect();
        ZENTA_RegisterDeviceMessageHandler(ResetsAtEachPress);
        {
            HostLoop host([] {
                Faults::Expect("the host's ZENTA_ButtonPressed", ZENTA_ButtonPressed(),
                    {ZENTA_BUTTON_PRESSED, ZENTA_BUTTON_NOT_PRESSED, ZENTA_BUTTON_WAS_PRESSED});
                if (smRegisterAgain.exchange(false))
                    ZENTA_RegisterDeviceMessageHandler(ResetsAtEachPress);
            });
            AwaitOrAbort([&] { return host.Rounds() > 0; }, "The host thread's first poll");
            for (int press = 0; press < kPresses; ++press) {
                const int before = smActs;
                PressUntil([&] { return smActs > before; });
            }
            host.Stop();
        }
        ExpectNoFaults();
        ASSERT_EQ(ZENTA_SetOption("Reset", "All"), ZENTA_NO_ERROR);
        ExpectANewConnectionThatMeasuresRight(*instrument);
    }
}

// 3. The registered handler adds a handler at an attach message while the host adds its first one.
void AddsBOnAttach(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_DEVICE_ATTACHED || smActs++ != 0)
        return;
    smStarted = true;
    // The host's add waits for this very delivery to end.
    AwaitAnotherThreadInside([] { return smGiveUp.load(); });
    smResult = ZENTA_AddDeviceMessageHandler(AddedB, nullptr);
    smDone = true;
}

TEST_F(ConcurrentCalls, TheHostAddsItsFirstHandlerWhileTheAttachHandlerAddsOne)
{
    Connect();
    ZENTA_RegisterDeviceMessageHandler(AddsBOnAttach);
    AttachASecondUntil([] { return smStarted.load(); });
    {
        HostCall add([] { return ZENTA_AddDeviceMessageHandler(AddedA, nullptr); });
        EXPECT_EQ(add.Result(), ZENTA_NO_ERROR);
    }
    AwaitOrAbort([] { return smDone.load(); }, "The attach handler's return");
    EXPECT_EQ(smResult, ZENTA_LIBRARY_BUSY);
    // The host's handler hears the instrument; the refused one was not added.
    PressUntil([] { return Testing::HasHeard(kHandlerA, ZENTA_MSG_BUTTON_PRESSED); });
    EXPECT_TRUE(MessageLog::By(kHandlerB).empty());
    UnplugTheSecond();
    ZENTA_RemoveDeviceMessageHandler(nullptr);
    ExpectItCalibratesAndMeasuresRight(*instrument);
}

// 4. On one attach message an added handler removes itself, the last, while the registered handler
// adds another.
void RemovesItselfOnAttach(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kHandlerX, xMessage, xText, xUserData);
    if (xMessage != ZENTA_MSG_DEVICE_ATTACHED || smOtherStarted.exchange(true))
        return;
    smOtherResult = Faults::Expect("the added handler's removal",
        ZENTA_RemoveDeviceMessageHandler(RemovesItselfOnAttach), {ZENTA_NO_ERROR, ZENTA_LIBRARY_BUSY});
    smOtherDone = true;
}
void AddsYOnAttach(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_DEVICE_ATTACHED || smStarted.exchange(true))
        return;
    // Meets the removal inside the library if it can.
    WaitUntil([] { return smOtherStarted.load() || smGiveUp; });
    AwaitAnotherThreadInside([] { return smOtherDone.load() || smGiveUp; });
    smResult = Faults::Expect("the registered handler's add", ZENTA_AddDeviceMessageHandler(AddedY, nullptr),
        {ZENTA_NO_ERROR, ZENTA_LIBRARY_BUSY});
    smDone = true;
}

TEST_F(ConcurrentCalls, AnAddedHandlerRemovesItselfWhileTheRegisteredOneAddsAnother)
{
    Connect();
    ASSERT_EQ(ZENTA_AddDeviceMessageHandler(RemovesItselfOnAttach, nullptr), ZENTA_NO_ERROR);
    ZENTA_RegisterDeviceMessageHandler(AddsYOnAttach);
    AttachASecondUntil([] { return smStarted.load(); });
    AwaitOrAbort([] { return smDone && smOtherDone; }, "The two handlers' return");
    ExpectNoFaults();

    // Whatever got in is done whole: the next press reaches the added handlers that are left.
    const bool removed = smOtherResult == ZENTA_NO_ERROR;
    const bool added = smResult == ZENTA_NO_ERROR;
    ASSERT_TRUE(removed || added) << "both calls refused, with the host's thread idle";
    MessageLog::Clear();
    PressUntil([] { return Testing::HasHeard(Testing::kWitness, ZENTA_MSG_BUTTON_PRESSED); });
    if (added) {
        EXPECT_TRUE(WaitUntil([] { return Testing::HasHeard(kHandlerY, ZENTA_MSG_BUTTON_PRESSED); }));
    }
    if (!removed) {
        EXPECT_TRUE(WaitUntil([] { return Testing::HasHeard(kHandlerX, ZENTA_MSG_BUTTON_PRESSED); }));
    } else {
        EXPECT_FALSE(Testing::HasHeard(kHandlerX, ZENTA_MSG_BUTTON_PRESSED));
    }
    UnplugTheSecond();
    ZENTA_RemoveDeviceMessageHandler(nullptr);
    ExpectItCalibratesAndMeasuresRight(*instrument);
}

// 5. At one press the registered handler adds a handler while an added handler drops the device.
void AddsBAtAPress(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED || smStarted.exchange(true))
        return;
    WaitUntil([] { return smOtherStarted || smGiveUp; });
    smResult = Faults::Expect("the registered handler's add", ZENTA_AddDeviceMessageHandler(AddedB, nullptr),
        {ZENTA_NO_ERROR, ZENTA_LIBRARY_BUSY});
    smReturnedAt = ++smTicket;
    smDone = true;
}
void DropsTheDeviceAtAPress(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kHandlerX, xMessage, xText, xUserData);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED || smOtherStarted.exchange(true))
        return;
    WaitUntil([] { return smStarted || smGiveUp; });
    smOtherResult = Faults::Expect(
        "the added handler's reset", ZENTA_SetOption("Reset", "Zenta"), {ZENTA_NO_ERROR, ZENTA_LIBRARY_BUSY});
    smOtherReturnedAt = ++smTicket;
    smOtherDone = true;
}

TEST_F(ConcurrentCalls, TheRegisteredHandlerAddsWhileAnAddedHandlerDropsTheDevice)
{
    Connect();
    ASSERT_EQ(ZENTA_AddDeviceMessageHandler(DropsTheDeviceAtAPress, nullptr), ZENTA_NO_ERROR);
    ZENTA_RegisterDeviceMessageHandler(AddsBAtAPress);
    PressUntil([] { return smStarted.load(); });
    AwaitOrAbort([] { return smDone && smOtherDone; }, "The two handlers' return");
    ExpectNoFaults();
    // A drop joins the event thread: it returns after the registered handler's call, never while that
    // call is still held inside (which would leave the event thread running inside the library).
    if (smOtherResult == ZENTA_NO_ERROR) {
        EXPECT_LT(smReturnedAt, smOtherReturnedAt);
    }
    ASSERT_TRUE(smResult == ZENTA_NO_ERROR || smOtherResult == ZENTA_NO_ERROR)
        << "both calls refused, with the host's thread idle";
    ZENTA_RemoveDeviceMessageHandler(nullptr);
    ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR);
    ExpectItCalibratesAndMeasuresRight(*instrument);
}

// 6. The host resets everything while the attach handler asks for the instrument.
std::atomic<bool> smHostResetReturned {false};
void ConnectsOnAttach(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_DEVICE_ATTACHED || smStarted.exchange(true))
        return;
    AwaitAnotherThreadInside([] { return smHostResetReturned || smGiveUp; });
    smResult = ZENTA_IsConnected();
    smDone = true;
}

TEST_F(ConcurrentCalls, AResetWhileTheAttachHandlerConnectsLetsTheInstrumentGo)
{
    smHostResetReturned = false;
    Connect();
    ZENTA_RegisterDeviceMessageHandler(ConnectsOnAttach);
    AttachASecondUntil([] { return smStarted.load(); });
    {
        HostCall reset([] { return ZENTA_SetOption("Reset", "All"); });
        EXPECT_EQ(reset.Result(), ZENTA_NO_ERROR);
        smHostResetReturned = true;
    }
    // The reset waited for the attach handler, whose call it refused, and then let the instrument go.
    EXPECT_TRUE(smDone);
    EXPECT_EQ(smResult, ZENTA_LIBRARY_BUSY);
    EXPECT_EQ(LedShown(*instrument), kLedOff);
    UnplugTheSecond();
    ExpectANewConnectionThatMeasuresRight(*instrument);
}

// 7. The registered handler resets everything while the host's thread calibrates.
void ResetsWhileTheHostIsInside(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(Testing::kWitness, xMessage, xText, nullptr);
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED || smStarted.exchange(true))
        return;
    // Refused while the calibration is inside; one that comes after it is taken.
    if (AwaitAnotherThreadInside([] { return smOtherDone || smGiveUp; }))
        smResult = Faults::Expect(
            "the handler's reset", ZENTA_SetOption("Reset", "All"), {ZENTA_LIBRARY_BUSY, ZENTA_NO_ERROR});
    smDone = true;
}

TEST_F(ConcurrentCalls, AResetFromAHandlerWhileTheHostCalibratesIsRefused)
{
    // A round misses when the calibration ends before the handler finds it inside.
    constexpr int kRounds = 10;
    bool met = false;
    for (int round = 0; round < kRounds && !met; ++round) {
        smStarted = smDone = smOtherDone = false;
        smResult = -1;
        Connect();
        ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
        Testing::Turn(*instrument, HeadPosition::WhiteTile);
        ZENTA_RegisterDeviceMessageHandler(ResetsWhileTheHostIsInside);
        {
            HostCall calibrate([] {
                const int result = ZENTA_Calibrate();
                smOtherDone = true;
                return result;
            });
            instrument->PressButton();
            AwaitOrAbort([] { return smDone.load(); }, "The handler's return");
            EXPECT_EQ(calibrate.Result(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
        }
        instrument->ReleaseButton();
        met = smResult == ZENTA_LIBRARY_BUSY;
        if (!met)
            ZENTA_SetOption("Reset", "All");
    }
    ExpectNoFaults();
    ASSERT_TRUE(met) << "no reset of the handler met the calibration inside";
    // Calibrated and not reset: it measures at once.
    Testing::Turn(*instrument, HeadPosition::Substrate);
    BandArray sample {};
    sample.fill(0.5);
    instrument->LaySample(sample);
    ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    std::array<float, kBands> spectrum {};
    ASSERT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NO_ERROR);
    for (std::size_t band = 0; band < kBands; ++band)
        EXPECT_NEAR(spectrum[band], 0.5F, 0.001F) << "band " << band;
}

// 8. Two host threads read results while a third measures the same sample again and again.
TEST_F(ConcurrentCalls, HostThreadsReadResultsWhileAnotherMeasures)
{
    constexpr int kMeasurements = 5;
    // L* of a flat 50 % reflectance: 116 * 0.5^(1/3) - 16; a* and b* are 0 for any flat spectrum.
    const float lightness = static_cast<float>(116.0 * std::cbrt(0.5) - 16.0);
    ExpectItCalibratesAndMeasuresRight(*instrument);
    if (HasFatalFailure())
        return;
    const auto reader = [lightness](const char* xKey, const char* xValue) {
        return [lightness, xKey, xValue] {
            const char* text = ZENTA_GetOption(xKey);
            std::array<float, kBands> spectrum {};
            Faults::Expect(
                "a reader's ZENTA_GetSpectrum", ZENTA_GetSpectrum(spectrum.data(), 0), {ZENTA_NO_ERROR});
            for (const float value : spectrum)
                if (std::fabs(value - 0.5F) > 0.001F) {
                    Faults::Note("a reader's spectrum had " + std::to_string(value));
                    break;
                }
            std::array<float, 3> lab {};
            Faults::Expect(
                "a reader's ZENTA_GetTriStimulus", ZENTA_GetTriStimulus(lab.data(), 0), {ZENTA_NO_ERROR});
            if (std::fabs(lab[0] - lightness) > 0.1F || std::fabs(lab[1]) > 0.1F || std::fabs(lab[2]) > 0.1F)
                Faults::Note("a reader's L*a*b* was " + std::to_string(lab[0]) + ", " + std::to_string(lab[1])
                    + ", " + std::to_string(lab[2]));
            // Its text is still its own after the other threads' calls.
            if (std::string(text) != xValue)
                Faults::Note(std::string("a reader's ") + xKey + " read \"" + text + "\"");
        };
    };
    {
        HostLoop firstReader(reader("MeasurementMode", "SingleReflectance"));
        HostLoop secondReader(reader("Colorimetric.Illumination", "D50"));
        AwaitOrAbort([&] { return firstReader.Rounds() > 0 && secondReader.Rounds() > 0; },
            "The readers' first round");
        HostCall measure([] {
            for (int count = 0; count < kMeasurements; ++count)
                Faults::Expect("the measuring thread's ZENTA_TriggerMeasurement", ZENTA_TriggerMeasurement(),
                    {ZENTA_NO_ERROR});
            return 0;
        });
        measure.Result();
        firstReader.Stop();
        secondReader.Stop();
    }
    ExpectNoFaults();
    EXPECT_EQ(ZENTA_GetNumberOfAvailableSamples(), 1);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
