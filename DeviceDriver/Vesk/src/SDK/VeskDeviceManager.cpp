#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"

#include <dlfcn.h>

#include <optional>
#include <utility>

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "DeviceDriver/Vesk/src/SDK/CallGate.h"
#include "DeviceDriver/Vesk/src/SDK/DeviceError.h"
#include "DeviceDriver/Vesk/src/SDK/GlobalOptions.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/KeptUntilUnload.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/LoadingProcess.h"
#include "Utilities/Tools/ThreadKeeper.h"
#include "Utilities/Tools/ThreadText.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

using Utilities::Configuration::Properties;
using ReadLock = ::Ostrel::Utilities::Tools::ReadLock;
using WriteLock = ::Ostrel::Utilities::Tools::WriteLock;
using Thread = ::Ostrel::Utilities::Tools::Thread;

constexpr uint32_t kMessageQueueCapacity = 50;
constexpr uint16_t kFirstDevice = 0;

// Event codes of the instrument's event thread and of the attach notifier.
constexpr uint32_t kButtonReleasedEvent = 0;
constexpr uint32_t kButtonPressedEvent = 1;
constexpr uint32_t kSensorRotatedEvent = 256;
constexpr uint32_t kEndOfEventsEvent = 0xFFFFFFFF;
constexpr uint32_t kAttachedEvent = LowLevel::USBNotification::kDeviceAttached;

// The item that ends the message thread. Its code is no device message, so an instrument whose
// serial number reads like its text cannot stop the thread.
constexpr int32_t kStopCode = -1;
constexpr const char* kStopText = "LastVeskEver";

constexpr const char* kManagerCategory = "Vesk.SDK.VeskDeviceManager";
constexpr const char* kManagerSetName = "VeskDeviceManager";
constexpr const char* kResetKey = "Reset";
constexpr const char* kResetDeviceValue = "Zenta";

constexpr const char* kVersionKey = "SDKVersion";

struct GlobalDefaultType {
    const char* key;
    const char* value;
    bool readOnly;
};
// In the order in which they are written.
constexpr GlobalDefaultType kGlobalDefaults[] = {
    {kVersionKey, "1.0.1  Build 14943  ", true},
    {"SDKVersionMajor", "1", true},
    {"SDKVersionMinor", "0", true},
    {"SDKVersionRevision", "1", true},
    {"SDKVersionBuild", "14943", true},
    {"SDKVersionSuffix", "", true},
    {"Colorimetric.Illumination", "D50", false},
    {"Colorimetric.Observer", "TwoDegree", false},
    {"Colorimetric.WhiteBase", "Absolute", false},
    {"Colorimetric.DensityStandard", "DIN", false},
    {"Colorimetric.DensityFilterMode", "Auto", false},
    {"ColorSpaceDescription.Type", "CIELab", false},
    {"UseAdvancedButtonPressMode", "no", false},
    {"IndicatorLEDOpen", "50;7500;3;-1", false},
    {"IndicatorLEDCalibrated", "50;7500;3;-1", false},
    {"IndicatorLEDClose", "0;0;0;0", false},
};

// The process-wide manager, in a holder that is never destroyed: a call or a library thread may still
// reach it while the process ends. The end of the process and the unload end the manager itself.
// Set by the unload: from then on no manager is made.
bool smHolderGone = false;

struct InstanceHolderType {
    std::shared_ptr<VeskDeviceManager> manager;
};

InstanceHolderType* smHolder = nullptr;

// Set when the process destroys the library's objects built at load time. The end of the process does
// so before it runs the unload hook when the library was loaded as a plug-in, the unload after it; so
// the hook tells the two apart. A library that the host links is ended with the process's other
// libraries, after the hook like an unload: there what the first call made, gone by then, tells it
// (CallGate::HasTheProcessEndedTheCalls).
bool smStaticsGoing = false;

struct StaticsWatchType {
    StaticsWatchType() = default;
    ~StaticsWatchType() { smStaticsGoing = true; }
    StaticsWatchType(const StaticsWatchType&) = delete;
    StaticsWatchType& operator=(const StaticsWatchType&) = delete;
};

[[maybe_unused]] const StaticsWatchType smStaticsWatch;

