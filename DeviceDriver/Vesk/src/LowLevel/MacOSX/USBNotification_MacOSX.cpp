#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBNotification_MacOSX.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Platform/Usb/Host.h"
#include "Utilities/Exceptions/Location.h"

#include <algorithm>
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

class USBNotification_MacOSX::DeliveringScope {
public:
    explicit DeliveringScope(USBNotification_MacOSX& xNotifier)
        : mNotifier(xNotifier)
    {
        const std::lock_guard lock(mNotifier.mDeliveringMutex);
        mNotifier.mDelivering.push_back(std::this_thread::get_id());
    }
    ~DeliveringScope()
    {
        const std::lock_guard lock(mNotifier.mDeliveringMutex);
        auto& delivering = mNotifier.mDelivering;
        const auto found = std::find(delivering.begin(), delivering.end(), std::this_thread::get_id());
        if (found != delivering.end())
            delivering.erase(found);
    }
    DeliveringScope(const DeliveringScope&) = delete;
    DeliveringScope& operator=(const DeliveringScope&) = delete;

private:
    USBNotification_MacOSX& mNotifier;
};

bool USBNotification_MacOSX::IsDelivering()
{
    const std::lock_guard lock(mDeliveringMutex);
    return std::find(mDelivering.begin(), mDelivering.end(), std::this_thread::get_id()) != mDelivering.end();
}

USBNotification_MacOSX::USBNotification_MacOSX(int32_t xVendorId, int32_t xProductId)
    : mVendorId(xVendorId)
    , mProductId(xProductId)
{
}

USBNotification_MacOSX::~USBNotification_MacOSX()
{
    mAlive = false;
    try {
        Stop();
    } catch (...) {
    }
    std::vector<std::shared_ptr<std::thread>> finished;
    {
        const std::lock_guard lock(mThreadMutex);
        finished.swap(mFinished);
    }
    for (const auto& thread : finished)
        Join(thread);
}

void USBNotification_MacOSX::SetCallback(const CallbackType& xCallback)
{
    if (!xCallback) {
        Stop();
        return;
    }
    if (IsDelivering()) {
        // This thread holds the read lock while the callback runs; waiting for the write lock here
        // would never end.
        const std::lock_guard lock(mPendingMutex);
        mPendingCallback = xCallback;
    } else {
        ::Ostrel::Utilities::Tools::WriteLock write(mMutex);
        {
            const std::lock_guard lock(mPendingMutex);
            mPendingCallback.reset();
        }
        mCallback = xCallback;
    }
    const std::lock_guard lock(mThreadMutex);
    if (mThread)
        return;
    auto run = std::make_shared<RunType>();
    mRun = run;
    mThread = std::make_shared<std::thread>([this, run] { RunNotificatorThread(run); });
}

void USBNotification_MacOSX::RunNotificatorThread(const std::shared_ptr<RunType>& xRun)
{
    Log(kNotifierLevel, "USBNotification_MacOSX::RunNotificatorThread - setup");
    try {
        std::unique_ptr<Platform::Usb::ArrivalWatch> watch;
        {
            // Armed under the lock that Stop takes: a Stop that comes before this point ends the
            // thread here, one that comes after finds the watch and cancels it.
            const std::lock_guard lock(mThreadMutex);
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
        if (watch) {
            while (watch->WaitForArrival())
                DeviceAttached();
            ForgetWatch(*xRun);
        }
        if (mAlive)
            Log(kNotifierLevel, "USBNotification_MacOSX::RunNotificatorThread - exit");
    } catch (const std::exception& exception) {
        ForgetWatch(*xRun);
        try {
            if (mAlive)
                Log(kNotifierLevel, std::string("Exception in RunNotificatorThread: ") + exception.what());
        } catch (...) {
        }
    } catch (...) {
        // Nothing may leave the thread; a callback may throw anything.
        ForgetWatch(*xRun);
    }
}

void USBNotification_MacOSX::ForgetWatch(RunType& xRun)
{
    const std::lock_guard lock(mThreadMutex);
    xRun.watch = nullptr;
}

void USBNotification_MacOSX::DeviceAttached()
{
    if (mAlive)
        Log(kNotifierLevel, "USBNotification_MacOSX::Device attached");
    {
        ::Ostrel::Utilities::Tools::ReadLock read(mMutex);
        if (mCallback) {
            const DeliveringScope delivering(*this);
            mCallback("", 0, kDeviceAttached);
        }
    }
    ApplyPendingCallback();
}

void USBNotification_MacOSX::ApplyPendingCallback()
{
    ::Ostrel::Utilities::Tools::WriteLock write(mMutex);
    const std::lock_guard lock(mPendingMutex);
    if (mPendingCallback) {
        mCallback = std::move(*mPendingCallback);
        mPendingCallback.reset();
    }
}

void USBNotification_MacOSX::Stop()
{
    std::shared_ptr<std::thread> thread;
    std::vector<std::shared_ptr<std::thread>> finished;
    {
        const std::lock_guard lock(mThreadMutex);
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
