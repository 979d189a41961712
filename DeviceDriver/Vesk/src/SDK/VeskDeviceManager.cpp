#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"

#include <utility>

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "DeviceDriver/Vesk/src/SDK/DeviceError.h"
#include "DeviceDriver/Vesk/src/SDK/GlobalOptions.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

using Utilities::Configuration::Properties;
using ReadLock = ::Ostrel::Utilities::Tools::ReadLock;
using WriteLock = ::Ostrel::Utilities::Tools::WriteLock;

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

// The process-wide manager. The holder goes with the library's statics and takes the manager with
// it, so that a process that exits with an instrument connected joins the threads first.
bool smHolderGone = false;

struct InstanceHolderType {
    std::shared_ptr<VeskDeviceManager> manager;
    ~InstanceHolderType()
    {
        try {
            std::shared_ptr<VeskDeviceManager> last = std::move(manager);
        } catch (...) {
            // Nothing may leave a static destructor.
        }
        smHolderGone = true;
    }
};

InstanceHolderType* smHolder = nullptr;

InstanceHolderType& Holder()
{
    static InstanceHolderType holder;
    smHolder = &holder;
    return holder;
}

} // namespace

std::shared_ptr<VeskDeviceManager> VeskDeviceManager::Instance()
{
    // A call that comes while the library's statics are being destroyed finds no manager to make.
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
}

VeskDeviceManager::~VeskDeviceManager()
{
    // Threads stop before the members they use go: the message thread, then the notifier's, then
    // (with the device's low-level interface) the instrument's event thread.
    mStopping = true;
    try {
        {
            WriteLock lock(mHandlerLock);
            mAddedHandlers.clear();
        }
        StopMessageThread();
    } catch (...) {
        // A destructor raises nothing; what could not be stopped goes with the members.
    }
    mNotifier.reset();
    ReleaseDevice();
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
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(mEventMutex);
        released = std::move(mActiveDevice);
        connection = std::move(mConnection);
        queue = mMessageQueue;
    }
    // An event of this device that waits for room behind a slow handler gives up: otherwise the event
    // thread could not be joined, and the device, left to that thread, would stay open.
    if (connection) {
        connection->released = true;
        if (queue)
            queue->WakeProducers();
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
    {
        WriteLock lock(mHandlerLock);
        mAddedHandlers[xCallback] = xUserData;
    }
    StartMessageThread();
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDeviceManager::RemoveDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback)
{
    {
        WriteLock lock(mHandlerLock);
        if (xCallback == nullptr)
            mAddedHandlers.clear();
        else
            mAddedHandlers.erase(xCallback);
    }
    // The test and the stop are made under the thread lock, not while holding the handler lock: a
    // registered handler that adds a handler on the event thread meanwhile would otherwise wait for
    // this thread, which waits for the message thread, which waits behind that writer.
    std::lock_guard threadLock(mThreadMutex);
    bool none = false;
    {
        ReadLock lock(mHandlerLock);
        none = mAddedHandlers.empty();
    }
    if (none)
        StopMessageThreadLocked();
    return ZENTA_NO_ERROR;
}

void VeskDeviceManager::OnDeviceEvent(const std::string& xText, uint32_t /*xValue*/, uint32_t xCode)
{
    DeliverEvent(xText, xCode, nullptr);
}

void VeskDeviceManager::DeliverEvent(
    const std::string& xText, uint32_t xCode, const ConnectionType* xConnection)
{
    try {
        ZENTA_DeviceMessage message = ZENTA_MSG_DEVICE_ATTACHED;
        std::shared_ptr<MessageQueue> queue;
        {
            std::lock_guard lock(mEventMutex);
            if (xCode != kAttachedEvent && !mActiveDevice)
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
            case kAttachedEvent:
                message = ZENTA_MSG_DEVICE_ATTACHED;
                break;
            default:
                return;
            }
            // A copy: the queue outlives the stop of the message thread for as long as this push.
            if (!mStopping)
                queue = mMessageQueue;
        }
        // Waits for room while 50 messages wait; a stop of the message thread closes the queue and so
        // ends the wait, and so does dropping the device whose event this is.
        if (queue)
            queue->PushBack({static_cast<int32_t>(message), xText},
                [xConnection] { return xConnection != nullptr && xConnection->released; });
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
    if (mMessageThread)
        return;
    mStopping = false;
    auto queue = std::make_shared<MessageQueue>(kMessageQueueCapacity);
    {
        std::lock_guard lock(mEventMutex);
        mMessageQueue = queue;
    }
    mMessageThread = std::make_shared<std::thread>([this, queue] { MessageThread(queue); });
    mNotifier->SetCallback(EventReceiver());
}

void VeskDeviceManager::StopMessageThread()
{
    std::lock_guard threadLock(mThreadMutex);
    StopMessageThreadLocked();
}

void VeskDeviceManager::StopMessageThreadLocked()
{
    if (!mMessageThread)
        return;
    mStopping = true;
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(mEventMutex);
        queue = std::move(mMessageQueue);
    }
    // A push that waits for room gives up before the notifier is stopped, which joins its thread: the
    // notifier may be the one waiting, and the message thread, stopping, frees no room. Nothing pushed
    // from here on would be delivered anyway. The last one to let the queue go destroys it.
    queue->Close();
    mNotifier->SetCallback({});
    // Messages still waiting are dropped, never delivered.
    queue->ClearAndPush({kStopCode, kStopText});
    std::this_thread::yield();
    mMessageThread->join();
    mMessageThread.reset();
}

void VeskDeviceManager::MessageThread(const std::shared_ptr<MessageQueue>& xQueue) noexcept
{
    try {
        MessageLoop(*xQueue);
    } catch (...) {
        // The thread ends quietly.
    }
}

void VeskDeviceManager::MessageLoop(MessageQueue& xQueue)
{
    while (!mStopping) {
        const MessageType message = xQueue.PopFront();
        if ((message.code == kStopCode && message.text == kStopText) || mStopping)
            return;
        ReadLock lock(mHandlerLock);
        for (const auto& [callback, userData] : mAddedHandlers) {
            if (mStopping)
                return;
            try {
                callback(static_cast<ZENTA_DeviceMessage>(message.code), message.text.c_str(), userData);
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
        return [this](const std::string& xText, uint32_t xValue, uint32_t xCode) {
            OnDeviceEvent(xText, xValue, xCode);
        };
    return [this, connection = std::move(xConnection)](const std::string& xText, uint32_t /*xValue*/,
               uint32_t xCode) { DeliverEvent(xText, xCode, connection.get()); };
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK

namespace {

// Unloading the library (its last dlclose) ends the manager before the library's statics go: the LED
// goes off and the threads are joined while everything they use still exists.
__attribute__((destructor)) void OnLibraryUnload()
{
    using Ostrel::DeviceDriver::Vesk::SDK::VeskDeviceManager;
    try {
        // Only a manager that was ever made needs it; Destroy does nothing once the holder is gone.
        if (Ostrel::DeviceDriver::Vesk::SDK::smHolder != nullptr)
            VeskDeviceManager::Destroy();
    } catch (...) {
        // Unloading goes on whatever happens.
    }
}

} // namespace