/// Marks the library never to be unmapped, so that a later dlclose only drops a reference: for the end
/// of the process when it leaves a thread running the library's code (a thread let go, the call
/// inside, the ending thread itself), and a host's exit handler unloads the library after it. It works
/// where the end runs, among the static objects that go during exit; from the unload hook it would
/// come too late, as the unmapping goes on. The reference is kept on purpose.
void KeepMapped() noexcept
{
    Dl_info info {};
    if (dladdr(static_cast<const void*>(&smHolder), &info) != 0 && info.dli_fname != nullptr)
        (void)dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

/// The end of the process, once: no call is inside while the manager goes, and none comes after. From
/// its start no call gets in but one that the thread inside makes. On a host thread it waits for the
/// call inside, then does what "Reset" = "All" does; on a library thread (a handler that ends the
/// process) it tries once, and when a host's call is inside it leaves that call everything it uses.
/// Either way every later call, on any thread, returns at once. Nothing else is destroyed: threads
/// that still run may still reach it. In a forked child it ends nothing: the manager, its threads and
/// the instrument are the parent's. xFromTheHook: run by the unload hook, too late to keep the library
/// mapped.
void EndOfProcess(bool xFromTheHook) noexcept
{
    if (::Ostrel::Utilities::Tools::LoadingProcess::IsOther()) {
        CallGate::Close();
        return;
    }
    try {
        CallGate::Shut();
        const CallGate gate(CallGate::EntrantType::End);
        if (gate.IsClosed())
            return;
        if (gate.IsHeld() && smHolder != nullptr) {
            std::shared_ptr<VeskDeviceManager> last = std::move(smHolder->manager);
            last.reset();
            // Let-go threads that have ended are joined, without waiting; one that still runs is not
            // waited for, the process ends it.
            ::Ostrel::Utilities::Tools::ThreadKeeper::Reap();
        }
        if (!xFromTheHook
            && (!gate.IsHeld() || ::Ostrel::Utilities::Tools::ThreadKeeper::Count() != 0
                || ::Ostrel::Utilities::Tools::LibraryThread::IsCurrent()))
            KeepMapped();
        CallGate::Close();
    } catch (...) {
        // Nothing may leave an exit handler.
        CallGate::Close();
    }
}

// Made with the holder, so that the process runs it after the exit handlers and static objects that
// came later (a host's global object that stops a thread which calls the library finds it whole) and
// before those that came earlier, which then get a code at once.
struct EndOfProcessType {
    EndOfProcessType() = default;
    ~EndOfProcessType() { EndOfProcess(false); }
    EndOfProcessType(const EndOfProcessType&) = delete;
    EndOfProcessType& operator=(const EndOfProcessType&) = delete;
};

InstanceHolderType& Holder()
{
    static ::Ostrel::Utilities::Tools::Immortal<InstanceHolderType> holder;
    smHolder = &holder.Get();
    [[maybe_unused]] static const EndOfProcessType end;
    return holder.Get();
}

} // namespace

std::shared_ptr<VeskDeviceManager> VeskDeviceManager::Instance()
{
    // A call that comes after the unload, on a thread that was let go, finds no manager to make.
    if (smHolderGone)
        throw VeskException(DeviceError::NoDeviceConnected, "No device connected", Here());
    InstanceHolderType& holder = Holder();
    if (!holder.manager) {
        holder.manager = std::make_shared<VeskDeviceManager>();
        InitGlobalProperties();
    }
    return holder.manager;
}

int32_t VeskDeviceManager::Destroy()
{
    if (smHolderGone)
        return 0;
    // Moved out first, so that whatever the destruction calls finds no half-destroyed manager.
    std::shared_ptr<VeskDeviceManager> last = std::move(Holder().manager);
    last.reset();
    // Threads let go by this or an earlier reset that have ended by now are joined.
    ::Ostrel::Utilities::Tools::ThreadKeeper::Reap();
    return 0;
}

void VeskDeviceManager::InitGlobalProperties()
{
    Properties& global = GlobalOptions();
    for (const GlobalDefaultType& entry : kGlobalDefaults)
        global.AddProperty<std::string>(entry.key, entry.value, entry.readOnly);
    global.AddDynamicProperty<std::string>(
        "UsbConnections", &VeskDeviceManager::GetUsbConnections, {}, false);
    global.AddDynamicProperty<std::string>("PropertiesDump", &VeskDevice::GetPropertiesDump, {}, false);
    Utilities::InterfaceLogger(kManagerCategory)
        .Log(std::string(kVersionKey) + ": " + global.GetValue<std::string>(kVersionKey));
}

VeskDeviceManager::VeskDeviceManager()
    : mNotifier(LowLevel::USBNotification::Create())
{
    mAttachSink->manager = this;
}

