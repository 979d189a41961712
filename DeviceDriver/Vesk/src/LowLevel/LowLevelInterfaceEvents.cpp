#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/ReadWriteMutex.h"
#include "Utilities/Tools/ThreadKeeper.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

using Ostrel::Utilities::Tools::ReadLock;
using Ostrel::Utilities::Tools::ReadWriteMutex;
using Ostrel::Utilities::Tools::Thread;
using Ostrel::Utilities::Tools::ThreadKeeper;
using Ostrel::Utilities::Tools::WriteLock;
using Utilities::InterfaceLogger;

namespace {
// The simulated event that releases the event thread; the value marks it as ours.
constexpr uint32_t kStopEventValue = 1;

// How long the stop waits for the instrument to echo its event before it aborts the event pipe itself,
// how often it aborts again (an abort can fall between two reads of the thread), and when it gives up.
constexpr auto kEchoWait = std::chrono::milliseconds(250);
constexpr auto kAbortInterval = std::chrono::milliseconds(50);
constexpr auto kGiveUpAfter = std::chrono::seconds(5);
} // namespace

struct LowLevelInterface::EventThreadState {
    std::shared_ptr<VeskProtocol> protocol;
    std::atomic<bool> stop {false};
    ReadWriteMutex callbackLock;
    DeviceEventCallback callback;
    std::string serialNumber;
    /// Set before the thread starts: the stream ended before its first wait.
    bool endedBeforeStart = false;

    std::mutex endMutex;
    std::condition_variable endCondition;
    bool ended = false;
};

std::shared_ptr<LowLevelInterface::EventThreadState> LowLevelInterface::MakeEventThreadState(
    const std::shared_ptr<VeskProtocol>& xProtocol)
{
    auto state = std::make_shared<EventThreadState>();
    state->protocol = xProtocol;
    return state;
}

void LowLevelInterface::StartEventThread(const DeviceEventCallback& xCallback)
{
    WriteLock lock(mEventState->callbackLock);
    mEventState->callback = xCallback;
    if (mEventThread.Joinable())
        return;
    if (!HasProperty("SerialNumber"))
        PrepareForMeasurement(ByteVector());
    mEventState->serialNumber = GetValue<std::string>("SerialNumber");
    // Whatever transfer an earlier user left pending on the event pipe is dropped here, before the thread
    // exists: done by the thread's first wait, the abort could fall after the connection is reported and
    // swallow a button press that the host is already waiting for. A failed abort ends the event stream
    // (the instrument went since it was opened), and the thread reports that end as it reports the loss
    // of the instrument: unheard, the end would leave a device that counts as connected for good.
    try {
        mEventState->protocol->AbortDeviceEventWait();
    } catch (...) {
        mEventState->endedBeforeStart = true;
    }
    mEventThread = Thread("zenta-device", &LowLevelInterface::RunEventThread, mEventState);
}

void LowLevelInterface::RunEventThread(const std::shared_ptr<EventThreadState>& xState)
{
    {
        // The host's registered handler runs here: its calls into the library never wait.
        const ::Ostrel::Utilities::Tools::LibraryThread::Mark mark;
        try {
            EventLoop(*xState);
        } catch (...) {
            // The thread ends; there is nobody to report to.
        }
    }
    {
        std::lock_guard lock(xState->endMutex);
        xState->ended = true;
    }
    xState->endCondition.notify_all();
}

void LowLevelInterface::EventLoop(EventThreadState& xState)
{
    // The pipe was aborted before the thread started; later waits never abort.
    constexpr bool abortFirst = false;
    while (!xState.stop) {
        DeviceEventType event {DeviceEventMessageType::NoEvent, 0};
        try {
            if (!xState.endedBeforeStart)
                event = xState.protocol->WaitForDeviceEvent(abortFirst);
        } catch (const VeskException& exception) {
            // An event we do not know must not deafen us to the button, the sensor head and the loss of
            // the instrument: it is logged and the wait goes on. The abort, if any, has been done.
            if (exception.GetErrorNumber() != LowLevelError::UnknownValue)
                throw;
            InterfaceLogger logger(kLogCategory);
            logger.Log(std::string("Device event ignored: ") + exception.what());
            continue;
        }
        if (xState.stop)
            return;
        // Only a stop sends this event. When this thread's own stop has not been asked for, it is the
        // echo of an earlier object's stop that overtook that object's thread and stayed on the pipe;
        // taking it for the end of the stream would report a present instrument as lost.
        if (event.Type == DeviceEventMessageType::NoEvent && event.Value == kStopEventValue)
            continue;
        {
            ReadLock lock(xState.callbackLock);
            if (xState.stop)
                return;
            if (xState.callback)
                xState.callback(xState.serialNumber, event.Value, static_cast<uint32_t>(event.Type));
        }
        if (event.Type == DeviceEventMessageType::NoEvent)
            return;
    }
}

void LowLevelInterface::StopEventThread() noexcept
{
    if (!mEventThread.Joinable())
        return;
    if (mEventThread.IsCallingThread()) {
        // Destroyed from inside the callback (a handler that drops the device): this thread is awake
        // and sees the stop once the callback returns, so there is nothing to wake and nobody to wait
        // for; the keeper joins it once it has ended. It holds its own state and no longer needs the
        // protocol, which lets the instrument go now.
        mEventState->stop = true;
        mEventState->protocol.reset();
        ThreadKeeper::Keep(std::move(mEventThread));
        return;
    }
    try {
        mEventState->stop = true;
        try {
            mProtocol->SimulateEvent({DeviceEventMessageType::NoEvent, kStopEventValue});
        } catch (...) {
            // An instrument that is gone cannot echo; its event read fails by itself.
        }
        std::this_thread::yield();

        // The echo may never come (an instrument that is gone or does not echo): then the pipe is aborted
        // until the thread notices.
        bool ended = false;
        {
            std::unique_lock lock(mEventState->endMutex);
            ended = mEventState->endCondition.wait_for(lock, kEchoWait, [&] { return mEventState->ended; });
            const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
            while (!ended && std::chrono::steady_clock::now() < giveUp) {
                lock.unlock();
                try {
                    mProtocol->AbortDeviceEventWait();
                } catch (...) {
                    // Tried again after the interval.
                }
                lock.lock();
                ended = mEventState->endCondition.wait_for(
                    lock, kAbortInterval, [&] { return mEventState->ended; });
            }
        }
        if (ended) {
            mEventThread.JoinOrKeep();
        } else {
            // A transport that can end no read, or a handler that does not return: rather than hang, let
            // the thread go to the keeper, with what its state keeps alive (the protocol, and with it the
            // USB device and perhaps the USB context and its thread). It calls nobody, since the stop is
            // set, and the unload waits for it.
            ThreadKeeper::Keep(std::move(mEventThread));
            InterfaceLogger logger(kLogCategory);
            logger.Log("Device event thread did not stop; left to end by itself");
        }
    } catch (...) {
        // A destructor never throws; the keeper takes a thread that could not be joined.
        ThreadKeeper::Keep(std::move(mEventThread));
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
