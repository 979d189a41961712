// The shipped library over real libusb, loaded as a plug-in, while the process ends under it: from the
// main thread while other host threads call without pause, from a device-message handler while the
// host's thread is inside a call, and with a host's exit handler that calls in after the end. Each runs
// in a child process that must end with code 0: a sanitizer's report, a crash or a hang ends it
// otherwise.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Testing::LedShown;
using Tests::WaitUntil;

// An end that hangs ends the child instead of the test.
constexpr unsigned kEndLimitSeconds = 60;

// The functions of the loaded library that the children call.
struct ApiType {
    decltype(&ZENTA_IsConnected) isConnected = nullptr;
    decltype(&ZENTA_ButtonPressed) buttonPressed = nullptr;
    decltype(&ZENTA_GetOption) getOption = nullptr;
    decltype(&ZENTA_SetOption) setOption = nullptr;
    decltype(&ZENTA_Calibrate) calibrate = nullptr;
    decltype(&ZENTA_TriggerMeasurement) triggerMeasurement = nullptr;
    decltype(&ZENTA_GetTriStimulus) getTriStimulus = nullptr;
    decltype(&ZENTA_GetSensorPosition) getSensorPosition = nullptr;
    decltype(&ZENTA_RegisterErrorHandler) registerErrorHandler = nullptr;
    decltype(&ZENTA_RegisterDeviceMessageHandler) registerMessageHandler = nullptr;
    decltype(&ZENTA_AddDeviceMessageHandler) addMessageHandler = nullptr;
};

ApiType smApi;
// Never destroyed: the host's threads may still use it while the process ends.
Simulator::Instrument_ptr* smKeptInstrument = nullptr;
Simulator::Instrument* smInstrument = nullptr;
std::atomic<int> smErrorsHeard {0};

void OnError(const char*, ZENTA_ResultType, const char*)
{
    ++smErrorsHeard;
}

template <typename Function> void Resolve(void* xLibrary, const char* xName, Function& xFunction)
{
    xFunction = reinterpret_cast<Function>(dlsym(xLibrary, xName));
    if (xFunction == nullptr) {
        std::fprintf(stderr, "%s is missing\n", xName);
        std::exit(1);
    }
}

/// In the child: plugs an instrument, registers xAtExit before the library is loaded (so that it runs
/// after the library's end), loads the library and connects.
void LoadAndConnect(void (*xAtExit)())
{
    alarm(kEndLimitSeconds);
    smKeptInstrument = new Simulator::Instrument_ptr(Bus::Instance().Plug());
    smInstrument = smKeptInstrument->get();
    std::atexit(xAtExit);
    void* library = dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    Resolve(library, "ZENTA_IsConnected", smApi.isConnected);
    Resolve(library, "ZENTA_ButtonPressed", smApi.buttonPressed);
    Resolve(library, "ZENTA_GetOption", smApi.getOption);
    Resolve(library, "ZENTA_SetOption", smApi.setOption);
    Resolve(library, "ZENTA_Calibrate", smApi.calibrate);
    Resolve(library, "ZENTA_TriggerMeasurement", smApi.triggerMeasurement);
    Resolve(library, "ZENTA_GetTriStimulus", smApi.getTriStimulus);
    Resolve(library, "ZENTA_GetSensorPosition", smApi.getSensorPosition);
    Resolve(library, "ZENTA_RegisterErrorHandler", smApi.registerErrorHandler);
    Resolve(library, "ZENTA_RegisterDeviceMessageHandler", smApi.registerMessageHandler);
    Resolve(library, "ZENTA_AddDeviceMessageHandler", smApi.addMessageHandler);
    if (smApi.isConnected() != ZENTA_NO_ERROR) {
        std::fprintf(stderr, "not connected: %s\n", smApi.getOption("LastErrorText"));
        std::exit(1);
    }
}