VeskDeviceManager::~VeskDeviceManager()
{
    // Threads stop before the members they use go: the message thread, then the notifier's, then
    // (with the device's low-level interface) the instrument's event thread. A handler that destroys
    // the manager runs on one of them; that one cannot be joined from itself, so it goes to the keeper, and
    // what it touches after the handler returns is its own.
    {
        std::lock_guard lock(mEventMutex);
        if (mRun)
            mRun->stopping = true;
    }
    try {
        ChangeAddedHandlers([](AddedHandlers& xHandlers) { xHandlers.clear(); });
        StopMessageThread();
    } catch (...) {
        // A destructor raises nothing; what could not be stopped goes with the members.
    }
    // A host thread joins the notifier's thread, which meanwhile may still deliver an arrival as before.
    // A library thread lets it go, so it loses its way to the manager first.
    const bool joinsTheNotifier = !::Ostrel::Utilities::Tools::LibraryThread::IsCurrent();
    if (!joinsTheNotifier)
        LeaveAttachSink();
    mNotifier.reset();
    LeaveAttachSink();
    std::weak_ptr<VeskDevice> device;
    std::shared_ptr<ConnectionType> connection;
    {
        std::lock_guard lock(mEventMutex);
        device = mActiveDevice;
        connection = mConnection;
    }
    ReleaseDevice();
    // A device that a caller still holds keeps its event thread, which then reports nothing more; a
    // delivery it began earlier ends first. The exported calls, one at a time, never leave a device
    // held here: only the tests that hold a device themselves come here with one.
    if (!device.expired() && connection && connection->eventThread.load() != std::this_thread::get_id())
        const std::lock_guard delivered(connection->deliveryMutex);
}

ZENTA_ResultType VeskDeviceManager::Connect(bool xPassFailuresOn)
{
    if (mActiveDevice && !mDisconnected)
        return ZENTA_NO_ERROR;
    try {
        ReleaseDevice();
        // The set of the instrument that is gone goes too; the Reset setter never reaches this.
        mProperties.reset();
        auto lowLevel = std::make_shared<LowLevel::LowLevelInterface>(kFirstDevice);
        auto device = std::make_shared<VeskDevice>(lowLevel);
        auto connection = std::make_shared<ConnectionType>();
        {
            std::lock_guard lock(mEventMutex);
            mActiveDevice = device;
            mConnection = connection;
        }
        mDisconnected = false;
        mProperties = std::make_shared<Properties>(&lowLevel->GetProperties(), kManagerSetName);
        mProperties->AddDynamicProperty<std::string>(
            kResetKey, {}, [this](const std::string& xValue) { Reset(xValue); }, true);
        lowLevel->StartEventThread(EventReceiver(connection));
        return ZENTA_NO_ERROR;
    } catch (const VeskException&) {
        ReleaseDevice();
        if (xPassFailuresOn)
            throw;
        return ZENTA_NOT_CONNECTED;
    }
}

std::shared_ptr<VeskDevice> VeskDeviceManager::ActiveDevice()
{
    if (Connect(false) != ZENTA_NO_ERROR)
        throw VeskException(DeviceError::NoDeviceConnected, "No device connected", Here());
    return mActiveDevice;
}

void VeskDeviceManager::Reset(const std::string& xValue)
{
    if (xValue != kResetDeviceValue)
        throw VeskException(DeviceError::UnsupportedReset, "Unsupported type for option ZENTA_RESET", Here());
    ReleaseDevice();
}

void VeskDeviceManager::ReleaseDevice() noexcept
{
    std::shared_ptr<VeskDevice> released;
    std::shared_ptr<ConnectionType> connection;
    std::shared_ptr<MessageRunType> run;
    {
        std::lock_guard lock(mEventMutex);
        released = std::move(mActiveDevice);
        connection = std::move(mConnection);
        run = mRun;
    }
    // An event of this device that waits for room behind a slow handler gives up: otherwise the event
    // thread could not be joined, and the device, left to that thread, would stay open.
    if (connection) {
        connection->released = true;
        if (run)
            run->queue.WakeProducers();
    }
    // Destroyed here, outside the lock: its low-level interface joins the event thread, which may be
    // waiting for the lock meanwhile.
    released.reset();
}

