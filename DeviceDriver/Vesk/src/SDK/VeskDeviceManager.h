// The process-wide owner of the connected instrument and of everything that reaches the host from it
// unasked. It writes the global default options each time it is created, connects the instrument
// when a call needs it, drops it on "Reset" = "Zenta" or after the instrument was lost, and turns
// the instrument's events and the attach notifications into device messages: the registered handler
// hears them at once on the thread that noticed the event, the added handlers through a queue of 50
// messages and a message thread of the manager's own.
//
// Threads: every public call comes from inside an exported function, one at a time (the call gate), on
// a host thread or, for a handler's call that got in, on one of the library's threads; or from the
// unload and the end of the process, which enter the gate too. Instance takes no lock of its own. The
// receivers that the notifier and the event threads call run on those threads: DeliverEvent on the
// instrument's event thread, DeliverAttach on the attach notifier's. The destructor stops every thread
// that calls back and leaves none of them a way back into the manager's memory: it joins them, but the
// one it runs on, and on a library thread the attach notifier's, which then reaches only a sink that no
// longer names the manager (the keeper joins it once it has ended); the event thread of a device that
// a caller still holds goes on and reports nothing more. The device and the queue that an event uses
// stay alive until it is done with them.
// The host's handlers may call back in from those threads, handler changes and resets included: a
// change from inside a delivery pass (which holds the handler lock shared) takes only the handlers'
// data mutex, and a stop or a destruction from a handler hands the handler's own thread to the keeper
// (ThreadKeeper) instead of joining it. Such a thread touches afterwards only what it holds itself: the
// message thread its run and the handlers, the event and notifier threads their own state.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "Utilities/BoostHelpers/BoundedBuffer.h"
#include "Utilities/Tools/GuardedValue.h"
#include "Utilities/Tools/ReadWriteMutex.h"
#include "Utilities/Tools/Thread.h"
#include "Utilities/Tools/ThreadRoster.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

class VeskDeviceManager {
public:
    /// The manager, created on first use, which writes the global defaults. A copy keeps it alive
    /// after Destroy.
    static std::shared_ptr<VeskDeviceManager> Instance();
    /// Lets the process-wide manager go: its threads stop and the device is released (LED off) as
    /// soon as no caller holds a copy. Returns 0.
    static int32_t Destroy();
    /// Writes the global default options, replacing values the host set.
    static void InitGlobalProperties();

    /// Makes the attach notifier; touches no instrument.
    VeskDeviceManager();
    ~VeskDeviceManager();
    VeskDeviceManager(const VeskDeviceManager&) = delete;
    VeskDeviceManager& operator=(const VeskDeviceManager&) = delete;

    /// 0 when a device is connected, connecting the first attached instrument when there is none or
    /// it was lost. A connection that fails with a VeskException leaves no device and throws it on
    /// when xPassFailuresOn, else returns ZENTA_NOT_CONNECTED.
    ZENTA_ResultType Connect(bool xPassFailuresOn);
    /// The connected device, connecting when needed; 0x3081 "No device connected" otherwise.
    std::shared_ptr<VeskDevice> ActiveDevice();
    /// The setter of "Reset": "Zenta" drops the device, which is connected anew at the next call
    /// that needs it; anything else fails with 0x3082.
    void Reset(const std::string& xValue);

    /// Puts xCallback in place of the registered handler and returns the one before. A handler
    /// starts the attach messages, NULL ends them (for the added handlers too).
    ZENTA_DeviceMessageHandler RegisterDeviceMessageHandler(ZENTA_DeviceMessageHandler xCallback);
    /// Adds xCallback with xUserData, or gives it the new user data, and starts the message thread.
    /// ZENTA_INVALID_ARGUMENT for NULL, recording nothing.
    ZENTA_ResultType AddDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback, void* xUserData);
    /// Removes xCallback, or every added handler for NULL; when none is left the message thread
    /// stops and messages still queued are dropped. Returns 0.
    ZENTA_ResultType RemoveDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback);

    /// The getter of "UsbConnections": the number of attached instruments, counted now, in decimal.
    static std::string GetUsbConnections();

