// The shipped library over real libusb, loaded as a plug-in: threads that the library lets go (a
// handler's reset ends the thread the handler runs on; a stop that gives up on a handler that blocks)
// are joined once they have ended, at the next call, and the unload waits for those still running;
// the end of the process waits for none of them, and an unload after it leaves them the library.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/DeviceDriver/Vesk/SDK/Lifetime/ProcessThreads.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Testing::Describe;
using Testing::LedShown;
using Testing::LibraryThreads;
using Tests::WaitUntil;

/// The process's virtual size in KiB, from /proc/self/status.
std::size_t VirtualSizeKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::size_t kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

/// Whether the library runs just its threads for a connection with a registered handler, and no thread
/// that it let go is left.
bool RunJustTheConnections()
{
    return Testing::RunJust(
        LibraryThreads(), {Testing::kDeviceThread, Testing::kAttachThread, Testing::kUsbThread});
}

/// The functions of the loaded library that these tests call.
struct LibraryType {
    void* handle = nullptr;
    ZENTA_ResultType (*isConnected)() = nullptr;
    ZENTA_ResultType (*setOption)(const char*, const char*) = nullptr;
    ZENTA_DeviceMessageHandler (*registerHandler)(ZENTA_DeviceMessageHandler) = nullptr;
    ZENTA_ResultType (*addHandler)(ZENTA_DeviceMessageHandlerEx, void*) = nullptr;
};

template <typename Function> void Resolve(void* xLibrary, const char* xName, Function& xFunction)
{
    xFunction = reinterpret_cast<Function>(dlsym(xLibrary, xName));
}

LibraryType smLibrary;

bool Load()
{
    smLibrary.handle = dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (smLibrary.handle == nullptr) {
        std::cerr << dlerror() << "\n";
        return false;
    }
    Resolve(smLibrary.handle, "ZENTA_IsConnected", smLibrary.isConnected);
    Resolve(smLibrary.handle, "ZENTA_SetOption", smLibrary.setOption);
    Resolve(smLibrary.handle, "ZENTA_RegisterDeviceMessageHandler", smLibrary.registerHandler);
    Resolve(smLibrary.handle, "ZENTA_AddDeviceMessageHandler", smLibrary.addHandler);
    return smLibrary.isConnected() == ZENTA_NO_ERROR;
}

// A handler that sets "Reset" = "All" once it is armed, at a press or an attach message.
std::atomic<ZENTA_DeviceMessage> smResetAt {ZENTA_MSG_BUTTON_PRESSED};
std::atomic<bool> smArmed {false};
std::atomic<bool> smResetDone {false};

void ResetsAll(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage != smResetAt || !smArmed.exchange(false))
        return;
    smLibrary.setOption("Reset", "All");
    smResetDone = true;
}

void AddedResetsAll(ZENTA_DeviceMessage xMessage, const char* xText, void*)
{
    ResetsAll(xMessage, xText);
}

/// Presses until the armed handler has reset: a new event thread drops what came before its first wait.
bool PressUntilReset(Simulator::Instrument& xInstrument)
{
    return WaitUntil([&] {
        xInstrument.ReleaseButton();
        xInstrument.PressButton();
        return WaitUntil([] { return smResetDone.load(); }, std::chrono::milliseconds(200));
    });
}

/// Plugs a second instrument in and out until the armed attach handler has reset.
bool AttachUntilReset()
{
    Simulator::InstrumentConfigType config;
    config.serialNumber = "900002";
    const auto second = Bus::Instance().Plug(config);
    return WaitUntil([&] {
        if (WaitUntil([] { return smResetDone.load(); }, std::chrono::milliseconds(500)))
            return true;
        Bus::Instance().Unplug(second);
        Bus::Instance().Plug(second);
        return false;
    });
}

class LetGoThreads : public ::testing::Test {
protected:
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override { Bus::Instance().UnplugAll(); }
};

