#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBNotification_MacOSX.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Platform/Usb/Host.h"
#include "Utilities/Exceptions/Location.h"

#include <exception>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

namespace {

constexpr int32_t kNotifierLevel = 0;

void Join(const std::shared_ptr<std::thread>& xThread)
{
    if (!xThread || !xThread->joinable())
        return;
    if (xThread->get_id() == std::this_thread::get_id())
        xThread->detach();
    else
        xThread->join();
}

} // namespace

USBNotification_MacOSX::USBNotification_MacOSX(int32_t xVendorId, int32_t xProductId)
    : mVendorId(xVendorId)
    , mProductId(xProductId)
    , mShared(std::make_shared<SharedType>())
{
}

USBNotification_MacOSX::~USBNotification_MacOSX()
{
    mShared->alive = false;
    try {
        Stop();
    } catch (...) {
    }
    std::vector<std::shared_ptr<std::thread>> finished;
    {
        const std::lock_guard lock(mShared->threadMutex);
        finished.swap(mFinished);
    }
    // Destroyed from inside the callback, the notifier's own thread is let go here: it comes back only
    // to the shared state, which it holds.
    for (const auto& thread : finished)
        Join(thread);
}

void USBNotification_MacOSX::SetCallback(const CallbackType& xCallback)
{
    if (!xCallback) {
        Stop();
        return;
    }
    SharedType& shared = *mShared;
    if (shared.delivering.HasCallingThread()) {
        // This thread holds the read lock while the callback runs; waiting for the write lock here
        // would never end.
        const std::lock_guard lock(shared.pendingMutex);
        shared.pendingCallback = xCallback;
    } else {
        ::Ostrel::Utilities::Tools::WriteLock write(shared.callbackLock);
        {
            const std::lock_guard lock(shared.pendingMutex);
            shared.pendingCallback.reset();
        }
        shared.callback = xCallback;
    }
    const std::lock_guard lock(shared.threadMutex);
    if (mThread)
        return;
    auto run = std::make_shared<RunType>();
    mRun = run;
    mThread = std::make_shared<std::thread>(
        [this, sharedState = mShared, run] { RunNotificatorThread(sharedState, run); });
}

void USBNotification_MacOSX::RunNotificatorThread(
    const std::shared_ptr<SharedType>& xShared, const std::shared_ptr<RunType>& xRun)
{
    SharedType& shared = *xShared;
    Log(kNotifierLevel, "USBNotification_MacOSX::RunNotificatorThread - setup");
    // Outside the try, so that it is unpublished below before it goes, whatever ends the thread.
    std::unique_ptr<Platform::Usb::ArrivalWatch> watch;
    try {
        {
            // Armed under the lock that Stop takes: a Stop that comes before this point ends the
            // thread here, one that comes after finds the watch and cancels it.
            const std::lock_guard lock(shared.threadMutex);
            if (!xRun->stop) {
                const Platform::Usb::ResultType result = Platform::Usb::GetHost()->WatchArrivals(
                    static_cast<uint16_t>(mVendorId), static_cast<uint16_t>(mProductId), watch);
                if (result != Platform::Usb::ResultType::Success)
                    throw VeskException(LowLevelError::NoDevice,
                        "Can't watch for arriving USB devices ("
                            + USBDevice_MacOSX::GetUsbErrorText(static_cast<uint32_t>(result)) + ")",
                        Here());
                xRun->watch = watch.get();
            }
        }
        // From the first callback on, the object may be gone: only the shared state is used, and the
        // object only to log while it is alive.
        if (watch) {
            while (watch->WaitForArrival())
                DeviceAttached(shared);
            ForgetWatch(shared, *xRun);
        }
        if (shared.alive)
            Log(kNotifierLevel, "USBNotification_MacOSX::RunNotificatorThread - exit");
    } catch (const std::exception& exception) {
        ForgetWatch(shared, *xRun);
        try {
            if (shared.alive)
                Log(kNotifierLevel, std::string("Exception in RunNotificatorThread: ") + exception.what());
        } catch (...) {
        }
    } catch (...) {
        // Nothing may leave the thread; a callback may throw anything.
        ForgetWatch(shared, *xRun);
    }
}

void USBNotification_MacOSX::ForgetWatch(SharedType& xShared, RunType& xRun)
{
    const std::lock_guard lock(xShared.threadMutex);
    xRun.watch = nullptr;
}

void USBNotification_MacOSX::DeviceAttached(SharedType& xShared)
{
    if (xShared.alive)
        Log(kNotifierLevel, "USBNotification_MacOSX::Device attached");
    {
        ::Ostrel::Utilities::Tools::ReadLock read(xShared.callbackLock);
        if (xShared.callback) {
            const ::Ostrel::Utilities::Tools::ThreadRoster::Scope delivering(xShared.delivering);
            xShared.callback("", 0, kDeviceAttached);
        }
    }
    ApplyPendingCallback(xShared);
}

void USBNotification_MacOSX::ApplyPendingCallback(SharedType& xShared)
{
    ::Ostrel::Utilities::Tools::WriteLock write(xShared.callbackLock);
    const std::lock_guard lock(xShared.pendingMutex);
    if (xShared.pendingCallback) {
        xShared.callback = std::move(*xShared.pendingCallback);
        xShared.pendingCallback.reset();
    }
}

void USBNotification_MacOSX::Stop()
{
    std::shared_ptr<std::thread> thread;
    std::vector<std::shared_ptr<std::thread>> finished;
    {
        const std::lock_guard lock(mShared->threadMutex);
        if (mRun) {
            mRun->stop = true;
            if (mRun->watch != nullptr)
                mRun->watch->Cancel();
            mRun.reset();
        }
        thread = std::move(mThread);
        mThread.reset();
        if (thread && thread->get_id() == std::this_thread::get_id()) {
            // Stopped from inside its own callback: the thread ends once the callback returns.
            mFinished.push_back(std::move(thread));
            return;
        }
        finished.swap(mFinished);
    }
    Join(thread);
    for (const auto& done : finished)
        Join(done);
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
