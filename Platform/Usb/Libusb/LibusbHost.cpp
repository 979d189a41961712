#include "Platform/Usb/Libusb/LibusbHost.h"

#include "Platform/Usb/Libusb/LibusbArrivalWatch.h"
#include "Platform/Usb/Libusb/LibusbDevice.h"

#include <libusb.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Ostrel::Platform::Usb::Libusb {

namespace {
// libusb selects configurations and clears halts on both ends of a pipe, which is what the
// transport expects of a system it counts as newer than 0x1048.
constexpr uint32_t kLibusbSystemVersion = 0x1100;
} // namespace

LibusbHost::LibusbHost(LibusbContext_ptr xContext)
    : mContext(std::move(xContext))
{
}

std::vector<std::shared_ptr<Device>> LibusbHost::ListDevices(uint16_t xVendorId, uint16_t xProductId)
{
    // libusb keeps its devices in the order it learnt of them, which differs between processes;
    // sorted by bus and address, an index names the same device for every process.
    using EntryType = std::pair<std::pair<uint8_t, uint8_t>, std::shared_ptr<Device>>;
    std::vector<EntryType> entries;
    std::vector<std::shared_ptr<Device>> found;
    if (mContext->Get() == nullptr)
        return found;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(mContext->Get(), &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor {};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS)
            continue;
        if (descriptor.idVendor == xVendorId && descriptor.idProduct == xProductId)
            entries.emplace_back(
                std::make_pair(libusb_get_bus_number(list[i]), libusb_get_device_address(list[i])),
                std::make_shared<LibusbDevice>(mContext, list[i], descriptor.idVendor, descriptor.idProduct));
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    std::sort(entries.begin(), entries.end(),
        [](const EntryType& xLeft, const EntryType& xRight) { return xLeft.first < xRight.first; });
    for (EntryType& entry : entries)
        found.push_back(std::move(entry.second));
    return found;
}

ResultType LibusbHost::WatchArrivals(
    uint16_t xVendorId, uint16_t xProductId, std::unique_ptr<ArrivalWatch>& xWatch)
{
    xWatch.reset();
    if (mContext->Get() == nullptr || libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0)
        return ResultType::GeneralError;
    auto watch = std::make_unique<LibusbArrivalWatch>(mContext);
    const ResultType result = watch->Register(xVendorId, xProductId);
    if (result == ResultType::Success)
        xWatch = std::move(watch);
    return result;
}

uint32_t LibusbHost::GetSystemVersion()
{
    return kLibusbSystemVersion;
}

} // namespace Ostrel::Platform::Usb::Libusb

namespace Ostrel::Platform::Usb {

namespace {

Host_ptr MakeHost()
{
    return std::make_shared<Libusb::LibusbHost>(std::make_shared<Libusb::LibusbContext>());
}

// The host that callers share while any of them holds it; the host itself goes with its last user.
// Nothing has to be destroyed in the mutex and the flag, so they stay valid at every point of unload;
// the cache goes with the library's statics, and a call that comes after it (from an object that
// outlives static destruction) gets a host of its own.
std::mutex smHostMutex;
bool smHostCacheGone = false;

struct HostCacheType {
    std::weak_ptr<Host> host;
    ~HostCacheType()
    {
        const std::lock_guard lock(smHostMutex);
        smHostCacheGone = true;
    }
};

} // namespace

Host_ptr GetHost()
{
    static HostCacheType smCache;
    const std::lock_guard lock(smHostMutex);
    if (smHostCacheGone)
        return MakeHost();
    Host_ptr host = smCache.host.lock();
    if (!host) {
        host = MakeHost();
        smCache.host = host;
    }
    return host;
}

} // namespace Ostrel::Platform::Usb
