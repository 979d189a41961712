#include "Utilities/Tools/ByteOrder.h"
#include "Utilities/Tools/GuardedValue.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/Sleep.h"
#include "Utilities/Tools/ThreadRoster.h"
#include "Utilities/Tools/ThreadText.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace Ostrel::Utilities::Tools {
namespace {

using Bytes = std::array<uint8_t, 4>;

TEST(ByteOrder, ReadsAndWritesBothOrders)
{
    uint32_t value = 0;
    const Bytes one {1, 0, 0, 0};
    ReadU32(one.data(), &value, false);
    EXPECT_EQ(value, 1u);
    ReadU32(one.data(), &value, true);
    EXPECT_EQ(value, 16777216u);

    Bytes written {};
    WriteU32(258, written.data(), false);
    EXPECT_EQ(written, (Bytes {2, 1, 0, 0}));
    WriteU32(258, written.data(), true);
    EXPECT_EQ(written, (Bytes {0, 0, 1, 2}));

    for (const uint32_t original : {0u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u})
        for (const bool bigEndian : {false, true}) {
            WriteU32(original, written.data(), bigEndian);
            ReadU32(written.data(), &value, bigEndian);
            EXPECT_EQ(value, original) << bigEndian;
        }
}

TEST(GuardedValue, GivesTheInitialValueUntilSet)
{
    using Handler = void (*)(int);
    GuardedValue<Handler> handler(nullptr);
    EXPECT_EQ(handler.Get(), nullptr);
    const Handler replacement = [](int) {};
    handler.Set(replacement);
    EXPECT_EQ(handler.Get(), replacement);
}

TEST(ThreadRoster, ListsOnlyTheThreadsInsideAScopeForAsLongAsItLasts)
{
    ThreadRoster roster;
    EXPECT_FALSE(roster.HasCallingThread());
    {
        const ThreadRoster::Scope outer(roster);
        EXPECT_TRUE(roster.HasCallingThread());
        bool otherListed = true;
        std::thread([&] { otherListed = roster.HasCallingThread(); }).join();
        EXPECT_FALSE(otherListed);
        {
            const ThreadRoster::Scope inner(roster);
            EXPECT_TRUE(roster.HasCallingThread());
        }
        // Leaving the inner scope keeps the thread listed for the outer one.
        EXPECT_TRUE(roster.HasCallingThread());
    }
    EXPECT_FALSE(roster.HasCallingThread());
}

TEST(ThreadText, EachThreadHasItsOwnTextUntilItIsForgotten)
{
    std::string& mine = ThreadText::OfCallingThread();
    mine = "host";
    std::string otherSeen;
    std::string otherAfterItsMark = "not read";
    bool markedDuring = false;
    bool markedAfter = true;
    std::thread([&] {
        {
            const LibraryThread::Mark mark;
            markedDuring = LibraryThread::IsCurrent();
            otherSeen = ThreadText::OfCallingThread();
            ThreadText::OfCallingThread() = "library thread";
        }
        // The library thread's text goes with its mark.
        markedAfter = LibraryThread::IsCurrent();
        otherAfterItsMark = ThreadText::OfCallingThread();
        ThreadText::ForgetCallingThread();
    }).join();
    EXPECT_TRUE(otherSeen.empty());
    EXPECT_TRUE(otherAfterItsMark.empty());
    EXPECT_TRUE(markedDuring);
    EXPECT_FALSE(markedAfter);
    EXPECT_FALSE(LibraryThread::IsCurrent());
    EXPECT_EQ(&ThreadText::OfCallingThread(), &mine);
    EXPECT_EQ(mine, "host");
    ThreadText::ForgetCallingThread();
    EXPECT_TRUE(ThreadText::OfCallingThread().empty());
}

/// Whether the thread with the system's id xThreadId has ended, waiting up to 10 s. Asks the system,
/// so that the test's threads share nothing that would order the ended thread's writes before the next.
bool HasEnded(pid_t xThreadId)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists("/proc/self/task/" + std::to_string(xThreadId))) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(ThreadText, ALibraryThreadWithTheIdOfAnEndedHostThreadStartsWithATextOfItsOwn)
{
    // The system usually gives the next thread the id of one that has ended. The host thread is let go
    // rather than joined, as a host's threads may be. Its write and the test's clean-up share a mutex, as
    // the host's calls and the unload share the call gate; the library thread takes no part in it.
    constexpr int kMostTries = 200;
    static std::mutex smHostsAndCleanUp;
    const auto forgetAll = [] {
        const std::lock_guard lock(smHostsAndCleanUp);
        ThreadText::ForgetAll();
    };
    for (int tries = 0; tries < kMostTries; ++tries) {
        static std::atomic<std::thread::id> smHostId;
        static std::atomic<pid_t> smHostThread {0};
        smHostThread.store(0, std::memory_order_relaxed);
        std::thread([] {
            {
                const std::lock_guard lock(smHostsAndCleanUp);
                ThreadText::OfCallingThread() = "the text of a host thread that has ended";
            }
            smHostId.store(std::this_thread::get_id(), std::memory_order_relaxed);
            smHostThread.store(gettid(), std::memory_order_relaxed);
        }).detach();
        while (smHostThread.load(std::memory_order_relaxed) == 0)
            std::this_thread::yield();
        ASSERT_TRUE(HasEnded(smHostThread.load(std::memory_order_relaxed)));
        bool sameId = false;
        std::string seen = "not read";
        std::thread([&] {
            sameId = std::this_thread::get_id() == smHostId.load(std::memory_order_relaxed);
            if (!sameId)
                return;
            const LibraryThread::Mark mark;
            seen = ThreadText::OfCallingThread();
            ThreadText::OfCallingThread() = "library thread";
        }).join();
        if (!sameId)
            continue;
        EXPECT_EQ(seen, "");
        forgetAll();
        return;
    }
    forgetAll();
    GTEST_SKIP() << "no new thread got the id of an ended one";
}

TEST(Sleep, PausesForAtLeastTheGivenTime)
{
    Sleep(0);
    const auto afterZero = std::chrono::steady_clock::now();
    Sleep(500);
    const auto afterHalfSecond = std::chrono::steady_clock::now();
    EXPECT_GE(afterHalfSecond - afterZero, std::chrono::milliseconds(500));
}

} // namespace
} // namespace Ostrel::Utilities::Tools
