// The call gate once the end of the process or the unload has shut it: the thread inside enters
// again, the end's own gate waits for that thread only, and every other call returns at once, also
// one that was already waiting. The gate is shut for good, so each case runs in a child process.
#include "DeviceDriver/Vesk/src/SDK/CallGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

// Far beyond what a step needs on a loaded machine; a gate that waits where it must not runs out.
constexpr auto kPatience = std::chrono::seconds(20);

bool Within(std::future<void>& xFuture)
{
    return xFuture.wait_for(kPatience) == std::future_status::ready;
}

[[noreturn]] void ShutWhileAThreadIsInside()
{
    std::promise<void> inside;
    std::promise<void> shut;
    std::promise<void> otherDone;
    std::future<void> insideFuture = inside.get_future();
    std::future<void> shutFuture = shut.get_future();
    std::future<void> otherDoneFuture = otherDone.get_future();
    bool againHeld = false;
    bool otherReturnedWhileHeld = false;
    std::thread holder([&] {
        const CallGate outer;
        inside.set_value();
        if (!Within(shutFuture))
            std::exit(1);
        // An error handler of the call inside, calling back.
        const CallGate again;
        againHeld = again.IsHeld();
        otherReturnedWhileHeld = Within(otherDoneFuture);
    });
    if (!Within(insideFuture))
        std::exit(2);
    // A call that comes while the thread is inside, before the end begins: it waits, or finds the gate
    // shut, depending on which comes first.
    bool waitingClosed = false;
    std::thread waiting([&] {
        const CallGate gate;
        waitingClosed = gate.IsClosed();
    });
    CallGate::Shut();
    shut.set_value();
    bool otherClosed = false;
    std::thread other([&] {
        const CallGate gate;
        otherClosed = gate.IsClosed();
        otherDone.set_value();
    });
    bool endHeld = false;
    {
        const CallGate end(CallGate::EntrantType::End);
        endHeld = end.IsHeld();
    }
    holder.join();
    waiting.join();
    other.join();
    std::fprintf(stderr, "again held %d, other closed %d at once %d, waiting closed %d, end held %d\n",
        againHeld ? 1 : 0, otherClosed ? 1 : 0, otherReturnedWhileHeld ? 1 : 0, waitingClosed ? 1 : 0,
        endHeld ? 1 : 0);
    std::exit(0);
}

TEST(CallGate, OnceShutOnlyTheThreadInsideAndTheEndGetInAndOtherCallsReturnAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShutWhileAThreadIsInside(), ::testing::ExitedWithCode(0),
        "again held 1, other closed 1 at once 1, waiting closed 1, end held 1\n");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
