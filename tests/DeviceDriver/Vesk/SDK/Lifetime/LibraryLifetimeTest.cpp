// The shipped library over real libusb, loaded as a plug-in: unloading it, or ending the process,
// while an instrument is connected and device-message handlers are set switches the LED off and
// stops every thread of the library first. Also the functions that the demo's host does not call.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/DeviceDriver/Vesk/SDK/Lifetime/ProcessThreads.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Testing::Describe;
using Testing::LedShown;
using Testing::LibraryThreads;
using Testing::RunJust;
using Tests::WaitUntil;

std::atomic<int> smRegisteredHeard {0};
std::atomic<int> smAddedHeard {0};

void Registered(ZENTA_DeviceMessage, const char*)
{
    ++smRegisteredHeard;
}

void Added(ZENTA_DeviceMessage, const char*, void*)
{
    ++smAddedHeard;
}

std::atomic<int> smErrorsHeard {0};

void OnError(const char*, ZENTA_ResultType, const char*)
{
    ++smErrorsHeard;
}

void OnErrorEx(const char*, ZENTA_ResultType, const char*, void*)
{
    ++smErrorsHeard;
}

template <typename Function> Function Resolve(void* xLibrary, const char* xName)
{
    return reinterpret_cast<Function>(dlsym(xLibrary, xName));
}

/// The library loaded, an instrument connected, options read on two threads, both kinds of
/// device-message handler set and a button press heard by both.
void* LoadAndUse(Simulator::Instrument& xInstrument)
{
    void* library = dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    if (library == nullptr)
        return nullptr;
    const auto isConnected = Resolve<ZENTA_ResultType (*)()>(library, "ZENTA_IsConnected");
    const auto registerHandler = Resolve<ZENTA_DeviceMessageHandler (*)(ZENTA_DeviceMessageHandler)>(
        library, "ZENTA_RegisterDeviceMessageHandler");
    const auto addHandler = Resolve<ZENTA_ResultType (*)(ZENTA_DeviceMessageHandlerEx, void*)>(
        library, "ZENTA_AddDeviceMessageHandler");
    EXPECT_EQ(isConnected(), ZENTA_NO_ERROR);
    // Texts of two threads, which the library keeps until it goes.
    const auto getOption = Resolve<const char* (*)(const char*)>(library, "ZENTA_GetOption");
    EXPECT_EQ(std::string(getOption("SerialNumber")), xInstrument.GetSerialNumber());
    std::thread([&] {
        EXPECT_EQ(std::string(getOption("MeasurementMode")), "MeasurementModeUndefined");
    }).join();
    registerHandler(Registered);
    addHandler(Added, nullptr);
    // The event thread drops what came before its first wait: press until a press is heard.
    EXPECT_TRUE(WaitUntil([&] {
        xInstrument.ReleaseButton();
        xInstrument.PressButton();
        return smRegisteredHeard > 0 && smAddedHeard > 0;
    }));
    EXPECT_EQ(LedShown(xInstrument), "50;7500;3;-1");
    return library;
}

class LibraryLifetime : public ::testing::Test {
protected:
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override { Bus::Instance().UnplugAll(); }
};

TEST_F(LibraryLifetime, UnloadingWhileInUseSwitchesTheLedOffAndJoinsEveryThread)
{
    const auto instrument = Bus::Instance().Plug();
    void* library = LoadAndUse(*instrument);
    ASSERT_NE(library, nullptr);
    // The watcher starts its USB event thread a moment after it has started itself.
    EXPECT_TRUE(WaitUntil([] {
        return RunJust(LibraryThreads(),
            {Testing::kDeviceThread, Testing::kAttachThread, Testing::kMessageThread, Testing::kUsbThread});
    })) << Describe(LibraryThreads());

    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(LedShown(*instrument), "0;0");
    // Joined, a thread leaves the system's list a moment later.
    EXPECT_TRUE(WaitUntil([] { return LibraryThreads().empty(); })) << Describe(LibraryThreads());

    // Loaded again, it starts afresh.
    smRegisteredHeard = 0;
    smAddedHeard = 0;
    library = LoadAndUse(*instrument);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dlclose(library), 0);
}