private:
    struct MessageType {
        int32_t code;
        std::string text;
    };
    using MessageQueue = ::Ostrel::Utilities::BoostHelpers::BoundedBuffer<MessageType>;
    // Ordered by the callback's address, which decides the order of calling.
    struct ByAddress {
        bool operator()(ZENTA_DeviceMessageHandlerEx xLeft, ZENTA_DeviceMessageHandlerEx xRight) const
        {
            return reinterpret_cast<uintptr_t>(xLeft) < reinterpret_cast<uintptr_t>(xRight);
        }
    };
    using AddedHandlers = std::map<ZENTA_DeviceMessageHandlerEx, void*, ByAddress>;
    using AddedHandlerType = std::pair<ZENTA_DeviceMessageHandlerEx, void*>;
    // The added handlers and their locks. The message thread holds them too, so that a handler that
    // destroys the manager leaves the thread what it needs to end its delivery pass.
    struct HandlersType {
        AddedHandlers handlers;
        // Exclusive for a change from outside a delivery pass; shared for each pass.
        ::Ostrel::Utilities::Tools::ReadWriteMutex lock;
        // Between single reads and changes of the map, never held around a call into the host.
        std::mutex dataMutex;
        // The message threads inside a delivery pass. Inside one, a thread holds the lock shared, so it
        // must neither ask for it again nor wait for it exclusively.
        ::Ostrel::Utilities::Tools::ThreadRoster delivering;
    };
    class DeliveryScope;
    // One run of the message thread: its queue of 50 and its stop. Shared with the thread, which may
    // outlive the manager when one of its handlers destroys it.
    struct MessageRunType {
        explicit MessageRunType(uint32_t xCapacity)
            : queue(xCapacity)
        {
        }
        MessageQueue queue;
        std::atomic<bool> stopping {false};
    };
    // The event path of one connection. Marked released when its device is dropped, so that an event of
    // its thread that waits for room in the queue gives up and the thread can be joined, and so that a
    // thread whose device a caller still holds reports nothing more to this manager.
    struct ConnectionType {
        std::atomic<bool> released {false};
        // Held by the event thread for each delivery, the released test included: a manager that goes
        // while a caller still holds the device waits here once, so that no delivery is still inside it.
        std::mutex deliveryMutex;
        // The thread of the deliveries, which must not wait for its own.
        std::atomic<std::thread::id> eventThread;
    };
    void StartMessageThread();
    /// Stops the message thread, when xOnlyWithoutHandlers only if no added handler is left, and joins
    /// it unless it is the calling thread.
    void StopMessageThread(bool xOnlyWithoutHandlers = false);
    /// Ends the message thread's run, for a caller that holds the thread lock, and gives back the thread
    /// to join once the lock is free. A thread that stops itself (from one of its handlers) is not given
    /// back: it ends after its pass, and the keeper joins it.
    ::Ostrel::Utilities::Tools::Thread EndMessageRunLocked();
    static void MessageThread(
        const std::shared_ptr<HandlersType>& xHandlers, const std::shared_ptr<MessageRunType>& xRun) noexcept;
    static void MessageLoop(HandlersType& xHandlers, MessageRunType& xRun);
    /// The first added handler above xAfter (or the first at all), read under the data mutex.
    static bool NextAddedHandler(
        HandlersType& xHandlers, bool xFirst, ZENTA_DeviceMessageHandlerEx xAfter, AddedHandlerType& xNext);
    /// Runs xChange on the added handlers: exclusively, or, from inside a delivery pass of this thread,
    /// under the data mutex alone.
    template <typename Change> void ChangeAddedHandlers(Change&& xChange);
    bool HasAddedHandlers();
    /// Takes the device away from the event path, releases a push of its event thread that waits for
    /// room, then destroys the device here (unless a caller holds it).
    void ReleaseDevice() noexcept;
    // What the attach notifier's callback reaches the manager through. The manager leaves it first when
    // it goes: a library thread may destroy the manager without waiting for the notifier's thread, which
    // then finds no manager here.
    struct AttachSinkType {
        // Held only to look at the manager and copy from it, never around a push or a call of the host.
        std::mutex mutex;
        VeskDeviceManager* manager = nullptr;
    };
    /// Takes the manager out of the attach sink: the notifier's thread reaches it no more.
    void LeaveAttachSink() noexcept;
    /// An instrument event (codes 1, 0, 256, 0xFFFFFFFF) of xConnection's event thread: sets the device's
    /// flags, queues the message for the added handlers (waiting for room while 50 wait, unless the
    /// message thread stops or the device is dropped meanwhile) and calls the registered handler.
    /// Raises nothing.
    void DeliverEvent(const std::string& xText, uint32_t xCode, ConnectionType& xConnection);
    /// An attach notification, through xSink: queued for the added handlers, then the registered handler
    /// is called, each while the manager is there.
    static void DeliverAttach(AttachSinkType& xSink, const std::string& xText);
    /// The event thread's receiver for xConnection, or the attach notifier's without one.
    LowLevel::USBNotification::CallbackType EventReceiver(std::shared_ptr<ConnectionType> xConnection = {});

    const std::shared_ptr<AttachSinkType> mAttachSink = std::make_shared<AttachSinkType>();
    LowLevel::USBNotification_ptr mNotifier;
    const std::shared_ptr<HandlersType> mHandlers = std::make_shared<HandlersType>();
    ::Ostrel::Utilities::Tools::Thread mMessageThread;
    std::mutex mThreadMutex;
    // The running message thread's run, under the thread lock and the event lock.
    std::shared_ptr<MessageRunType> mRun;
    ::Ostrel::Utilities::Tools::GuardedValue<ZENTA_DeviceMessageHandler> mRegisteredHandler {nullptr};
    std::shared_ptr<Utilities::Configuration::Properties> mProperties;
    std::shared_ptr<VeskDevice> mActiveDevice;
    std::shared_ptr<ConnectionType> mConnection;
    std::atomic<bool> mDisconnected {false};
    // Between the event path's use of the active device and of the run and their release; held only
    // for a pointer's copy or a flag, never around a call into other code.
    mutable std::mutex mEventMutex;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