ZENTA_DeviceMessageHandler VeskDeviceManager::RegisterDeviceMessageHandler(
    ZENTA_DeviceMessageHandler xCallback)
{
    const ZENTA_DeviceMessageHandler previous = mRegisteredHandler.Get();
    mRegisteredHandler.Set(xCallback);
    mNotifier->SetCallback(
        xCallback != nullptr ? EventReceiver() : LowLevel::USBNotification::CallbackType());
    return previous;
}

ZENTA_ResultType VeskDeviceManager::AddDeviceMessageHandler(
    ZENTA_DeviceMessageHandlerEx xCallback, void* xUserData)
{
    if (xCallback == nullptr)
        return ZENTA_INVALID_ARGUMENT;
    ChangeAddedHandlers([&](AddedHandlers& xHandlers) { xHandlers[xCallback] = xUserData; });
    StartMessageThread();
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDeviceManager::RemoveDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback)
{
    ChangeAddedHandlers([&](AddedHandlers& xHandlers) {
        if (xCallback == nullptr)
            xHandlers.clear();
        else
            xHandlers.erase(xCallback);
    });
    StopMessageThread(true);
    return ZENTA_NO_ERROR;
}

template <typename Change> void VeskDeviceManager::ChangeAddedHandlers(Change&& xChange)
{
    HandlersType& handlers = *mHandlers;
    std::optional<WriteLock> exclusive;
    if (!handlers.delivering.HasCallingThread())
        exclusive.emplace(handlers.lock);
    const std::lock_guard data(handlers.dataMutex);
    xChange(handlers.handlers);
}

bool VeskDeviceManager::HasAddedHandlers()
{
    // Every change holds the data mutex, so that alone gives a true answer, also inside a delivery pass.
    const std::lock_guard data(mHandlers->dataMutex);
    return !mHandlers->handlers.empty();
}

void VeskDeviceManager::LeaveAttachSink() noexcept
{
    try {
        const std::lock_guard sink(mAttachSink->mutex);
        mAttachSink->manager = nullptr;
    } catch (...) {
        // Only a broken system fails to lock; the manager is then left as it is.
    }
}

void VeskDeviceManager::DeliverAttach(AttachSinkType& xSink, const std::string& xText)
{
    try {
        std::shared_ptr<MessageRunType> run;
        {
            const std::lock_guard sink(xSink.mutex);
            if (xSink.manager == nullptr)
                return;
            const std::lock_guard lock(xSink.manager->mEventMutex);
            // A copy: the queue outlives the stop of the message thread for as long as this push.
            if (xSink.manager->mRun && !xSink.manager->mRun->stopping)
                run = xSink.manager->mRun;
        }
        // Waits for room while 50 messages wait; a stop of the message thread closes the queue and so
        // ends the wait.
        if (run)
            run->queue.PushBack(
                {static_cast<int32_t>(ZENTA_MSG_DEVICE_ATTACHED), xText}, [] { return false; });
        ZENTA_DeviceMessageHandler handler = nullptr;
        {
            const std::lock_guard sink(xSink.mutex);
            if (xSink.manager != nullptr)
                handler = xSink.manager->mRegisteredHandler.Get();
        }
        if (handler) {
            try {
                handler(ZENTA_MSG_DEVICE_ATTACHED, xText.c_str());
            } catch (...) {
                // The host's failure is its own.
            }
        }
    } catch (...) {
        // Nothing goes back into the notifier's thread.
    }
}

void VeskDeviceManager::DeliverEvent(const std::string& xText, uint32_t xCode, ConnectionType& xConnection)
{
    try {
        const std::lock_guard delivery(xConnection.deliveryMutex);
        xConnection.eventThread = std::this_thread::get_id();
        // The device was dropped; the manager may be gone.
        if (xConnection.released)
            return;
        ZENTA_DeviceMessage message = ZENTA_MSG_BUTTON_PRESSED;
        std::shared_ptr<MessageRunType> run;
        {
            std::lock_guard lock(mEventMutex);
            if (!mActiveDevice)
                return;
            switch (xCode) {
            case kButtonPressedEvent:
                message = ZENTA_MSG_BUTTON_PRESSED;
                mActiveDevice->SetButtonPressed();
                break;
            case kButtonReleasedEvent:
                message = ZENTA_MSG_BUTTON_RELEASED;
                break;
            case kSensorRotatedEvent:
                message = ZENTA_MSG_SENSOR_ROTATED;
                mActiveDevice->SetSensorRotated();
                break;
            case kEndOfEventsEvent:
                message = ZENTA_MSG_DEVICE_DISCONNECTED;
                mDisconnected = true;
                break;
            default:
                return;
            }
            // A copy: the queue outlives the stop of the message thread for as long as this push.
            if (mRun && !mRun->stopping)
                run = mRun;
        }
        // Waits for room while 50 messages wait; a stop of the message thread closes the queue and so
        // ends the wait, and so does dropping the device whose event this is.
        if (run)
            run->queue.PushBack({static_cast<int32_t>(message), xText},
                [&xConnection] { return xConnection.released.load(); });
        if (const ZENTA_DeviceMessageHandler handler = mRegisteredHandler.Get()) {
            try {
                handler(message, xText.c_str());
            } catch (...) {
                // The host's failure is its own.
            }
        }
    } catch (...) {
        // Nothing goes back into the thread that delivered the event.
    }
}

