// Host threads through the C interface while the operator presses, turns the head, unplugs and plugs
// the instrument in: every call answers with right numbers or an error code, handlers never hear a
// message twice, and once the hand rests the instrument measures right and every event reaches each
// handler once, in order.
#include "Simulator/Bus.h"
#include "Simulator/Optics/OpticsCurves.h"
#include "tests/DeviceDriver/Vesk/SDK/Threads/ThreadTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::BandArray;
using Simulator::Bus;
using Simulator::HeadPosition;
using Testing::MessageLog;
using Testing::OperatorHand;
using Tests::WaitUntil;

constexpr std::size_t kBands = 36;
constexpr int kRegistered = 0;
constexpr int kAddedA = 1;
constexpr int kAddedB = 2;

// How much each thread does in the storm, and how often the operator unplugs the instrument.
constexpr int kMeasureRounds = 30;
constexpr int kHandlerRounds = 200;
constexpr int kOptionRounds = 200;
constexpr int kStepsBetweenUnplugs = 25;
// The operator's hand moves freely for a spell of this many steps, then rests for as long, turning the
// head only where the host asks for it.
constexpr int kSpellSteps = 60;
// How often the host asks for the head's position before it gives up on the operator.
constexpr int kPositionPolls = 30;
// Moves after the storm, and how close a reading comes to what lies before the sensor.
constexpr std::size_t kQuietSteps = 40;
constexpr float kReflectanceTolerance = 0.001F;

void Registered(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kRegistered, xMessage, xText, nullptr);
}
void AddedA(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kAddedA, xMessage, xText, xUserData);
}
void AddedB(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    MessageLog::Record(kAddedB, xMessage, xText, xUserData);
}
int smDataA = 0;
int smDataB = 0;

// The C interface serves one host thread at a time: the host's threads take turns through this lock,
// while the library's own threads and the operator run freely.
std::mutex smHostLock;
std::atomic<uint64_t> smHostCalls {0};

/// Runs xCall as the host's one calling thread; a result code outside xExpected fails the test with
/// the library's text for it.
ZENTA_ResultType Call(const char* xWhat, const std::function<ZENTA_ResultType()>& xCall,
    std::initializer_list<ZENTA_ResultType> xExpected)
{
    std::lock_guard lock(smHostLock);
    const ZENTA_ResultType result = xCall();
    if (std::find(xExpected.begin(), xExpected.end(), result) == xExpected.end())
        ADD_FAILURE() << xWhat << " returned " << result << ": " << ZENTA_GetOption("LastErrorText");
    ++smHostCalls;
    return result;
}

/// An option's text and the result code of reading it.
std::pair<std::string, std::string> Read(const char* xKey)
{
    std::lock_guard lock(smHostLock);
    std::string value = ZENTA_GetOption(xKey);
    std::string error = ZENTA_GetOption("LastError");
    ++smHostCalls;
    return {value, error};
}

// What a call may answer while the instrument is turned, unplugged or dropped under it: success, or
// one of the codes of those faults. Anything else (a code 16 in particular) is a fault of the library.
constexpr std::initializer_list<ZENTA_ResultType> kStormCodes = {ZENTA_NO_ERROR, ZENTA_DEVICE_NOT_OPEN,
    ZENTA_NOT_CONNECTED, ZENTA_DEVICE_COMMUNICATION_ERROR, ZENTA_NO_MEASUREMENT_MODE, ZENTA_NOT_CALIBRATED,
    ZENTA_WRONG_SENSOR_POSITION, ZENTA_DATA_NOT_AVAILABLE, ZENTA_OTHER_ERROR};

/// The white tile's own reflectance: a reading gives it back whether the head stands on the tile or
/// on this sample, so a turn that the library hears only after a reading cannot change its numbers.
BandArray TileLikeSample()
{
    BandArray bands {};
    for (std::size_t band = 0; band < kBands; ++band)
        bands[band] = Simulator::Curves::WhiteTileReflectance(
            Simulator::Curves::BandWavelength(static_cast<int>(band)));
    return bands;
}

void ExpectSpectrum(const std::array<float, kBands>& xSpectrum, const BandArray& xExpected)
{
    for (std::size_t band = 0; band < kBands; ++band)
        EXPECT_NEAR(xSpectrum[band], xExpected[band], kReflectanceTolerance) << "band " << band;
}

