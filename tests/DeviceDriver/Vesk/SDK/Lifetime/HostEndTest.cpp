// Hosts in the same umockdev test bed as the test, each a process of its own on the shipped library,
// that end at any moment: killed while connected, or from the attach handler while their libusb is
// inside an ioctl of the instrument, where the test bed finds the host's memory gone. The test bed
// carries on, and gives up what the ended host held, as the kernel does. And hosts that link the
// library: one ended from a handler while its own call is inside, one whose forked child ends.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/DeviceDriver/Vesk/SDK/Lifetime/HostProcess.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;
using Simulator::TransferFilterType;
using Testing::HostProcess;
using Testing::LedShown;
using Tests::WaitUntil;

class HostEnd : public ::testing::Test {
protected:
    // The test bed exists before a host starts, and its environment passes to the host.
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override { Bus::Instance().UnplugAll(); }
};

TEST_F(HostEnd, AHostKilledWhileConnectedLeavesNeitherItsClaimNorItsReadsToTheNext)
{
    constexpr uint8_t kEventPipe = 3;
    const auto instrument = Bus::Instance().Plug();
    {
        // Killed, it releases nothing itself, and its event read stays submitted.
        const uint32_t eventReads = instrument->CountTransfers(TransferFilterType::Pipe(kEventPipe));
        HostProcess first(ZENTA_EXIT_AT_ATTACH_HOST);
        ASSERT_EQ(first.ReadLine(), "ready");
        ASSERT_TRUE(WaitUntil(
            [&] { return instrument->CountTransfers(TransferFilterType::Pipe(kEventPipe)) > eventReads; }));
        first.Kill();
        ASSERT_TRUE(first.WaitForEnd());
    }
    HostProcess next(ZENTA_EXIT_AT_ATTACH_HOST);
    ASSERT_EQ(next.ReadLine(), "ready");
    instrument->PressButton();
    instrument->ReleaseButton();
    EXPECT_EQ(next.ReadLine(), "pressed");
}

TEST_F(HostEnd, AHostThatEndsWhileItsLibusbOpensTheInstrumentLeavesTheTestBedWorking)
{
    // The end lands inside an ioctl of the opening in about one run of three on a loaded machine.
    constexpr int kRuns = 20;
    constexpr auto kArrivalWait = std::chrono::milliseconds(500);
    const auto instrument = Bus::Instance().Plug();
    for (int run = 0; run < kRuns; ++run) {
        HostProcess host(ZENTA_EXIT_AT_ATTACH_HOST);
        // Every host connects first: one that ended before has given the instrument up.
        if (host.ReadLine() != "ready") {
            host.WaitForEnd();
            FAIL() << "run " << run << ": the host did not connect, " << host.Ending();
        }
        // The attach watcher arms itself on a thread of its own once the handler is set, so an
        // arrival that comes first goes unheard: plugged in again until one is heard, and never after.
        // The host ends then, and the test bed fails when an event it sends finds the host gone.
        ASSERT_TRUE(WaitUntil([&] {
            Bus::Instance().Unplug(instrument);
            Bus::Instance().Plug(instrument);
            return host.HasSaid(kArrivalWait);
        })) << "run "
            << run;
        EXPECT_EQ(host.ReadLine(), "attached") << "run " << run;
        ASSERT_TRUE(host.WaitForEnd()) << "run " << run;
        EXPECT_EQ(host.Ending(), "exit 0") << "run " << run;
    }
}

TEST_F(HostEnd, AHandlerThatEndsALinkingHostWhileItsCallIsInsideLeavesThatCallItsDevice)
{
    // A library that the host links ends with the process's other libraries, after the objects it
    // made at the first call: the end from the handler has by then found the call inside and left it
    // everything, so nothing ends the device under it, and its LED stays as the call left it.
    const auto instrument = Bus::Instance().Plug();
    HostProcess host(ZENTA_EXIT_WHILE_A_CALL_IS_INSIDE_HOST);
    ASSERT_EQ(host.ReadLine(), "ready");
    const std::string before = LedShown(*instrument);
    ASSERT_NE(before, "0;0");
    instrument->PressButton();
    instrument->ReleaseButton();
    ASSERT_TRUE(host.WaitForEnd());
    EXPECT_EQ(host.Ending(), "exit 0");
    EXPECT_EQ(LedShown(*instrument), before);
}

TEST_F(HostEnd, AForkedChildThatCallsAndExitsEndsAtOnceAndLeavesTheParentsInstrumentAlone)
{
    // The child shares the instrument's connection, and holds copies of the parent's library, locks
    // and all, but none of its threads: its call gets a code at once, and its end touches nothing, so
    // the parent's LED stays as it was and both of its handlers hear the next press.
#if defined(__SANITIZE_ADDRESS__)
    // This sanitizer's allocator keeps locks of its own that a fork copies as the parent's threads hold
    // them, so any memory freed in the child (the host's own end frees some) may wait for good.
    GTEST_SKIP() << "a forked child's free may hang in the address sanitizer's own locks";
#endif
    const auto instrument = Bus::Instance().Plug();
    HostProcess host(ZENTA_FORK_WHILE_CONNECTED_HOST);
    ASSERT_EQ(host.ReadLine(), "ready");
    const std::string before = LedShown(*instrument);
    ASSERT_NE(before, "0;0");
    host.Tell();
    EXPECT_EQ(host.ReadLine(), "child: exit 2");
    EXPECT_EQ(LedShown(*instrument), before);
    instrument->PressButton();
    instrument->ReleaseButton();
    std::vector<std::string> heard {host.ReadLine(), host.ReadLine()};
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string> {"added", "registered"}));
}

TEST_F(HostEnd, ForkedChildrenEndAtOnceWhileTheParentKeepsAThreadAndCallsBackToBack)
{
    // The parent keeps its event thread, still running, and another of its threads takes the keeper's
    // lock at every call: a child forked while that lock is held has it locked for good, so its end
    // must not look for the parent's threads.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a forked child's free may hang in the address sanitizer's own locks";
#endif
    const auto instrument = Bus::Instance().Plug();
#if defined(__SANITIZE_THREAD__)
    // This sanitizer pauses a second at the end of a process that has had other threads, which a forked
    // child, with its parent's threads on its books, always has.
    const char* const options = std::getenv("TSAN_OPTIONS");
    const std::string before = options == nullptr ? "" : options;
    setenv("TSAN_OPTIONS", (before + ":atexit_sleep_ms=0").c_str(), 1);
    HostProcess host(ZENTA_FORK_WHILE_A_THREAD_IS_KEPT_HOST);
    setenv("TSAN_OPTIONS", before.c_str(), 1);
#else
    HostProcess host(ZENTA_FORK_WHILE_A_THREAD_IS_KEPT_HOST);
#endif
    ASSERT_EQ(host.ReadLine(), "ready");
    instrument->PressButton();
    EXPECT_EQ(host.ReadLine(), "children: 300 ended");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
