// The attach notifier against the simulated bus, through the connector this program is linked
// with.
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBNotification_MacOSX.h"
#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"
#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

// Lets the tests wait until the thread has armed its watch instead of guessing from how soon a probe
// is reported.
class USBNotificationProbe {
public:
    static bool IsArmed(USBNotification& xNotifier)
    {
        auto& notifier = dynamic_cast<USBNotification_MacOSX&>(xNotifier);
        const std::lock_guard lock(notifier.mShared->threadMutex);
        return notifier.mRun && notifier.mRun->watch != nullptr;
    }
};

namespace {

using Simulator::Bus;
using CallType = std::tuple<std::string, uint32_t, uint32_t>;

/// Records the calls of one callback and the thread they came on.
class Recorder {
public:
    USBNotification::CallbackType Callback()
    {
        return [this](const std::string& xText, uint32_t xValue, uint32_t xCode) {
            const std::lock_guard lock(mMutex);
            mCalls.emplace_back(xText, xValue, xCode);
            mThreads.push_back(std::this_thread::get_id());
        };
    }
    std::size_t Count() const
    {
        const std::lock_guard lock(mMutex);
        return mCalls.size();
    }
    std::vector<CallType> Calls() const
    {
        const std::lock_guard lock(mMutex);
        return mCalls;
    }
    std::vector<std::thread::id> Threads() const
    {
        const std::lock_guard lock(mMutex);
        return mThreads;
    }

private:
    mutable std::mutex mMutex;
    std::vector<CallType> mCalls;
    std::vector<std::thread::id> mThreads;
};

const CallType kAttached {"", 0, USBNotification::kDeviceAttached};

class USBNotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        mNotifier = USBNotification::Create();
    }

    void TearDown() override
    {
        mNotifier.reset();
        Bus::Instance().UnplugAll();
    }

    /// The thread arms its watch some time after SetCallback returns. Waits until it has, then plugs
    /// a probe in and waits for its report, so that what follows is heard; returns the number of
    /// calls by then. A probe plugged in before the watch was armed would not be reported, and one
    /// given up on too early would be reported after this returns.
    std::size_t WaitUntilArmed(const Recorder& xRecorder)
    {
        EXPECT_TRUE(Tests::WaitUntil([&] { return USBNotificationProbe::IsArmed(*mNotifier); }));
        const std::size_t before = xRecorder.Count();
        const auto probe = Bus::Instance().Plug();
        EXPECT_TRUE(Tests::WaitUntil([&] { return xRecorder.Count() > before; }));
        Bus::Instance().Unplug(probe);
        return xRecorder.Count();
    }

    USBNotification_ptr mNotifier;
};

TEST_F(USBNotificationTest, ReportsEachArrivalOnceOnItsOwnThreadButNotInstrumentsAlreadyThere)
{
    Bus::Instance().Plug();
    Bus::Instance().Plug();
    Recorder recorder;
    mNotifier->SetCallback(recorder.Callback());
    const std::size_t armed = WaitUntilArmed(recorder);
    EXPECT_EQ(armed, 1u) << "the instruments already attached must not be reported";

    Bus::Instance().Plug();
    ASSERT_TRUE(Tests::WaitUntil([&] { return recorder.Count() == armed + 1; }));
    Bus::Instance().Plug();
    ASSERT_TRUE(Tests::WaitUntil([&] { return recorder.Count() == armed + 2; }));
    mNotifier->SetCallback({});
    EXPECT_EQ(recorder.Calls(), std::vector<CallType>(armed + 2, kAttached));
    for (const std::thread::id& thread : recorder.Threads())
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(USBNotificationTest, ASecondCallbackReplacesTheFirstOnTheSameThread)
{
    Recorder first;
    Recorder second;
    mNotifier->SetCallback(first.Callback());
    WaitUntilArmed(first);
    const std::size_t before = first.Count();
    mNotifier->SetCallback(second.Callback());
    Bus::Instance().Plug();
    ASSERT_TRUE(Tests::WaitUntil([&] { return second.Count() == 1; }));
    EXPECT_EQ(first.Count(), before);
    EXPECT_EQ(second.Threads().front(), first.Threads().front()) << "no second thread";
}

TEST_F(USBNotificationTest, StoppingEndsTheReportsAndARestartIgnoresWhatIsAttached)
{
    Recorder recorder;
    mNotifier->SetCallback({}); // stopping a notifier that never ran does nothing
    mNotifier->SetCallback(recorder.Callback());
    WaitUntilArmed(recorder);
    mNotifier->SetCallback({});
    const std::size_t stopped = recorder.Count();

    const auto present = Bus::Instance().Plug();
    mNotifier->SetCallback(recorder.Callback());
    const std::size_t armed = WaitUntilArmed(recorder);
    EXPECT_EQ(armed, stopped + 1)
        << "neither the instrument plugged while stopped nor one present at the restart";
}

TEST_F(USBNotificationTest, AStopRightAfterTheStartEndsTheThreadWhateverItWasDoing)
{
    Recorder recorder;
    for (int round = 0; round < 20; ++round) {
        mNotifier->SetCallback(recorder.Callback());
        mNotifier->SetCallback({});
    }
    mNotifier->SetCallback(recorder.Callback());
    mNotifier.reset(); // must not hang, whether or not the thread got to arm its watch
    Bus::Instance().Plug();
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(USBNotificationTest, ACallbackMayReplaceOrClearTheCallbackFromInside)
{
    Recorder replacement;
    std::atomic<int> nested {0};
    USBNotification* notifier = mNotifier.get();
    Recorder probe;
    auto probeCallback = probe.Callback();
    mNotifier->SetCallback([&, probeCallback](const std::string& xText, uint32_t xValue, uint32_t xCode) {
        probeCallback(xText, xValue, xCode);
        ++nested;
        notifier->SetCallback(replacement.Callback());
    });
    WaitUntilArmed(probe);
    EXPECT_EQ(nested, 1);

    Bus::Instance().Plug();
    ASSERT_TRUE(Tests::WaitUntil([&] { return replacement.Count() == 1; }));
    EXPECT_EQ(nested, 1);

    // Now a callback that stops the notifier from inside.
    Recorder stopper;
    auto stopperCallback = stopper.Callback();
    mNotifier->SetCallback([&, stopperCallback](const std::string& xText, uint32_t xValue, uint32_t xCode) {
        stopperCallback(xText, xValue, xCode);
        notifier->SetCallback({});
    });
    Bus::Instance().Plug();
    ASSERT_TRUE(Tests::WaitUntil([&] { return stopper.Count() == 1; }));
    mNotifier.reset(); // joins the thread that stopped itself
    EXPECT_EQ(stopper.Count(), 1u);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