/// What the host sees after the end: the LED, and what calls give then (at once, connecting nothing,
/// calling no error handler).
void ReportAfterTheEnd()
{
    const ZENTA_ResultType connected = smApi.isConnected();
    const std::string version = smApi.getOption("SDKVersion");
    const ZENTA_ResultType set = smApi.setOption("Reset", "Zenta");
    std::fprintf(stderr, "after the end: %d %d '%s', errors heard %d, LED %s\n", connected, set,
        version.c_str(), smErrorsHeard.load(), LedShown(*smInstrument).c_str());
}

class ProcessEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

/// In the child: four host threads call without pause, past the end, until the process is gone; the
/// main thread ends the process once each has called a few times.
[[noreturn]] void ExitWhileOtherHostThreadsCall()
{
    LoadAndConnect(ReportAfterTheEnd);
    smApi.registerErrorHandler(OnError);
    // Four host threads call without pause, past the end, until the process is gone.
    static std::array<std::atomic<int>, 4> smCalls {};
    const auto caller = [](int xIndex, auto xCall) {
        std::thread([xIndex, xCall] {
            for (;;) {
                xCall();
                ++smCalls[xIndex];
            }
        }).detach();
    };
    caller(0, [] { smApi.getOption("MeasurementMode"); });
    caller(1, [] { smApi.isConnected(); });
    caller(2, [] { smApi.buttonPressed(); });
    caller(3, [] { smApi.setOption("Colorimetric.Observer", "TenDegree"); });
    if (!WaitUntil([] {
            for (const std::atomic<int>& calls : smCalls) {
                if (calls < 20)
                    return false;
            }
            return true;
        }))
        std::exit(1);
    smErrorsHeard = 0;
    std::exit(0);
}

TEST_F(ProcessEnd, ExitWhileOtherHostThreadsCallSwitchesTheLedOffAndLaterCallsGetACodeAtOnce)
{
    EXPECT_EXIT(ExitWhileOtherHostThreadsCall(), ::testing::ExitedWithCode(0),
        "after the end: 2 2 '', errors heard 0, LED 0;0\n");
}

/// In the child: host threads say a letter again and again, each entering the library again at once
/// after its call; the main thread ends the process within xLimitSeconds once a few have been said.
[[noreturn]] void ExitWhileHostThreadsSayAgainAndAgain(unsigned xLimitSeconds)
{
    constexpr int kSayers = 3;
    LoadAndConnect(ReportAfterTheEnd);
    smApi.registerErrorHandler(OnError);
    static std::atomic<int> smSaid {0};
    for (int sayer = 0; sayer < kSayers; ++sayer) {
        std::thread([] {
            for (;;) {
                if (smApi.setOption("Say", "E") == ZENTA_NO_ERROR)
                    ++smSaid;
            }
        }).detach();
    }
    if (!WaitUntil([] { return smSaid >= kSayers; }))
        std::exit(1);
    smErrorsHeard = 0;
    alarm(xLimitSeconds);
    std::exit(0);
}

TEST_F(ProcessEnd, ExitWhileHostThreadsCallBackToBackWaitsForOneCallOnly)
{
    // The end waits for the letter being said, not for every one that the threads would say after it.
    // The bound catches the end that waits for a pause, which never comes; it is several times the
    // stop's patience (5.3 s), and no measure of speed.
    constexpr unsigned kEndBoundSeconds = 25;
    EXPECT_EXIT(ExitWhileHostThreadsSayAgainAndAgain(kEndBoundSeconds), ::testing::ExitedWithCode(0),
        "after the end: 2 2 '', errors heard 0, LED 0;0\n");
}

// Where the handler that ends the process is set, and what the host's thread is inside meanwhile.
enum class EnderType { Registered, Added, Attach };
enum class InsideType { Say, Measurement, TriStimulus };

struct EndFromAHandlerCaseType {
    const char* name;
    EnderType ender;
    InsideType inside;
    // Children in a row: an end that lands between two calls, or late in one, shows nothing.
    int runs = 1;
};

