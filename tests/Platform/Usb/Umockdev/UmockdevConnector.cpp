#include "tests/Platform/Usb/Umockdev/UmockdevConnector.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace Ostrel::Simulator::Umockdev {

namespace {

// The mocked node always polls as ready, so libusb reaps in a loop while it waits; a short pause
// on an empty reap keeps that loop from eating a processor.
constexpr auto kEmptyReapPause = std::chrono::microseconds(300);

// One URB per transfer, whatever its length, and zero-length packets on request.
constexpr uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;

constexpr std::size_t kSetupSize = 8;
constexpr const char* kHighSpeed = "480";

thread_local bool tOnIoctlThread = false;

// A thread of the library may still use its device node when the connector goes at the end of the
// process, and umockdev's ioctl thread then hands us calls for nodes that are being freed. The
// connector waits for the calls under way before it frees them and answers later ones without
// touching a node: this state outlives the connector, so it is made once and never destroyed. One
// connector lives at a time; the next one opens the gate again.
class IoctlGate {
public:
    static IoctlGate& Instance()
    {
        static IoctlGate* const smGate = new IoctlGate;
        return *smGate;
    }
    /// Lets calls in, for a new connector.
    void Open()
    {
        const std::lock_guard lock(mMutex);
        mClosed = false;
    }
    /// False once the connector has closed: the call must not touch its node.
    bool Enter()
    {
        const std::lock_guard lock(mMutex);
        if (mClosed)
            return false;
        ++mInFlight;
        return true;
    }
    void Leave()
    {
        const std::lock_guard lock(mMutex);
        --mInFlight;
        mIdle.notify_all();
    }
    /// Lets no call in from now on and waits for those under way.
    void Close()
    {
        std::unique_lock lock(mMutex);
        mClosed = true;
        mIdle.wait(lock, [&] { return mInFlight == 0; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mIdle;
    uint32_t mInFlight = 0;
    bool mClosed = false;
};

/// One reference to an umockdev object, given back when it goes.
template <typename T> struct ObjectRef {
    T* data = nullptr;
    ObjectRef() = default;
    /// Takes over a reference that the caller holds.
    explicit ObjectRef(T* xData)
        : data(xData)
    {
    }
    ObjectRef(ObjectRef&& xOther) noexcept
        : data(std::exchange(xOther.data, nullptr))
    {
    }
    ObjectRef& operator=(ObjectRef&& xOther) noexcept
    {
        std::swap(data, xOther.data);
        return *this;
    }
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    ~ObjectRef()
    {
        if (data != nullptr)
            g_object_unref(data);
    }
};

using DataRef = ObjectRef<UMockdevIoctlData>;
using ClientRef = ObjectRef<UMockdevIoctlClient>;

/// Names a client without keeping it. umockdev frees a client once its node is closed and says
/// nothing else (no "client-vanished", and the client still reads as connected, also when its
/// process ended), so a freed client is how the connector learns that a node was closed. A plain
/// pointer could not tell: a new client may come at the freed one's address.
class ClientWatch {
public:
    ClientWatch() = default;
    explicit ClientWatch(UMockdevIoctlClient* xClient)
        : mRef(std::make_unique<GWeakRef>())
    {
        g_weak_ref_init(mRef.get(), xClient);
    }
    ClientWatch(ClientWatch&&) noexcept = default;
    ClientWatch& operator=(ClientWatch&& xOther) noexcept
    {
        std::swap(mRef, xOther.mRef);
        return *this;
    }
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;
    ~ClientWatch()
    {
        if (mRef)
            g_weak_ref_clear(mRef.get());
    }

    /// True for the client it was made with, while that one lives.
    bool Is(UMockdevIoctlClient* xClient) const { return xClient != nullptr && Get().data == xClient; }
    /// True once that client has been freed (and for a watch of none).
    bool IsClosed() const { return Get().data == nullptr; }

private:
    ClientRef Get() const
    {
        if (!mRef)
            return {};
        return ClientRef(static_cast<UMockdevIoctlClient*>(g_weak_ref_get(mRef.get())));
    }

    std::unique_ptr<GWeakRef> mRef; ///< registered by its address, so it never moves
};

/// The client's memory at xOffset, copied here; empty when it cannot be read, as when the client's
/// process ended during its ioctl.
DataRef Resolve(UMockdevIoctlData* xData, std::size_t xOffset, std::size_t xLength)
{
    GError* error = nullptr;
    UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(xData, xOffset, xLength, &error);
    if (error != nullptr)
        g_error_free(error);
    return DataRef(resolved);
}

/// The value of a pointer-sized ioctl argument, read before anything resolves it.
gulong PointerValue(UMockdevIoctlData* xArg)
{
    gulong value = 0;
    std::memcpy(
        &value, xArg->data, std::min<std::size_t>(sizeof value, static_cast<std::size_t>(xArg->data_len)));
    return value;
}

int UrbStatus(TransferStatus xStatus)
{
    switch (xStatus) {
    case TransferStatus::Completed:
        return 0;
    case TransferStatus::Stall:
        return -EPIPE;
    case TransferStatus::Overrun:
        return -EOVERFLOW;
    case TransferStatus::NoDevice:
        return -ESHUTDOWN;
    case TransferStatus::Cancelled:
        return -ENOENT;
    case TransferStatus::Timeout:
        break;
    }
    return -EPROTO;
}

std::string Hex(const ByteVector& xBytes)
{
    std::string text;
    char digits[3];
    for (uint8_t byte : xBytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

} // namespace

struct UmockdevConnector::Impl {
    /// One submitted URB, until the client reaps it.
    struct UrbType {
        ClientWatch client;
        gulong address = 0;
        DataRef urb;
        DataRef buffer;
        InTransfer_ptr in; ///< a device-to-host transfer on pipe 1 or 3
        bool done = false;
        int status = 0;
        std::size_t length = 0;
    };

    /// One plugging of an instrument: its sysfs device and its node.
    struct NodeType {
        /// Set last, once the node is complete: the ioctl thread learns of the node through the
        /// mock's own libraries, out of the sanitizer's sight, and reads it only after this.
        std::atomic<Impl*> owner {nullptr};
        Instrument_ptr instrument;
        std::string syspath;
        std::string devnode;
        UMockdevIoctlBase* handler = nullptr;
        bool gone = false;
        bool claimed = false;
        ClientWatch claimedBy;
        std::list<UrbType> urbs;
    };

    explicit Impl(Bus& xBus);
    ~Impl();

    void Show(const Instrument_ptr& xInstrument);
    void Hide(const Instrument_ptr& xInstrument);
    void RemoveFromTestbed(const std::string& xSyspath);
    void RunHousekeeping();

    void Handle(NodeType& xNode, UMockdevIoctlClient* xClient);
    void Submit(NodeType& xNode, UMockdevIoctlClient* xClient, UMockdevIoctlData* xArg);
    void Reap(NodeType& xNode, UMockdevIoctlClient* xClient, UMockdevIoctlData* xArg);
    void Discard(NodeType& xNode, UMockdevIoctlClient* xClient, UMockdevIoctlData* xArg);
    void Vanished(NodeType& xNode, UMockdevIoctlClient* xClient);
    /// Gives up what clients that have closed the node held; checked before every request, so
    /// that a client that is gone never stands in another's way.
    void DropClosedClients(NodeType& xNode);
    template <typename Gone> void GiveUp(NodeType& xNode, Gone xGone);

    static gboolean OnIoctl(UMockdevIoctlBase* xHandler, UMockdevIoctlClient* xClient, gpointer xNode);
    static void OnVanished(UMockdevIoctlBase* xHandler, UMockdevIoctlClient* xClient, gpointer xNode);

    Bus& mBus;
    UMockdevTestbed* mTestbed = nullptr;
    Bus::ListenerId mListener = 0;

    std::mutex mMutex;
    std::list<NodeType> mNodes; ///< kept until the end: a node may get ioctls after unplugging

    // Removals asked for on the ioctl thread (a fault that unplugs) run here instead.
    std::mutex mHousekeepingMutex;
    std::condition_variable mHousekeepingChanged;
    std::deque<std::string> mRemovals;
    // Asked for and not done yet: an arrival waits for them, so that no node of an instrument that has
    // gone is still there when the next comes and is found first.
    std::size_t mRemovalsUnderWay = 0;
    bool mStopping = false;
    std::thread mHousekeeping;
};

UmockdevConnector::Impl::Impl(Bus& xBus)
    : mBus(xBus)
{
    IoctlGate::Instance().Open();
    mTestbed = umockdev_testbed_new();
    mHousekeeping = std::thread([this] { RunHousekeeping(); });
    mListener = mBus.AddListener([this](const Instrument_ptr& xInstrument, bool xArrived) {
        if (xArrived)
            Show(xInstrument);
        else
            Hide(xInstrument);
    });
    for (const Instrument_ptr& instrument : mBus.GetAttached())
        Show(instrument);
}

UmockdevConnector::Impl::~Impl()
{
    mBus.RemoveListener(mListener);
    {
        const std::lock_guard lock(mHousekeepingMutex);
        mStopping = true;
        mHousekeepingChanged.notify_all();
    }
    mHousekeeping.join();
    IoctlGate::Instance().Close();
    std::list<NodeType> nodes;
    {
        const std::lock_guard lock(mMutex);
        nodes.swap(mNodes);
    }
    for (NodeType& node : nodes) {
        umockdev_testbed_detach_ioctl(mTestbed, node.devnode.c_str(), nullptr);
        g_object_unref(node.handler);
        if (!node.gone)
            umockdev_testbed_remove_device(mTestbed, node.syspath.c_str());
    }
    g_object_unref(mTestbed);
}

void UmockdevConnector::Impl::Show(const Instrument_ptr& xInstrument)
{
    if (!tOnIoctlThread) {
        std::unique_lock lock(mHousekeepingMutex);
        mHousekeepingChanged.wait(lock, [&] { return mStopping || mRemovalsUnderWay == 0; });
    }
    const uint8_t address = xInstrument->GetAddress();
    const unsigned bus = mBus.GetBusNumber();
    char number[8];
    std::snprintf(number, sizeof number, "%03u", address);
    char busNumber[8];
    std::snprintf(busNumber, sizeof busNumber, "%03u", bus);
    const std::string name = std::to_string(bus) + "-" + std::to_string(address);
    const std::string devname = std::string("bus/usb/") + busNumber + "/" + number;

    ByteVector descriptors = xInstrument->GetDeviceDescriptor();
    const ByteVector configuration = xInstrument->GetConfigurationDescriptor();
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    const uint8_t active = xInstrument->GetConfiguration();

    // One record, so that every attribute is in place before the arrival event goes out.
    std::string record = "P: /devices/usb" + std::to_string(bus) + "/" + name + "\n";
    record += "N: " + devname + "\n";
    record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    record += "E: DEVNAME=/dev/" + devname + "\n";
    record += std::string("E: BUSNUM=") + busNumber + "\nE: DEVNUM=" + number + "\n";
    record += "A: busnum=" + std::to_string(bus) + "\nA: devnum=" + std::to_string(address) + "\n";
    record += std::string("A: speed=") + kHighSpeed + "\n";
    record += "A: bConfigurationValue=" + (active == 0 ? std::string() : std::to_string(active)) + "\n";
    record += "H: descriptors=" + Hex(descriptors) + "\n";

    // Addresses come round again after 126 pluggings: the node that last had this one has long
    // been removed and closed, and its handler must give way to the new one.
    std::list<NodeType> reused;
    {
        const std::lock_guard lock(mMutex);
        for (auto it = mNodes.begin(); it != mNodes.end();) {
            const auto next = std::next(it);
            if (it->gone && it->devnode == "/dev/" + devname)
                reused.splice(reused.end(), mNodes, it);
            it = next;
        }
    }
    for (NodeType& old : reused) {
        umockdev_testbed_detach_ioctl(mTestbed, old.devnode.c_str(), nullptr);
        g_object_unref(old.handler);
    }

    NodeType* node = nullptr;
    {
        const std::lock_guard lock(mMutex);
        node = &mNodes.emplace_back();
        node->instrument = xInstrument;
        node->syspath = "/sys/devices/usb" + std::to_string(bus) + "/" + name;
        node->devnode = "/dev/" + devname;
        node->handler = umockdev_ioctl_base_new();
    }
    node->owner.store(this, std::memory_order_release);
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(&Impl::OnIoctl), node);
    g_signal_connect(node->handler, "client-vanished", G_CALLBACK(&Impl::OnVanished), node);
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(mTestbed, record.c_str(), &error)
        || !umockdev_testbed_attach_ioctl(mTestbed, node->devnode.c_str(), node->handler, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr)
            g_error_free(error);
        throw std::runtime_error("umockdev: cannot add " + node->syspath + ": " + message);
    }
}

void UmockdevConnector::Impl::Hide(const Instrument_ptr& xInstrument)
{
    std::string syspath;
    {
        const std::lock_guard lock(mMutex);
        for (NodeType& node : mNodes) {
            if (node.instrument == xInstrument && !node.gone) {
                node.gone = true;
                syspath = node.syspath;
            }
        }
    }
    if (syspath.empty())
        return;
    if (tOnIoctlThread) {
        const std::lock_guard lock(mHousekeepingMutex);
        mRemovals.push_back(syspath);
        ++mRemovalsUnderWay;
        mHousekeepingChanged.notify_all();
        return;
    }
    RemoveFromTestbed(syspath);
}

void UmockdevConnector::Impl::RemoveFromTestbed(const std::string& xSyspath)
{
    // Removing the device sends no event of its own.
    umockdev_testbed_uevent(mTestbed, xSyspath.c_str(), "remove");
    umockdev_testbed_remove_device(mTestbed, xSyspath.c_str());
}

void UmockdevConnector::Impl::RunHousekeeping()
{
    std::unique_lock lock(mHousekeepingMutex);
    for (;;) {
        mHousekeepingChanged.wait(lock, [&] { return mStopping || !mRemovals.empty(); });
        if (mRemovals.empty())
            return;
        const std::string syspath = mRemovals.front();
        mRemovals.pop_front();
        lock.unlock();
        RemoveFromTestbed(syspath);
        lock.lock();
        --mRemovalsUnderWay;
        mHousekeepingChanged.notify_all();
    }
}

gboolean UmockdevConnector::Impl::OnIoctl(
    UMockdevIoctlBase* /*xHandler*/, UMockdevIoctlClient* xClient, gpointer xNode)
{
    if (!IoctlGate::Instance().Enter()) {
        umockdev_ioctl_client_complete(xClient, -1, ENODEV);
        return TRUE;
    }
    auto* node = static_cast<NodeType*>(xNode);
    tOnIoctlThread = true;
    node->owner.load(std::memory_order_acquire)->Handle(*node, xClient);
    IoctlGate::Instance().Leave();
    return TRUE;
}

void UmockdevConnector::Impl::OnVanished(
    UMockdevIoctlBase* /*xHandler*/, UMockdevIoctlClient* xClient, gpointer xNode)
{
    if (!IoctlGate::Instance().Enter())
        return;
    auto* node = static_cast<NodeType*>(xNode);
    node->owner.load(std::memory_order_acquire)->Vanished(*node, xClient);
    IoctlGate::Instance().Leave();
}

void UmockdevConnector::Impl::Vanished(NodeType& xNode, UMockdevIoctlClient* xClient)
{
    GiveUp(xNode, [&](const ClientWatch& xHolder) { return xHolder.Is(xClient); });
}

void UmockdevConnector::Impl::DropClosedClients(NodeType& xNode)
{
    GiveUp(xNode, [](const ClientWatch& xHolder) { return xHolder.IsClosed(); });
}

template <typename Gone> void UmockdevConnector::Impl::GiveUp(NodeType& xNode, Gone xGone)
{
    // A closed node gives up its claim and its URBs, as the kernel does: a pending read of a client
    // that is gone would take the next answer meant for another.
    std::list<UrbType> dropped;
    bool release = false;
    {
        const std::lock_guard lock(mMutex);
        for (auto it = xNode.urbs.begin(); it != xNode.urbs.end();) {
            auto next = std::next(it);
            if (xGone(it->client))
                dropped.splice(dropped.end(), xNode.urbs, it);
            it = next;
        }
        if (xNode.claimed && xGone(xNode.claimedBy)) {
            xNode.claimed = false;
            xNode.claimedBy = ClientWatch();
            release = true;
        }
    }
    for (UrbType& urb : dropped)
        if (urb.in)
            urb.in->Cancel();
    if (release)
        xNode.instrument->Release();
}

void UmockdevConnector::Impl::Handle(NodeType& xNode, UMockdevIoctlClient* xClient)
{
    const gulong request = umockdev_ioctl_client_get_request(xClient);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(xClient);
    DropClosedClients(xNode);
    if (request == USBDEVFS_REAPURBNDELAY) {
        Reap(xNode, xClient, arg);
        return;
    }
    bool gone = false;
    {
        const std::lock_guard lock(mMutex);
        gone = xNode.gone;
    }
    if (gone) {
        umockdev_ioctl_client_complete(xClient, -1, ENODEV);
        return;
    }
    const Instrument_ptr& instrument = xNode.instrument;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        DataRef caps = Resolve(arg, 0, sizeof(uint32_t));
        if (caps.data == nullptr) {
            umockdev_ioctl_client_complete(xClient, -1, EFAULT);
            return;
        }
        std::memcpy(caps.data->data, &kCapabilities, sizeof kCapabilities);
        umockdev_ioctl_client_complete(xClient, 0, 0);
        return;
    }
    case USBDEVFS_SETCONFIGURATION: {
        DataRef value = Resolve(arg, 0, sizeof(unsigned int));
        if (value.data == nullptr) {
            umockdev_ioctl_client_complete(xClient, -1, EFAULT);
            return;
        }
        unsigned int configuration = 0;
        std::memcpy(&configuration, value.data->data, sizeof configuration);
        const TransferStatus status = instrument->SetConfiguration(static_cast<uint8_t>(configuration));
        if (status == TransferStatus::Completed) {
            const std::string text = configuration == 0 ? std::string() : std::to_string(configuration);
            umockdev_testbed_set_attribute(
                mTestbed, xNode.syspath.c_str(), "bConfigurationValue", text.c_str());
            umockdev_ioctl_client_complete(xClient, 0, 0);
        } else {
            umockdev_ioctl_client_complete(xClient, -1, status == TransferStatus::NoDevice ? ENODEV : EINVAL);
        }
        return;
    }
    case USBDEVFS_CLAIMINTERFACE: {
        bool claimed = false;
        {
            const std::lock_guard lock(mMutex);
            claimed = xNode.claimed && xNode.claimedBy.Is(xClient);
        }
        if (!claimed && !instrument->Claim()) {
            umockdev_ioctl_client_complete(xClient, -1, EBUSY);
            return;
        }
        {
            const std::lock_guard lock(mMutex);
            if (!claimed) {
                xNode.claimed = true;
                xNode.claimedBy = ClientWatch(xClient);
            }
        }
        umockdev_ioctl_client_complete(xClient, 0, 0);
        return;
    }
    case USBDEVFS_RELEASEINTERFACE: {
        bool claimed = false;
        {
            const std::lock_guard lock(mMutex);
            claimed = xNode.claimed && xNode.claimedBy.Is(xClient);
            if (claimed) {
                xNode.claimed = false;
                xNode.claimedBy = ClientWatch();
            }
        }
        if (claimed)
            instrument->Release();
        umockdev_ioctl_client_complete(xClient, claimed ? 0 : -1, claimed ? 0 : EINVAL);
        return;
    }
    case USBDEVFS_CLEAR_HALT: {
        DataRef value = Resolve(arg, 0, sizeof(unsigned int));
        if (value.data == nullptr) {
            umockdev_ioctl_client_complete(xClient, -1, EFAULT);
            return;
        }
        unsigned int endpoint = 0;
        std::memcpy(&endpoint, value.data->data, sizeof endpoint);
        const TransferStatus status = instrument->ClearHalt(static_cast<uint8_t>(endpoint));
        if (status == TransferStatus::Completed)
            umockdev_ioctl_client_complete(xClient, 0, 0);
        else
            umockdev_ioctl_client_complete(xClient, -1, status == TransferStatus::NoDevice ? ENODEV : EINVAL);
        return;
    }
    case USBDEVFS_SUBMITURB:
        Submit(xNode, xClient, arg);
        return;
    case USBDEVFS_DISCARDURB:
        Discard(xNode, xClient, arg);
        return;
    default:
        umockdev_ioctl_client_complete(xClient, -1, ENOTTY);
        return;
    }
}

void UmockdevConnector::Impl::Submit(NodeType& xNode, UMockdevIoctlClient* xClient, UMockdevIoctlData* xArg)
{
    UrbType entry;
    entry.client = ClientWatch(xClient);
    // Resolving rewrites the argument, and DISCARDURB names the URB by this address.
    entry.address = PointerValue(xArg);
    entry.urb = Resolve(xArg, 0, sizeof(usbdevfs_urb));
    if (entry.urb.data == nullptr) {
        umockdev_ioctl_client_complete(xClient, -1, EFAULT);
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(entry.urb.data->data);
    const std::size_t length = urb->buffer_length > 0 ? static_cast<std::size_t>(urb->buffer_length) : 0;
    if (length > 0) {
        entry.buffer = Resolve(entry.urb.data, offsetof(usbdevfs_urb, buffer), length);
        if (entry.buffer.data == nullptr) {
            umockdev_ioctl_client_complete(xClient, -1, EFAULT);
            return;
        }
    }
    unsigned char* buffer = entry.buffer.data != nullptr ? entry.buffer.data->data : nullptr;
    const Instrument_ptr& instrument = xNode.instrument;

    switch (urb->type) {
    case USBDEVFS_URB_TYPE_CONTROL: {
        if (length < kSetupSize) {
            umockdev_ioctl_client_complete(xClient, -1, EINVAL);
            return;
        }
        SetupType setup;
        setup.requestType = buffer[0];
        setup.request = buffer[1];
        setup.value = static_cast<uint16_t>(buffer[2] | buffer[3] << 8);
        setup.index = static_cast<uint16_t>(buffer[4] | buffer[5] << 8);
        setup.length = static_cast<uint16_t>(buffer[6] | buffer[7] << 8);
        const std::size_t stage = std::min<std::size_t>(setup.length, length - kSetupSize);
        const bool in = (setup.requestType & 0x80) != 0;
        ByteVector out;
        if (!in)
            out.assign(buffer + kSetupSize, buffer + kSetupSize + stage);
        const ControlResultType result = instrument->Control(setup, out);
        if (result.status == TransferStatus::Timeout)
            break; // never answered: it stays pending until it is discarded
        entry.done = true;
        entry.status = UrbStatus(result.status);
        if (result.status == TransferStatus::Completed) {
            if (in) {
                entry.length = std::min(stage, result.data.size());
                std::copy_n(result.data.begin(), entry.length, buffer + kSetupSize);
            } else {
                entry.length = stage;
            }
        }
        break;
    }
    case USBDEVFS_URB_TYPE_BULK:
    case USBDEVFS_URB_TYPE_INTERRUPT:
        if ((urb->endpoint & 0x80) != 0) {
            entry.in = instrument->StartIn(urb->endpoint, length);
        } else {
            const TransferStatus status
                = instrument->WriteOut(urb->endpoint, ByteVector(buffer, buffer + length));
            if (status == TransferStatus::Timeout)
                break;
            entry.done = true;
            entry.status = UrbStatus(status);
            entry.length = status == TransferStatus::Completed ? length : 0;
        }
        break;
    default:
        umockdev_ioctl_client_complete(xClient, -1, EINVAL);
        return;
    }
    {
        const std::lock_guard lock(mMutex);
        xNode.urbs.push_back(std::move(entry));
    }
    umockdev_ioctl_client_complete(xClient, 0, 0);
}

void UmockdevConnector::Impl::Reap(NodeType& xNode, UMockdevIoctlClient* xClient, UMockdevIoctlData* xArg)
{
    // Move what the instrument has ready; polling may unplug it (an injected fault), so no lock
    // is held while it runs.
    std::vector<InTransfer_ptr> pending;
    {
        const std::lock_guard lock(mMutex);
        for (const UrbType& urb : xNode.urbs)
            if (urb.client.Is(xClient) && urb.in && !urb.done)
                pending.push_back(urb.in);
    }
    for (const InTransfer_ptr& in : pending)
        in->Poll();

    std::list<UrbType> reaped;
    bool gone = false;
    {
        const std::lock_guard lock(mMutex);
        gone = xNode.gone;
        for (UrbType& urb : xNode.urbs) {
            if (!urb.client.Is(xClient) || urb.done)
                continue;
            if (urb.in && urb.in->IsDone() && urb.in->GetStatus() != TransferStatus::Timeout) {
                urb.done = true;
                urb.status = UrbStatus(urb.in->GetStatus());
            } else if (gone) {
                urb.done = true;
                urb.status = -ESHUTDOWN;
            }
        }
        const auto it = std::find_if(xNode.urbs.begin(), xNode.urbs.end(),
            [&](const UrbType& xUrb) { return xUrb.client.Is(xClient) && xUrb.done; });
        if (it != xNode.urbs.end())
            reaped.splice(reaped.end(), xNode.urbs, it);
    }
    if (reaped.empty()) {
        if (gone) {
            umockdev_ioctl_client_complete(xClient, -1, ENODEV);
            return;
        }
        std::this_thread::sleep_for(kEmptyReapPause);
        umockdev_ioctl_client_complete(xClient, -1, EAGAIN);
        return;
    }
    UrbType& done = reaped.front();
    auto* urb = reinterpret_cast<usbdevfs_urb*>(done.urb.data->data);
    if (done.in) {
        const ByteVector data = done.in->GetData();
        done.length
            = std::min<std::size_t>(data.size(), static_cast<std::size_t>(std::max(0, urb->buffer_length)));
        if (done.length > 0)
            std::copy_n(data.begin(), done.length, done.buffer.data->data);
    }
    urb->status = done.status;
    urb->actual_length = static_cast<int>(done.length);
    DataRef slot = Resolve(xArg, 0, sizeof(void*));
    if (slot.data == nullptr || !umockdev_ioctl_data_set_ptr(slot.data, 0, done.urb.data)) {
        umockdev_ioctl_client_complete(xClient, -1, EFAULT);
        return;
    }
    umockdev_ioctl_client_complete(xClient, 0, 0);
}

void UmockdevConnector::Impl::Discard(NodeType& xNode, UMockdevIoctlClient* xClient, UMockdevIoctlData* xArg)
{
    const gulong address = PointerValue(xArg);
    InTransfer_ptr cancel;
    bool found = false;
    {
        const std::lock_guard lock(mMutex);
        for (UrbType& urb : xNode.urbs) {
            if (urb.client.Is(xClient) && urb.address == address && !urb.done) {
                found = true;
                urb.done = true;
                urb.status = -ECONNRESET;
                cancel = urb.in;
                break;
            }
        }
    }
    if (cancel)
        cancel->Cancel();
    umockdev_ioctl_client_complete(xClient, found ? 0 : -1, found ? 0 : EINVAL);
}

bool UmockdevConnector::IsAvailable()
{
    // The preload library that umockdev-wrapper puts in front; without it nothing is diverted.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

UmockdevConnector::UmockdevConnector(Bus& xBus)
{
    if (!IsAvailable())
        throw std::runtime_error("the umockdev connector needs the process to run under umockdev-wrapper");
    mImpl = std::make_unique<Impl>(xBus);
}

UmockdevConnector::~UmockdevConnector() = default;

} // namespace Ostrel::Simulator::Umockdev
