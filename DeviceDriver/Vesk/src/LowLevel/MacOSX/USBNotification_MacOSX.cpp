#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBNotification_MacOSX.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Platform/Usb/Host.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/ThreadKeeper.h"

#include <exception>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

namespace {

constexpr int32_t kNotifierLevel = 0;

// The notifier thread's own logger: the thread may outlive the notifier.
class ThreadLogger : public ::Ostrel::Utilities::Logging::Loggable {
public:
    ThreadLogger()
        : Loggable(USBNotification::kLogCategory)
    {
    }
};

using ::Ostrel::Utilities::Tools::Thread;
using ::Ostrel::Utilities::Tools::ThreadKeeper;

// A library thread never waits for the notifier's thread: that thread may be waiting, inside its
// callback, for room in a queue that only the library thread empties.
bool MayWaitForTheNotifierThread()
{
    return !::Ostrel::Utilities::Tools::LibraryThread::IsCurrent();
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
    // Destroyed from inside the callback, the notifier's own thread comes back only to the shared state,
    // which it holds. On a library thread, which must not wait for it, the thread goes to the keeper.
    try {
        Stop();
    } catch (...) {
    }
}

void USBNotification_MacOSX::SetCallback(const CallbackType& xCallback)
{
    if (!xCallback) {
        Stop();
        return;
    }
    SharedType& shared = *mShared;
    // Inside the callback this thread holds the read lock, and waiting for the write lock would never
    // end; a library thread takes it only if it is free. Otherwise the notifier's thread puts the
    // callback in place itself, before its next call of it.
    bool stored = false;
    if (!shared.delivering.HasCallingThread()) {
        if (MayWaitForTheNotifierThread()) {
            shared.callbackLock.Lock();
            stored = true;
        } else {
            stored = shared.callbackLock.TryLock();
        }
    }
    if (stored) {
        {
            const std::lock_guard lock(shared.pendingMutex);
            shared.pendingCallback.reset();
        }
        try {
            shared.callback = xCallback;
        } catch (...) {
            shared.callbackLock.Unlock();
            throw;
        }
        shared.callbackLock.Unlock();
    } else {
        const std::lock_guard lock(shared.pendingMutex);
        shared.pendingCallback = xCallback;
    }
    const std::lock_guard lock(shared.threadMutex);
    if (mThread.Joinable())
        return;
    auto run = std::make_shared<RunType>();
    mRun = run;
    mThread
        = Thread("zenta-attach", [vendorId = mVendorId, productId = mProductId, sharedState = mShared, run] {
              RunNotificatorThread(vendorId, productId, sharedState, run);
          });
}

void USBNotification_MacOSX::RunNotificatorThread(int32_t xVendorId, int32_t xProductId,
    const std::shared_ptr<SharedType>& xShared, const std::shared_ptr<RunType>& xRun)
{
    // The host's registered handler runs here: its calls into the library never wait.
    const ::Ostrel::Utilities::Tools::LibraryThread::Mark mark;
    const ThreadLogger logger;
    SharedType& shared = *xShared;
    logger.Log(kNotifierLevel, "USBNotification_MacOSX::RunNotificatorThread - setup");
    // Outside the try, so that it is unpublished below before it goes, whatever ends the thread.
    std::unique_ptr<Platform::Usb::ArrivalWatch> watch;
    try {
        {
            // Armed under the lock that Stop takes: a Stop that comes before this point ends the
            // thread here, one that comes after finds the watch and cancels it.
            const std::lock_guard lock(shared.threadMutex);
            if (!xRun->stop) {
                const Platform::Usb::ResultType result = Platform::Usb::GetHost()->WatchArrivals(
                    static_cast<uint16_t>(xVendorId), static_cast<uint16_t>(xProductId), watch);
                if (result != Platform::Usb::ResultType::Success)
                    throw VeskException(LowLevelError::NoDevice,
                        "Can't watch for arriving USB devices ("
                            + USBDevice_MacOSX::GetUsbErrorText(static_cast<uint32_t>(result)) + ")",
                        Here());
                xRun->watch = watch.get();
            }
        }
        // From the first callback on, the object may be gone: only the shared state is used.
        if (watch) {
            while (watch->WaitForArrival())
                DeviceAttached(shared, logger);
            ForgetWatch(shared, *xRun);
        }
        logger.Log(kNotifierLevel, "USBNotification_MacOSX::RunNotificatorThread - exit");
    } catch (const std::exception& exception) {
        ForgetWatch(shared, *xRun);
        try {
            logger.Log(kNotifierLevel, std::string("Exception in RunNotificatorThread: ") + exception.what());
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

void USBNotification_MacOSX::DeviceAttached(
    SharedType& xShared, const ::Ostrel::Utilities::Logging::Loggable& xLogger)
{
    xLogger.Log(kNotifierLevel, "USBNotification_MacOSX::Device attached");
    // A callback stored while the lock was taken is put in place first.
    ApplyPendingCallback(xShared);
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
    Thread thread;
    {
        const std::lock_guard lock(mShared->threadMutex);
        if (mRun) {
            mRun->stop = true;
            if (mRun->watch != nullptr)
                mRun->watch->Cancel();
            mRun.reset();
        }
        thread = std::move(mThread);
    }
    if (!MayWaitForTheNotifierThread() || thread.IsCallingThread()) {
        // Stopped from inside its own callback, or from another library thread: the thread ends once a
        // callback that runs has returned, and the keeper joins it then.
        ThreadKeeper::Keep(std::move(thread));
        return;
    }
    thread.JoinOrKeep();
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