// The messages the operator's moves owe, counted by kind: no handler may hear more of a kind.
class Moves {
public:
    void Add(ZENTA_DeviceMessage xMessage)
    {
        std::lock_guard lock(mMutex);
        ++mCounts[xMessage];
    }
    std::map<ZENTA_DeviceMessage, std::size_t> Counts() const
    {
        std::lock_guard lock(mMutex);
        return mCounts;
    }

private:
    mutable std::mutex mMutex;
    std::map<ZENTA_DeviceMessage, std::size_t> mCounts;
};

class ThreadStorm : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        MessageLog::Clear();
        instrument = Bus::Instance().Plug();
    }

    void TearDown() override
    {
        ZENTA_RemoveDeviceMessageHandler(nullptr);
        ZENTA_RegisterDeviceMessageHandler(nullptr);
        ZENTA_SetOption("Reset", "All");
        Bus::Instance().UnplugAll();
    }

    // The host asks the operator for a head position and waits for it as a host does, by asking the
    // library, which reports a position or an error code.
    static void AskForHead(
        std::atomic<HeadPosition>& xWanted, HeadPosition xPosition, ZENTA_ResultType xReported)
    {
        xWanted = xPosition;
        std::initializer_list<ZENTA_ResultType> answers
            = {ZENTA_POSITION_SUBSTRATE, ZENTA_POSITION_WHITE_TILE, ZENTA_DEVICE_NOT_OPEN,
                ZENTA_NOT_CONNECTED, ZENTA_DEVICE_COMMUNICATION_ERROR};
        for (int poll = 0; poll < kPositionPolls; ++poll)
            if (Call("GetSensorPosition", ZENTA_GetSensorPosition, answers) == xReported)
                return;
    }

    // A reset may have dropped the device since the last call, and the mode with it.
    static void ChooseMode()
    {
        Call(
            "SetOption(MeasurementMode)",
            [] { return ZENTA_SetOption("MeasurementMode", "SingleReflectance"); }, kStormCodes);
    }

    // Calibrates, measures and reads, accepting any fault of the storm; whatever succeeds must be the
    // sample's numbers. The colour of one sample is the same at every successful reading.
    void MeasureRound(const BandArray& xSample, std::atomic<HeadPosition>& xWanted,
        std::vector<std::array<float, 3>>& xLabs, int& xReadings)
    {
        AskForHead(xWanted, HeadPosition::WhiteTile, ZENTA_POSITION_WHITE_TILE);
        ChooseMode();
        Call("Calibrate", ZENTA_Calibrate, kStormCodes);
        AskForHead(xWanted, HeadPosition::Substrate, ZENTA_POSITION_SUBSTRATE);
        ChooseMode();
        if (Call("TriggerMeasurement", ZENTA_TriggerMeasurement, kStormCodes) == ZENTA_NO_ERROR)
            ++xReadings;
        std::array<float, kBands> spectrum {};
        if (Call(
                "GetSpectrum", [&] { return ZENTA_GetSpectrum(spectrum.data(), 0); }, kStormCodes)
            == ZENTA_NO_ERROR)
            ExpectSpectrum(spectrum, xSample);
        std::array<float, 3> lab {};
        if (Call(
                "GetTriStimulus", [&] { return ZENTA_GetTriStimulus(lab.data(), 0); }, kStormCodes)
            == ZENTA_NO_ERROR)
            xLabs.push_back(lab);
    }

    // Adds, removes and registers handlers in an order that varies from round to round.
    static void HandlerRound(int xRound)
    {
        const auto add = [](const char* xWhat, ZENTA_DeviceMessageHandlerEx xHandler, void* xUserData) {
            Call(xWhat, [=] { return ZENTA_AddDeviceMessageHandler(xHandler, xUserData); }, {ZENTA_NO_ERROR});
        };
        const auto remove = [](const char* xWhat, ZENTA_DeviceMessageHandlerEx xHandler) {
            Call(xWhat, [=] { return ZENTA_RemoveDeviceMessageHandler(xHandler); }, {ZENTA_NO_ERROR});
        };
        const auto enrol = [](ZENTA_DeviceMessageHandler xHandler) {
            std::lock_guard lock(smHostLock);
            ZENTA_RegisterDeviceMessageHandler(xHandler);
            ++smHostCalls;
        };
        switch (xRound % 5) {
        case 0:
            add("AddDeviceMessageHandler(A)", AddedA, &smDataA);
            break;
        case 1:
            add("AddDeviceMessageHandler(B)", AddedB, &smDataB);
            enrol(Registered);
            break;
        case 2:
            remove("RemoveDeviceMessageHandler(A)", AddedA);
            break;
        case 3:
            enrol(nullptr);
            add("AddDeviceMessageHandler(A)", AddedA, &smDataA);
            break;
        default:
            remove("RemoveDeviceMessageHandler(NULL)", nullptr);
            break;
        }
    }

    // Resets the device or the whole library now and then, and reads options that must keep their
    // meaning through it all.
    void OptionRound(int xRound)
    {
        switch (xRound % 10) {
        case 0:
            Call("SetOption(Reset, Zenta)", [] { return ZENTA_SetOption("Reset", "Zenta"); },
                {ZENTA_NO_ERROR, ZENTA_NOT_CONNECTED, ZENTA_DEVICE_NOT_OPEN,
                    ZENTA_DEVICE_COMMUNICATION_ERROR});
            break;
        case 5:
            Call("SetOption(Reset, All)", [] { return ZENTA_SetOption("Reset", "All"); }, {ZENTA_NO_ERROR});
            break;
        default: {
            const auto [connections, connectionsError] = Read("UsbConnections");
            EXPECT_TRUE(connections == "0" || connections == "1") << connections;
            EXPECT_EQ(connectionsError, "0");
            const auto [illuminant, illuminantError] = Read("Colorimetric.Illumination");
            EXPECT_EQ(illuminant, "D50");
            EXPECT_EQ(illuminantError, "0");
            const auto [serial, serialError] = Read("SerialNumber");
            if (serialError == "0")
                EXPECT_EQ(serial, instrument->GetSerialNumber());
            else
                EXPECT_EQ(serial, "") << "error " << serialError;
            break;
        }
        }
    }

    // No handler heard a message the operator did not cause, or one twice; each text is the serial
    // number, or empty for an attached instrument; each added handler gets its own user data.
    void ExpectHeardNoMoreThanWasSent(const std::map<ZENTA_DeviceMessage, std::size_t>& xSent)
    {
        for (const int handler : {kRegistered, kAddedA, kAddedB}) {
            std::map<ZENTA_DeviceMessage, std::size_t> heard;
            for (const Testing::HeardType& message : MessageLog::By(handler)) {
                ++heard[message.message];
                EXPECT_EQ(message.text,
                    message.message == ZENTA_MSG_DEVICE_ATTACHED ? "" : instrument->GetSerialNumber());
                EXPECT_EQ(message.userData,
                    handler == kAddedA       ? static_cast<void*>(&smDataA)
                        : handler == kAddedB ? static_cast<void*>(&smDataB)
                                             : nullptr);
            }
            for (const auto& [message, count] : heard) {
                const auto sent = xSent.find(message);
                EXPECT_LE(count, sent == xSent.end() ? 0 : sent->second)
                    << "handler " << handler << ", message " << message;
            }
        }
    }

    Simulator::Instrument_ptr instrument;
};