TEST_F(LibraryLifetime, AProcessThatEndsWhileTheLibraryIsInUseExitsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Runs after the library's own statics are gone, as it was registered before they came.
            static Simulator::Instrument_ptr smInstrument = Bus::Instance().Plug();
            std::atexit([] { std::fprintf(stderr, "LED at exit: %s\n", LedShown(*smInstrument).c_str()); });
            if (LoadAndUse(*smInstrument) == nullptr || ::testing::Test::HasFailure())
                std::exit(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "LED at exit: 0;0\n");
}

TEST_F(LibraryLifetime, TheEndOfTheProcessWaitsForTheCallOfAnotherThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // An end that hangs ends the child instead of the test.
            constexpr unsigned kEndLimitSeconds = 30;
            alarm(kEndLimitSeconds);
            static Simulator::Instrument_ptr smInstrument = Bus::Instance().Plug();
            static std::atomic<bool> smSaid {false};
            // Runs after the library's own statics are gone, as it was registered before they came.
            std::atexit([] {
                std::fprintf(
                    stderr, "said: %d, LED at exit: %s\n", smSaid ? 1 : 0, LedShown(*smInstrument).c_str());
            });
            void* library = LoadAndUse(*smInstrument);
            if (library == nullptr || ::testing::Test::HasFailure())
                std::exit(1);
            const auto setOption
                = Resolve<ZENTA_ResultType (*)(const char*, const char*)>(library, "ZENTA_SetOption");
            const std::string open = LedShown(*smInstrument);
            // Another host thread blinks two letters, about 2 s; the process ends once it has begun.
            std::thread([setOption] {
                if (setOption("Say", "EE") == ZENTA_NO_ERROR)
                    smSaid = true;
            }).detach();
            if (!WaitUntil([&] { return LedShown(*smInstrument) != open; }))
                std::exit(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "said: 1, LED at exit: 0;0\n");
}

TEST_F(LibraryLifetime, HandlerRemovalSubstrateDensityAndThePrivateEntryWorkInTheShippedLibrary)
{
    const auto instrument = Bus::Instance().Plug();
    void* library = dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto privateEntry = Resolve<ZENTA_ResultType (*)(VESK_Private_Key, void*)>(library, "VESK_Private");
    const auto registerError
        = Resolve<ZENTA_ErrorHandler (*)(ZENTA_ErrorHandler)>(library, "ZENTA_RegisterErrorHandler");
    const auto addError
        = Resolve<ZENTA_ResultType (*)(ZENTA_ErrorHandlerEx, void*)>(library, "ZENTA_AddErrorHandler");
    const auto removeError
        = Resolve<ZENTA_ResultType (*)(ZENTA_ErrorHandlerEx)>(library, "ZENTA_RemoveErrorHandler");
    const auto removeMessage = Resolve<ZENTA_ResultType (*)(ZENTA_DeviceMessageHandlerEx)>(
        library, "ZENTA_RemoveDeviceMessageHandler");
    const auto addMessage = Resolve<ZENTA_ResultType (*)(ZENTA_DeviceMessageHandlerEx, void*)>(
        library, "ZENTA_AddDeviceMessageHandler");
    const auto setSubstrate = Resolve<ZENTA_ResultType (*)(const float*)>(library, "ZENTA_SetSubstrate");
    const auto getDensity = Resolve<ZENTA_ResultType (*)(float*, int32_t)>(library, "ZENTA_GetDensity");

    // The private entry has a connection of its own, closed before the device manager connects.
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t tick = 0;
    uint32_t ticks = 0;
    uint32_t blocks = 0;
    uint32_t blockSize = 0;
    VESK_OpenDeviceType open {0, true};
    VESK_GetFirmwareDataType firmware {0, &major, &minor, &tick, &ticks, &blocks, &blockSize, {}};
    EXPECT_EQ(privateEntry(VESK_OPEN_DEVICE, &open), ZENTA_NO_ERROR);
    EXPECT_EQ(privateEntry(VESK_GET_FIRMWARE_DATA, &firmware), ZENTA_NO_ERROR);
    EXPECT_GT(blocks, 0U);
    open.open = false;
    EXPECT_EQ(privateEntry(VESK_OPEN_DEVICE, &open), ZENTA_NO_ERROR);

    EXPECT_EQ(registerError(OnError), nullptr);
    EXPECT_EQ(addError(OnErrorEx, nullptr), ZENTA_NO_ERROR);
    EXPECT_EQ(addMessage(Added, nullptr), ZENTA_NO_ERROR);
    std::array<float, 36> paper {};
    paper.fill(0.9F);
    EXPECT_EQ(setSubstrate(paper.data()), ZENTA_NO_ERROR);
    // No measurement yet: both error handlers hear the failure.
    float density = -1.0F;
    EXPECT_EQ(getDensity(&density, 0), ZENTA_DATA_NOT_AVAILABLE);
    EXPECT_EQ(smErrorsHeard, 2);

    EXPECT_EQ(removeError(OnErrorEx), ZENTA_NO_ERROR);
    EXPECT_EQ(registerError(nullptr), OnError);
    EXPECT_EQ(removeMessage(nullptr), ZENTA_NO_ERROR);
    EXPECT_EQ(getDensity(&density, 0), ZENTA_DATA_NOT_AVAILABLE);
    EXPECT_EQ(smErrorsHeard, 2);
    EXPECT_EQ(dlclose(library), 0);
}