// Its name, in place of its bytes, in the test's output.
[[maybe_unused]] void PrintTo(const EndFromAHandlerCaseType& xCase, std::ostream* xStream)
{
    *xStream << xCase.name;
}

std::atomic<bool> smEnding {false};

void EndOnAPress(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage == ZENTA_MSG_BUTTON_PRESSED && !smEnding.exchange(true))
        std::exit(0);
}

void EndOnAPressEx(ZENTA_DeviceMessage xMessage, const char* xText, void*)
{
    EndOnAPress(xMessage, xText);
}

void EndOnAnAttach(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage == ZENTA_MSG_DEVICE_ATTACHED && !smEnding.exchange(true))
        std::exit(0);
}

// The simulated instrument lives in this process, and its bus goes with the process's static objects,
// under the host's call that the library leaves running; so this, run after the library's end and
// before the bus goes, ends the child at once.
void ReportTheEnd()
{
    std::fprintf(stderr, "ended from a handler\n");
    std::fflush(stderr);
    _exit(0);
}

// The host's calls that have come back.
std::atomic<int> smCallsBack {0};

// The same once the host's call that the end found inside has come back, so that it runs to its end
// after the library's statics have gone. A call that comes later returns at once.
void ReportTheEndOnceTheCallIsBack()
{
    const int back = smCallsBack;
    WaitUntil([back] { return smCallsBack != back; }, std::chrono::seconds(10));
    ReportTheEnd();
}

/// Calibrates on the white tile, turning the head there first and trying again when its turn is heard
/// during the calibration, then turns it to the substrate.
bool Calibrated()
{
    smInstrument->RotateHead(Simulator::HeadPosition::WhiteTile);
    if (!WaitUntil([] {
            return smApi.getSensorPosition() == ZENTA_POSITION_WHITE_TILE
                && smApi.calibrate() == ZENTA_NO_ERROR;
        }))
        return false;
    smInstrument->RotateHead(Simulator::HeadPosition::Substrate);
    return WaitUntil([] { return smApi.getSensorPosition() == ZENTA_POSITION_SUBSTRATE; });
}

// A call for colour values is short: in most children it has come back before the statics go.
constexpr int kTriStimulusRuns = 30;

class EndFromAHandler : public ProcessEnd, public ::testing::WithParamInterface<EndFromAHandlerCaseType> { };

