// The attach notifier on the arrival events of the system's USB services (Platform/Usb). Its
// thread arms an arrival watch, which leaves out the devices already attached, and reports each
// arrival from its own thread; nothing is reported from inside the USB stack.
// Threads: as USBNotification.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"
#include "Platform/Usb/ArrivalWatch.h"
#include "Utilities/Tools/ReadWriteMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

class USBNotification_MacOSX : public USBNotification {
public:
    USBNotification_MacOSX(int32_t xVendorId, int32_t xProductId);
    /// Stops and waits for the notifier's thread.
    ~USBNotification_MacOSX() override;

    void SetCallback(const CallbackType& xCallback) override;

private:
    friend class USBNotificationProbe; // lets tests see when the watch is armed

    /// What one run of the thread shares with Stop, guarded by mThreadMutex.
    struct RunType {
        bool stop = false;
        Platform::Usb::ArrivalWatch* watch = nullptr;
    };

    void RunNotificatorThread(const std::shared_ptr<RunType>& xRun);
    void DeviceAttached();
    void Stop();
    void ApplyPendingCallback();
    /// Unpublishes the watch of a run that ends, before the watch goes away.
    void ForgetWatch(RunType& xRun);
    /// Whether the calling thread is running the callback.
    bool IsDelivering();
    class DeliveringScope;

    const int32_t mVendorId;
    const int32_t mProductId;
    std::atomic<bool> mAlive {true};
    CallbackType mCallback;
    ::Ostrel::Utilities::Tools::ReadWriteMutex mMutex;

    // A callback stored from inside the callback waits here until the callback has returned and
    // the read lock is free again.
    std::mutex mPendingMutex;
    std::optional<CallbackType> mPendingCallback;

    // The threads running the callback now, under mDeliveringMutex. Kept here rather than in
    // thread-local storage, which a library that hosts load and unload as a plug-in would leave
    // behind in their threads.
    std::mutex mDeliveringMutex;
    std::vector<std::thread::id> mDelivering;

    std::mutex mThreadMutex;
    std::shared_ptr<std::thread> mThread;
    std::shared_ptr<RunType> mRun;
    /// Threads stopped from inside their own callback, joined later.
    std::vector<std::shared_ptr<std::thread>> mFinished;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