TEST_F(LetGoThreads, TwentyHandlerResetsLeaveTheVirtualSizeWithinAFewStacks)
{
    // A thread's stack with its guard page, and what glibc may keep of ended threads' stacks for the
    // next ones (its cache holds 40 MiB).
    constexpr std::size_t kStackKiB = 8 * 1024 + 4;
    constexpr std::size_t kAllowedStacks = 6;
    constexpr int kResets = 20;
    const auto instrument = Bus::Instance().Plug();
    ASSERT_TRUE(Load());
    smResetAt = ZENTA_MSG_BUTTON_PRESSED;
    smLibrary.registerHandler(ResetsAll);
    // Where it starts: connected, the handler registered and its threads running.
    smArmed = true;
    smResetDone = false;
    ASSERT_TRUE(PressUntilReset(*instrument));
    ASSERT_EQ(smLibrary.isConnected(), ZENTA_NO_ERROR);
    smLibrary.registerHandler(ResetsAll);
    // The threads that the first reset let go have ended and the new ones all run; the one call then
    // joins those let go.
    ASSERT_TRUE(WaitUntil(RunJustTheConnections)) << Describe(LibraryThreads());
    ASSERT_EQ(smLibrary.isConnected(), ZENTA_NO_ERROR);
    const std::size_t sizeBefore = VirtualSizeKiB();

    for (int reset = 0; reset < kResets; ++reset) {
        smArmed = true;
        smResetDone = false;
        ASSERT_TRUE(PressUntilReset(*instrument)) << "reset " << reset;
        ASSERT_EQ(smLibrary.isConnected(), ZENTA_NO_ERROR);
        smLibrary.registerHandler(ResetsAll);
    }
    // The threads let go end by themselves; then one call joins them.
    ASSERT_TRUE(WaitUntil(RunJustTheConnections)) << Describe(LibraryThreads());
    ASSERT_EQ(smLibrary.isConnected(), ZENTA_NO_ERROR);
    const std::size_t sizeAfter = VirtualSizeKiB();
    std::cout << "virtual size: " << sizeBefore << " KiB before, " << sizeAfter << " KiB after " << kResets
              << " resets\n";
    EXPECT_LE(sizeAfter, sizeBefore + kAllowedStacks * kStackKiB);
    ASSERT_EQ(dlclose(smLibrary.handle), 0);
}

// Where a handler resets everything: the attach handler, the registered and an added button handler.
enum class ResettingHandler { Attach, Registered, Added };

class LetGoThreadsAtTheEnd : public LetGoThreads, public ::testing::WithParamInterface<ResettingHandler> { };

// Under ThreadSanitizer a thread that ended and was never joined is reported at the end of the process
// ("thread leak"), which then fails.
TEST_P(LetGoThreadsAtTheEnd, AHandlersResetLeavesNoEndedThreadUnjoined)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr unsigned kEndLimitSeconds = 60;
            alarm(kEndLimitSeconds);
            static Simulator::Instrument_ptr smInstrument = Bus::Instance().Plug();
            if (!Load())
                std::exit(1);
            smArmed = true;
            smResetDone = false;
            bool reset = false;
            switch (GetParam()) {
            case ResettingHandler::Attach:
                smResetAt = ZENTA_MSG_DEVICE_ATTACHED;
                smLibrary.registerHandler(ResetsAll);
                reset = AttachUntilReset();
                break;
            case ResettingHandler::Registered:
                smResetAt = ZENTA_MSG_BUTTON_PRESSED;
                smLibrary.registerHandler(ResetsAll);
                reset = PressUntilReset(*smInstrument);
                break;
            case ResettingHandler::Added:
                smResetAt = ZENTA_MSG_BUTTON_PRESSED;
                smLibrary.addHandler(AddedResetsAll, nullptr);
                reset = PressUntilReset(*smInstrument);
                break;
            }
            if (!reset)
                std::exit(2);
            // The reset is the host's last use of the library; the threads it let go end, and with
            // them every thread of the library, then the process does.
            if (!WaitUntil([] { return LibraryThreads().empty(); })) {
                std::fprintf(stderr, "threads left: %s\n", Describe(LibraryThreads()).c_str());
                std::exit(3);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(EachHandler, LetGoThreadsAtTheEnd,
    ::testing::Values(ResettingHandler::Attach, ResettingHandler::Registered, ResettingHandler::Added),
    [](const ::testing::TestParamInfo<ResettingHandler>& xInfo) {
        switch (xInfo.param) {
        case ResettingHandler::Attach:
            return "Attach";
        case ResettingHandler::Registered:
            return "Registered";
        case ResettingHandler::Added:
            break;
        }
        return "Added";
    });

// A registered handler that blocks at a press well beyond the patience of the stop of the event thread
// (5.3 s), until it is released or for at most smBlockSeconds.
std::atomic<int> smBlockSeconds {8};
// Never destroyed: a condition variable's destructor waits for a handler that still waits on it.
struct BlockType {
    std::mutex mutex;
    std::condition_variable condition;
    bool released = false;
};
BlockType& smBlock = *new BlockType;
std::atomic<bool> smBlocking {false};
std::atomic<bool> smHandlerReturned {false};

void Release()
{
    {
        const std::lock_guard lock(smBlock.mutex);
        smBlock.released = true;
    }
    smBlock.condition.notify_all();
}

void BlocksAtAPress(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED || smBlocking.exchange(true))
        return;
    std::unique_lock lock(smBlock.mutex);
    smBlock.condition.wait_for(lock, std::chrono::seconds(smBlockSeconds), [] { return smBlock.released; });
    smHandlerReturned = true;
}