std::string VeskDeviceManager::GetUsbConnections()
{
    return std::to_string(static_cast<uint16_t>(LowLevel::VeskProtocol::GetNumberOfDevices()));
}

void VeskDeviceManager::StartMessageThread()
{
    std::lock_guard threadLock(mThreadMutex);
    if (!mMessageThread.Joinable()) {
        auto run = std::make_shared<MessageRunType>(kMessageQueueCapacity);
        {
            std::lock_guard lock(mEventMutex);
            mRun = run;
        }
        mMessageThread = Thread("zenta-message", &VeskDeviceManager::MessageThread, mHandlers, run);
        mNotifier->SetCallback(EventReceiver());
    }
}

void VeskDeviceManager::StopMessageThread(bool xOnlyWithoutHandlers)
{
    // Joined once the thread lock is free: a handler of the thread that stops may itself start or stop
    // the message thread before it returns.
    Thread ended;
    {
        // The test and the stop are made under the thread lock, so that no start comes between them.
        std::lock_guard threadLock(mThreadMutex);
        if (!xOnlyWithoutHandlers || !HasAddedHandlers())
            ended = EndMessageRunLocked();
    }
    if (!ended.Joinable())
        return;
    std::this_thread::yield();
    ended.JoinOrKeep();
}

Thread VeskDeviceManager::EndMessageRunLocked()
{
    if (!mMessageThread.Joinable())
        return {};
    std::shared_ptr<MessageRunType> run;
    {
        std::lock_guard lock(mEventMutex);
        run = std::move(mRun);
    }
    if (run) {
        run->stopping = true;
        // A push that waits for room gives up before the notifier is stopped, which joins its thread:
        // the notifier may be the one waiting, and the message thread, stopping, frees no room. Nothing
        // pushed from here on would be delivered anyway. The last one to let the queue go destroys it.
        run->queue.Close();
    }
    mNotifier->SetCallback({});
    // Messages still waiting are dropped, never delivered.
    if (run)
        run->queue.ClearAndPush({kStopCode, kStopText});
    Thread thread = std::move(mMessageThread);
    if (thread.IsCallingThread()) {
        // Stopped from inside one of its own handlers: it ends once that handler has returned, and the
        // keeper joins it then.
        ::Ostrel::Utilities::Tools::ThreadKeeper::Keep(std::move(thread));
        return {};
    }
    return thread;
}

class VeskDeviceManager::DeliveryScope {
public:
    explicit DeliveryScope(HandlersType& xHandlers)
        : mLock(xHandlers.lock)
        , mPass(xHandlers.delivering)
    {
    }

private:
    const ReadLock mLock;
    const ::Ostrel::Utilities::Tools::ThreadRoster::Scope mPass;
};

void VeskDeviceManager::MessageThread(
    const std::shared_ptr<HandlersType>& xHandlers, const std::shared_ptr<MessageRunType>& xRun) noexcept
{
    // The added handlers run here: their calls into the library never wait.
    const ::Ostrel::Utilities::Tools::LibraryThread::Mark mark;
    try {
        MessageLoop(*xHandlers, *xRun);
    } catch (...) {
        // The thread ends quietly.
    }
}

bool VeskDeviceManager::NextAddedHandler(
    HandlersType& xHandlers, bool xFirst, ZENTA_DeviceMessageHandlerEx xAfter, AddedHandlerType& xNext)
{
    const std::lock_guard data(xHandlers.dataMutex);
    const auto next = xFirst ? xHandlers.handlers.begin() : xHandlers.handlers.upper_bound(xAfter);
    if (next == xHandlers.handlers.end())
        return false;
    xNext = *next;
    return true;
}

