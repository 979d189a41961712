// The attach notifier on the arrival events of the system's USB services (Platform/Usb). Its
// thread arms an arrival watch, which leaves out the devices already attached, and reports each
// arrival from its own thread; nothing is reported from inside the USB stack.
// Threads: as USBNotification.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"
#include "Platform/Usb/ArrivalWatch.h"
#include "Utilities/Tools/ReadWriteMutex.h"
#include "Utilities/Tools/Thread.h"
#include "Utilities/Tools/ThreadRoster.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

class USBNotification_MacOSX : public USBNotification {
public:
    USBNotification_MacOSX(int32_t xVendorId, int32_t xProductId);
    /// Stops and waits for the notifier's thread; on a library thread the keeper takes it instead.
    ~USBNotification_MacOSX() override;

    void SetCallback(const CallbackType& xCallback) override;

private:
    friend class USBNotificationProbe; // lets tests see when the watch is armed

    /// What one run of the thread shares with Stop, guarded by the shared state's threadMutex.
    struct RunType {
        bool stop = false;
        Platform::Usb::ArrivalWatch* watch = nullptr;
    };
    /// Everything the thread touches once it has started. The thread holds it too, so that a
    /// callback that destroys the notifier leaves its thread nothing freed to come back to.
    struct SharedType {
        CallbackType callback;
        ::Ostrel::Utilities::Tools::ReadWriteMutex callbackLock;

        // A callback stored from inside the callback waits here until the callback has returned
        // and the read lock is free again.
        std::mutex pendingMutex;
        std::optional<CallbackType> pendingCallback;

        // The threads running the callback now.
        ::Ostrel::Utilities::Tools::ThreadRoster delivering;

        // Guards the runs and the notifier's thread handles.
        std::mutex threadMutex;
    };

    /// The thread body. It touches only what it is given and a logger of its own, never the object,
    /// which may go at any time: from inside the callback, or from another library thread, which lets
    /// the thread go instead of waiting for it.
    static void RunNotificatorThread(int32_t xVendorId, int32_t xProductId,
        const std::shared_ptr<SharedType>& xShared, const std::shared_ptr<RunType>& xRun);
    static void DeviceAttached(SharedType& xShared, const ::Ostrel::Utilities::Logging::Loggable& xLogger);
    void Stop();
    static void ApplyPendingCallback(SharedType& xShared);
    /// Unpublishes the watch of a run that ends, before the watch goes away.
    static void ForgetWatch(SharedType& xShared, RunType& xRun);

    const int32_t mVendorId;
    const int32_t mProductId;
    const std::shared_ptr<SharedType> mShared;

    // Under mShared->threadMutex.
    ::Ostrel::Utilities::Tools::Thread mThread;
    std::shared_ptr<RunType> mRun;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