bool PressUntilBlocked(Simulator::Instrument& xInstrument)
{
    return WaitUntil([&] {
        xInstrument.ReleaseButton();
        xInstrument.PressButton();
        return WaitUntil([] { return smBlocking.load(); }, std::chrono::milliseconds(200));
    });
}

TEST_F(LetGoThreads, AnUnloadWaitsForAHandlerThatBlocksPastTheStopsPatience)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr unsigned kEndLimitSeconds = 60;
            alarm(kEndLimitSeconds);
            static Simulator::Instrument_ptr smInstrument = Bus::Instance().Plug();
            if (!Load())
                std::exit(1);
            smLibrary.registerHandler(BlocksAtAPress);
            if (!PressUntilBlocked(*smInstrument))
                std::exit(2);
            // The handler is released once the unload has returned; a library unmapped by then would be
            // where the handler's thread returns to.
            const int closed = dlclose(smLibrary.handle);
            const bool returnedFirst = smHandlerReturned;
            Release();
            if (!WaitUntil([] { return smHandlerReturned.load(); }))
                std::exit(3);
            std::fprintf(stderr, "closed: %d, handler returned first: %d, LED: %s\n", closed,
                returnedFirst ? 1 : 0, LedShown(*smInstrument).c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "closed: 0, handler returned first: 1, LED: 0;0\n");
}

TEST_F(LetGoThreads, TheEndOfTheProcessDoesNotWaitForAHandlerThatBlocks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Well before the handler would return by itself: an end that waits for it is killed.
            constexpr unsigned kEndLimitSeconds = 20;
            smBlockSeconds = 40;
            static Simulator::Instrument_ptr smInstrument = Bus::Instance().Plug();
            if (!Load())
                std::exit(1);
            smLibrary.registerHandler(BlocksAtAPress);
            if (!PressUntilBlocked(*smInstrument))
                std::exit(2);
            alarm(kEndLimitSeconds);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

/// Whether the shipped library is mapped into the process, from /proc/self/maps.
bool LibraryIsMapped()
{
    std::ifstream maps("/proc/self/maps");
    const std::string name = std::filesystem::canonical(ZENTA_LIBRARY).string();
    for (std::string line; std::getline(maps, line);) {
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return true;
    }
    return false;
}

// A plug-in host's exit handler, registered before the library was loaded, so that it runs after the
// library's end: it unloads the library, then lets the blocked handler return into it and stays until
// that handler's thread has ended.
void UnloadAtTheEnd()
{
    const int closed = dlclose(smLibrary.handle);
    const bool mapped = LibraryIsMapped();
    Release();
    // The blocked handler runs on the instrument's event thread, the only one that the end let go.
    const bool ended
        = WaitUntil([] { return smHandlerReturned && LibraryThreads().count(Testing::kDeviceThread) == 0; });
    std::fprintf(stderr, "closed: %d, mapped: %d, handler's thread ended: %d\n", closed, mapped ? 1 : 0,
        ended ? 1 : 0);
}

TEST_F(LetGoThreads, AnUnloadAfterTheEndLeavesTheLibraryMappedUnderAHandlerThatStillBlocks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr unsigned kEndLimitSeconds = 60;
            alarm(kEndLimitSeconds);
            smBlockSeconds = 40;
            // Made before the exit handler, so that it goes after it.
            static Simulator::Instrument_ptr smInstrument = Bus::Instance().Plug();
            std::atexit(UnloadAtTheEnd);
            if (!Load())
                std::exit(1);
            smLibrary.registerHandler(BlocksAtAPress);
            if (!PressUntilBlocked(*smInstrument))
                std::exit(2);
            // The end gives up on the handler after the stop's patience and leaves its thread running.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "closed: 0, mapped: 1, handler's thread ended: 1\n");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