/// In the child: the host's thread stays inside calls of xCase's kind while the bench sets off the
/// handler that ends the process.
[[noreturn]] void EndFromAHandlerWhileInside(const EndFromAHandlerCaseType& xCase)
{
    LoadAndConnect(xCase.inside == InsideType::TriStimulus ? ReportTheEndOnceTheCallIsBack : ReportTheEnd);
    if (xCase.inside != InsideType::Say) {
        if (smApi.setOption("MeasurementMode", "SingleReflectance") != ZENTA_NO_ERROR || !Calibrated())
            std::exit(1);
        // Its own pattern shows when a measurement has begun.
        smApi.setOption("IndicatorLEDClose", "20;20;1;-1");
    }
    if (xCase.inside == InsideType::TriStimulus && smApi.triggerMeasurement() != ZENTA_NO_ERROR)
        std::exit(1);
    switch (xCase.ender) {
    case EnderType::Registered:
    case EnderType::Attach:
        smApi.registerMessageHandler(xCase.ender == EnderType::Registered ? EndOnAPress : EndOnAnAttach);
        break;
    case EnderType::Added:
        smApi.addMessageHandler(EndOnAPressEx, nullptr);
        break;
    }
    const std::string before = LedShown(*smInstrument);
    // The host's thread stays inside calls until the process is gone.
    std::thread([inside = xCase.inside] {
        for (;;) {
            if (inside == InsideType::Say) {
                smApi.setOption("Say", "EEEE");
            } else if (inside == InsideType::Measurement) {
                smApi.triggerMeasurement();
            } else {
                float tristimulus[3];
                smApi.getTriStimulus(tristimulus, 0);
            }
            ++smCallsBack;
        }
    }).detach();
    // A tri-stimulus value shows on no LED: a few of them show that the thread is inside.
    if (!WaitUntil([&] {
            return xCase.inside == InsideType::TriStimulus ? smCallsBack > 10
                                                           : LedShown(*smInstrument) != before;
        }))
        std::exit(1);
    // Once the handler has begun to end the process, the bench is left alone.
    const auto untilTheEnd
        = [](std::chrono::milliseconds xPause) { return WaitUntil([] { return smEnding.load(); }, xPause); };
    if (xCase.ender == EnderType::Attach) {
        // Another instrument, plugged in again until the attach watcher hears it.
        Simulator::InstrumentConfigType config;
        config.serialNumber = "900002";
        const auto second = Bus::Instance().Plug(config);
        while (!untilTheEnd(std::chrono::milliseconds(500))) {
            Bus::Instance().Unplug(second);
            Bus::Instance().Plug(second);
        }
    }
    while (!smEnding) {
        smInstrument->PressButton();
        untilTheEnd(std::chrono::milliseconds(100));
        smInstrument->ReleaseButton();
        untilTheEnd(std::chrono::milliseconds(100));
    }
    for (;;)
        pause();
}

TEST_P(EndFromAHandler, LeavesTheHostsCallInsideAlone)
{
#if defined(__SANITIZE_THREAD__)
    // The end from a handler leaves the threads it cannot end to the process, as it is meant to; this
    // sanitizer would report each one that has ended meanwhile as a thread leak of the child.
    const char* const options = std::getenv("TSAN_OPTIONS");
    const std::string before = options == nullptr ? "" : options;
    setenv("TSAN_OPTIONS", (before + ":report_thread_leaks=0").c_str(), 1);
#endif
    for (int run = 0; run < GetParam().runs && !HasFailure(); ++run)
        EXPECT_EXIT(
            EndFromAHandlerWhileInside(GetParam()), ::testing::ExitedWithCode(0), "ended from a handler\n")
            << "run " << run;
#if defined(__SANITIZE_THREAD__)
    setenv("TSAN_OPTIONS", before.c_str(), 1);
#endif
}

INSTANTIATE_TEST_SUITE_P(Handlers, EndFromAHandler,
    ::testing::Values(EndFromAHandlerCaseType {"RegisteredDuringAMeasurement", EnderType::Registered,
                          InsideType::Measurement},
        EndFromAHandlerCaseType {"AddedDuringSay", EnderType::Added, InsideType::Say},
        EndFromAHandlerCaseType {"AttachDuringSay", EnderType::Attach, InsideType::Say},
        EndFromAHandlerCaseType {"AddedDuringAMeasurement", EnderType::Added, InsideType::Measurement},
        EndFromAHandlerCaseType {"RegisteredDuringTriStimulusValues", EnderType::Registered,
            InsideType::TriStimulus, kTriStimulusRuns},
        EndFromAHandlerCaseType {
            "AddedDuringTriStimulusValues", EnderType::Added, InsideType::TriStimulus, kTriStimulusRuns}),
    [](const ::testing::TestParamInfo<EndFromAHandlerCaseType>& xInfo) {
        return std::string(xInfo.param.name);
    });

TEST_F(ProcessEnd, AHostsExitHandlerThatCallsAfterTheEndGetsACodeAtOnce)
{
    EXPECT_EXIT(
        {
            LoadAndConnect(ReportAfterTheEnd);
            smApi.registerErrorHandler(OnError);
            if (LedShown(*smInstrument) == "0;0")
                std::exit(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "after the end: 2 2 '', errors heard 0, LED 0;0\n");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