TEST_F(ThreadStorm, EveryCallAnswersWhileTheInstrumentIsHandledAndAllIsRightOnceItRests)
{
    const BandArray sample = TileLikeSample();
    instrument->LaySample(sample);
    Moves moves;
    std::atomic<int> hostThreadsDone {0};
    std::atomic<int> operatorSteps {0};
    std::atomic<HeadPosition> wanted {HeadPosition::WhiteTile};
    std::vector<std::array<float, 3>> labs;
    int readings = 0;

    std::thread operatorThread([&] {
        OperatorHand hand(*instrument, 3);
        bool plugged = true;
        while (hostThreadsDone < 3) {
            const int step = ++operatorSteps;
            const bool resting = (step / kSpellSteps) % 2 == 1;
            if (!plugged) {
                Bus::Instance().Plug(instrument);
                moves.Add(ZENTA_MSG_DEVICE_ATTACHED);
                plugged = true;
            } else if (resting) {
                if (hand.Turn(wanted))
                    moves.Add(ZENTA_MSG_SENSOR_ROTATED);
            } else if (step % kStepsBetweenUnplugs == 0) {
                Bus::Instance().Unplug(instrument);
                moves.Add(ZENTA_MSG_DEVICE_DISCONNECTED);
                plugged = false;
            } else {
                moves.Add(hand.Step());
            }
            // One move for each call of the host, so that the hand and the calls interleave.
            const uint64_t calls = smHostCalls;
            WaitUntil([&] { return smHostCalls != calls || hostThreadsDone == 3; });
        }
        if (!plugged) {
            Bus::Instance().Plug(instrument);
            moves.Add(ZENTA_MSG_DEVICE_ATTACHED);
        }
        if (hand.IsPressed())
            moves.Add(hand.ToggleButton());
    });
    std::thread measurer([&] {
        for (int round = 0; round < kMeasureRounds; ++round)
            MeasureRound(sample, wanted, labs, readings);
        ++hostThreadsDone;
    });
    std::thread handlers([&] {
        for (int round = 0; round < kHandlerRounds; ++round)
            HandlerRound(round);
        ++hostThreadsDone;
    });
    std::thread options([&] {
        for (int round = 0; round < kOptionRounds; ++round)
            OptionRound(round);
        ++hostThreadsDone;
    });
    measurer.join();
    handlers.join();
    options.join();
    operatorThread.join();

    for (const auto& lab : labs)
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(lab[i], labs.front()[i], 0.05F);
    // Nothing is in flight once the manager is gone: its threads have been joined.
    ZENTA_SetOption("Reset", "All");
    ExpectHeardNoMoreThanWasSent(moves.Counts());
    std::cout << "storm: " << operatorSteps << " moves, " << smHostCalls << " host calls, " << readings
              << " readings\n";

    // The hand rests: a new manager, both kinds of handler, and then every move is heard once, in
    // order, by each.
    MessageLog::Clear();
    ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    ZENTA_RegisterDeviceMessageHandler(Registered);
    ASSERT_EQ(ZENTA_AddDeviceMessageHandler(AddedA, &smDataA), ZENTA_NO_ERROR);
    OperatorHand hand(*instrument, 5);
    std::vector<ZENTA_DeviceMessage> sent;
    for (std::size_t i = 0; i < kQuietSteps; ++i)
        sent.push_back(hand.Step());
    if (hand.IsPressed())
        sent.push_back(hand.ToggleButton());
    if (hand.Turn(HeadPosition::WhiteTile))
        sent.push_back(ZENTA_MSG_SENSOR_ROTATED);
    ASSERT_TRUE(MessageLog::WaitFor(kRegistered, sent.size()));
    ASSERT_TRUE(MessageLog::WaitFor(kAddedA, sent.size()));
    EXPECT_EQ(MessageLog::Messages(kRegistered), sent);
    EXPECT_EQ(MessageLog::Messages(kAddedA), sent);

    // And a reading is right: a flat 50 % has Y = 0.5 and no hue (CIE 15), density -log10 0.5.
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    BandArray half {};
    half.fill(0.5);
    instrument->LaySample(half);
    ASSERT_TRUE(hand.Turn(HeadPosition::Substrate));
    ASSERT_TRUE(MessageLog::WaitFor(kRegistered, sent.size() + 1));
    ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    std::array<float, kBands> spectrum {};
    ASSERT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NO_ERROR);
    ExpectSpectrum(spectrum, half);
    std::array<float, 3> lab {};
    ASSERT_EQ(ZENTA_GetTriStimulus(lab.data(), 0), ZENTA_NO_ERROR);
    EXPECT_NEAR(lab[0], 116.0F * std::cbrt(0.5F) - 16.0F, 0.1F);
    EXPECT_NEAR(lab[1], 0.0F, 0.1F);
    EXPECT_NEAR(lab[2], 0.0F, 0.1F);
    float density = 0.0F;
    ASSERT_EQ(ZENTA_GetDensity(&density, 0), ZENTA_NO_ERROR);
    EXPECT_NEAR(density, -std::log10(0.5F), 0.002F);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
