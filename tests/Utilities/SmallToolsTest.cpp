#include "Utilities/Tools/ByteOrder.h"
#include "Utilities/Tools/GuardedValue.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/Sleep.h"
#include "Utilities/Tools/ThreadRoster.h"
#include "Utilities/Tools/ThreadText.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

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

TEST(ThreadText, ALibraryThreadWithTheIdOfAnEndedHostThreadStartsWithATextOfItsOwn)
{
    // The system usually gives the next thread the id of the one just joined.
    constexpr int kMostTries = 200;
    for (int tries = 0; tries < kMostTries; ++tries) {
        std::thread::id hostId;
        std::thread([&hostId] {
            hostId = std::this_thread::get_id();
            ThreadText::OfCallingThread() = "ended host thread";
        }).join();
        bool sameId = false;
        std::string seen = "not read";
        std::thread([&] {
            sameId = std::this_thread::get_id() == hostId;
            if (!sameId)
                return;
            const LibraryThread::Mark mark;
            seen = ThreadText::OfCallingThread();
            ThreadText::OfCallingThread() = "library thread";
        }).join();
        if (!sameId)
            continue;
        EXPECT_EQ(seen, "");
        ThreadText::ForgetAll();
        return;
    }
    ThreadText::ForgetAll();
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