// The attach handler's calls into the loaded library, and what they gave.
ZENTA_ResultType (*smIsConnected)() = nullptr;
ZENTA_ResultType (*smRemoveError)(ZENTA_ErrorHandlerEx) = nullptr;
std::atomic<bool> smInAttach {false};
std::atomic<bool> smUnloaded {false};
std::atomic<int> smAttachResult {-1};

// On the first attach message: waits until the unload has begun (its probe, an error handler's removal
// that touches nothing, returns at once then), then asks for the instrument.
void ConnectsDuringTheUnload(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage != ZENTA_MSG_DEVICE_ATTACHED || smInAttach.exchange(true))
        return;
    WaitUntil([] { return smRemoveError(OnErrorEx) == ZENTA_NOT_CONNECTED || smUnloaded; });
    smAttachResult = smIsConnected();
}

TEST_F(LibraryLifetime, AHandlersCallDuringTheUnloadReturnsAtOnceAndConnectsNothing)
{
    const auto instrument = Bus::Instance().Plug();
    void* library = dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    smIsConnected = Resolve<ZENTA_ResultType (*)()>(library, "ZENTA_IsConnected");
    smRemoveError = Resolve<ZENTA_ResultType (*)(ZENTA_ErrorHandlerEx)>(library, "ZENTA_RemoveErrorHandler");
    const auto registerHandler = Resolve<ZENTA_DeviceMessageHandler (*)(ZENTA_DeviceMessageHandler)>(
        library, "ZENTA_RegisterDeviceMessageHandler");
    ASSERT_EQ(smIsConnected(), ZENTA_NO_ERROR);
    registerHandler(ConnectsDuringTheUnload);
    // A second instrument, plugged in again until the attach watcher hears it.
    Simulator::InstrumentConfigType config;
    config.serialNumber = "900002";
    const auto second = Bus::Instance().Plug(config);
    ASSERT_TRUE(WaitUntil([&] {
        if (WaitUntil([] { return smInAttach.load(); }, std::chrono::milliseconds(500)))
            return true;
        Bus::Instance().Unplug(second);
        Bus::Instance().Plug(second);
        return false;
    }));

    // The unload waits for the handler, whose call returns at once as after the end; without that the
    // call would connect the instrument again while the library goes.
    std::atomic<bool> closed {false};
    std::thread unload([&] {
        EXPECT_EQ(dlclose(library), 0);
        closed = true;
    });
    if (!WaitUntil([&] { return closed.load(); })) {
        std::cerr << "dlclose did not return while the attach handler called in\n";
        std::abort();
    }
    unload.join();
    smUnloaded = true;
    EXPECT_EQ(smAttachResult, ZENTA_NOT_CONNECTED);
    EXPECT_EQ(dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(LedShown(*instrument), "0;0");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
