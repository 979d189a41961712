// The library's thread handle and the keeper of the threads it lets go: a kept thread is joined once it
// has really ended, never waited for by a reap, never joined twice, and the keeper stays right while
// several threads keep and reap at once.
#include "Utilities/Tools/ThreadKeeper.h"
#include "Utilities/Tools/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::Utilities::Tools {
namespace {

/// Checks xCondition until it holds, for at most 10 s. True when it held.
bool Eventually(const std::function<bool()>& xCondition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!xCondition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/// Reaps until nothing is kept.
bool EverythingReaped()
{
    return Eventually([] {
        ThreadKeeper::Reap();
        return ThreadKeeper::Count() == 0;
    });
}

/// A gate that threads wait at until it opens.
class Latch {
public:
    void Open()
    {
        {
            const std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mCondition.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mMutex);
        mCondition.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mOpen = false;
};

/// The name the system shows for the calling thread.
std::string NameOfCallingThread()
{
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(Thread, BearsItsNameOnceItHasStartedAndLeavesTheStartersAlone)
{
    const std::string starter = NameOfCallingThread();
    // The body looks only once the thread has started, so that a name the thread would give itself
    // later is not what it sees.
    Latch started;
    std::string named;
    Thread thread("zenta-test", [&] {
        started.Wait();
        named = NameOfCallingThread();
    });
    started.Open();
    thread.JoinOrKeep();
    EXPECT_EQ(named, "zenta-test");
    EXPECT_EQ(NameOfCallingThread(), starter);
}

class ThreadKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EverythingReaped()); }
};

TEST_F(ThreadKeeperTest, AReapNeverWaitsForAThreadThatHasNotEnded)
{
    Latch latch;
    ThreadKeeper::Keep(Thread("zenta-test", [&] { latch.Wait(); }));
    ASSERT_EQ(ThreadKeeper::Count(), 1U);
    // The reap runs beside: a reap that waited would not return before the latch opens.
    std::atomic<bool> reaped {false};
    std::thread reaper([&] {
        ThreadKeeper::Reap();
        reaped = true;
    });
    const bool returned = Eventually([&] { return reaped.load(); });
    EXPECT_EQ(ThreadKeeper::Count(), 1U);
    latch.Open();
    reaper.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(EverythingReaped());
}

// What the body holds goes on its thread; only then has the thread ended. A flag that the body sets
// when it returns does not say so.
TEST_F(ThreadKeeperTest, AThreadEndsOnlyOnceWhatItsBodyHoldsHasGone)
{
    Latch latch;
    std::atomic<bool> bodyReturned {false};
    struct HoldsTheEnd {
        explicit HoldsTheEnd(Latch& xLatch)
            : latch(xLatch)
        {
        }
        HoldsTheEnd(const HoldsTheEnd&) = delete;
        HoldsTheEnd& operator=(const HoldsTheEnd&) = delete;
        ~HoldsTheEnd() { latch.Wait(); }
        Latch& latch;
    };
    auto held = std::make_shared<HoldsTheEnd>(latch);
    std::weak_ptr<HoldsTheEnd> watch = held;
    Thread thread("zenta-test", [held = std::move(held), &bodyReturned]() mutable {
        held.reset();
        bodyReturned = true;
    });
    // The body has not returned: the destructor of what it holds waits at the latch.
    EXPECT_FALSE(thread.TryJoin());
    EXPECT_TRUE(thread.Joinable());
    latch.Open();
    ASSERT_TRUE(Eventually([&] { return thread.TryJoin(); }));
    EXPECT_TRUE(bodyReturned);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(thread.Joinable());
    // Joined once: a later join or handover does nothing. The next thread most likely has the same
    // system handle; a second join would wait for it here, at a latch not yet open.
    Latch next;
    Thread other("zenta-test", [&] { next.Wait(); });
    thread.JoinOrKeep();
    ThreadKeeper::Keep(std::move(thread));
    EXPECT_EQ(ThreadKeeper::Count(), 0U);
    EXPECT_FALSE(other.TryJoin());
    next.Open();
    other.JoinOrKeep();
    EXPECT_FALSE(other.Joinable());
}

TEST_F(ThreadKeeperTest, AHandleThatGoesWhileItsThreadRunsIsKeptAndAThreadKeepsItself)
{
    Latch latch;
    {
        const Thread dropped("zenta-test", [&] { latch.Wait(); });
    }
    EXPECT_EQ(ThreadKeeper::Count(), 1U);
    // A thread that would join itself goes to the keeper instead.
    auto self = std::make_shared<Thread>();
    Latch started;
    *self = Thread("zenta-test", [&, self] {
        started.Wait();
        self->JoinOrKeep();
    });
    started.Open();
    EXPECT_TRUE(Eventually([] { return ThreadKeeper::Count() == 2; }));
    latch.Open();
    self.reset();
    EXPECT_TRUE(EverythingReaped());
}

TEST_F(ThreadKeeperTest, TwoThreadsKeepWhileAThirdReapsAndEveryThreadIsJoinedOnce)
{
    constexpr int kPerThread = 200;
    std::atomic<int> ran {0};
    std::atomic<bool> keeping {true};
    const auto keepMany = [&] {
        for (int index = 0; index < kPerThread; ++index)
            ThreadKeeper::Keep(Thread("zenta-test", [&] { ++ran; }));
    };
    std::thread reaper([&] {
        while (keeping)
            ThreadKeeper::Reap();
    });
    std::thread first(keepMany);
    std::thread second(keepMany);
    first.join();
    second.join();
    keeping = false;
    reaper.join();
    EXPECT_TRUE(EverythingReaped());
    EXPECT_EQ(ran, 2 * kPerThread);
}

TEST_F(ThreadKeeperTest, JoinAllWaitsForEveryKeptThreadAlsoOneKeptByAThreadThatEnds)
{
    Latch latch;
    std::atomic<bool> innerEnded {false};
    ThreadKeeper::Keep(Thread("zenta-test", [&] {
        latch.Wait();
        // Lets another thread go as it ends.
        ThreadKeeper::Keep(Thread("zenta-test", [&] {
            latch.Wait();
            innerEnded = true;
        }));
    }));
    std::thread opener([&] { latch.Open(); });
    ThreadKeeper::JoinAll();
    opener.join();
    EXPECT_TRUE(innerEnded);
    EXPECT_EQ(ThreadKeeper::Count(), 0U);
}

} // namespace
} // namespace Ostrel::Utilities::Tools