void VeskDeviceManager::MessageLoop(HandlersType& xHandlers, MessageRunType& xRun)
{
    // Touches only what the thread holds: a handler may destroy the manager.
    while (!xRun.stopping) {
        const MessageType message = xRun.queue.PopFront();
        if ((message.code == kStopCode && message.text == kStopText) || xRun.stopping)
            return;
        const DeliveryScope pass(xHandlers);
        // The next handler is looked up afresh after each call: one that a handler removed is not called
        // any more, one it added is called in this pass when its address comes later, and none twice.
        AddedHandlerType handler {nullptr, nullptr};
        for (bool first = true; NextAddedHandler(xHandlers, first, handler.first, handler); first = false) {
            if (xRun.stopping)
                return;
            try {
                handler.first(
                    static_cast<ZENTA_DeviceMessage>(message.code), message.text.c_str(), handler.second);
            } catch (...) {
                // The host's failure is its own.
            }
        }
    }
}

LowLevel::USBNotification::CallbackType VeskDeviceManager::EventReceiver(
    std::shared_ptr<ConnectionType> xConnection)
{
    if (!xConnection)
        return [sink = mAttachSink](const std::string& xText, uint32_t /*xValue*/, uint32_t xCode) {
            if (xCode == kAttachedEvent)
                DeliverAttach(*sink, xText);
        };
    return [this, connection = std::move(xConnection)](const std::string& xText, uint32_t /*xValue*/,
               uint32_t xCode) { DeliverEvent(xText, xCode, *connection); };
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK

namespace {

// Unloading the library (its last dlclose) ends the manager before the library's statics go: the LED
// goes off and the threads are joined while everything they use still exists. Then it frees what the
// objects kept for the end of the process hold. The end of the process runs this too: for a plug-in
// after the library's static objects, for a library that the host links before them but after the
// objects made at the first call (EndOfProcessType goes with them, when a manager was made); there it
// is the end, or finishes it, and frees nothing.
__attribute__((destructor)) void OnLibraryUnload()
{
    using Ostrel::DeviceDriver::Vesk::SDK::VeskDeviceManager;
    // In a forked child an unload is as the end there: it does nothing, where it would wait for threads
    // that the child does not have.
    if (Ostrel::Utilities::Tools::LoadingProcess::IsOther()) {
        Ostrel::DeviceDriver::Vesk::SDK::EndOfProcess(true);
        return;
    }
    if (Ostrel::DeviceDriver::Vesk::SDK::smStaticsGoing
        || Ostrel::DeviceDriver::Vesk::SDK::CallGate::HasTheProcessEndedTheCalls()) {
        // The end of the process, not an unload: nothing is freed. Without a manager ever made, the end
        // comes only now. The threads that the end left running and that have ended since (an exit
        // handler may have waited for them) are joined, without waiting.
        Ostrel::DeviceDriver::Vesk::SDK::EndOfProcess(true);
        Ostrel::Utilities::Tools::ThreadKeeper::Reap();
        return;
    }
    try {
        // As at the end of the process: a call meanwhile returns at once rather than building a new
        // manager, and the unload waits for the call inside only.
        using Ostrel::DeviceDriver::Vesk::SDK::CallGate;
        CallGate::Shut();
        const CallGate gate(CallGate::EntrantType::End);
        // A gate that did not get in touches nothing of the manager: the end of the process has already
        // closed it (a library that the host links comes here at that end before its statics go), and
        // what it left to a call inside belongs to that call; no later call gets that far.
        if (gate.IsHeld()) {
            // Only a manager that was ever made needs it; Destroy does nothing once the holder is gone.
            if (Ostrel::DeviceDriver::Vesk::SDK::smHolder != nullptr)
                VeskDeviceManager::Destroy();
            // From here on a call, of a thread that was let go, finds no manager to make.
            Ostrel::DeviceDriver::Vesk::SDK::smHolderGone = true;
        }
        // No thread may still run the library's code once it is unmapped: the unload waits for every
        // thread let go.
        Ostrel::Utilities::Tools::ThreadKeeper::AtUnload();
        // Every later call returns at once.
        CallGate::Close();
        // The texts that ZENTA_GetOption handed out, and what the objects kept for the end of the process
        // hold, live on the heap; no call can be using them now.
        if (gate.IsHeld()) {
            Ostrel::Utilities::Tools::ThreadText::ForgetAll();
            Ostrel::Utilities::Tools::KeptObjects::DestroyAll();
        }
    } catch (...) {
        // Unloading goes on whatever happens.
    }
}

} // namespace
