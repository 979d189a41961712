#include "Platform/Usb/Libusb/LibusbHost.h"

#include "Platform/Usb/Libusb/LibusbArrivalWatch.h"
#include "Platform/Usb/Libusb/LibusbDevice.h"

#include <libusb.h>

#include <algorithm>
#include <mutex>
#include <new>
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

// The host that callers share while any of them holds it; the host itself goes with its last user, and
// takes its entry here along. The cache is never destroyed: a call of another thread may still ask
// for the host while the process ends, and once no host is left it holds nothing, so that unloading
// the library leaves nothing on the heap. The mutex has nothing to destroy.
std::mutex smHostMutex;

struct HostCacheType {
    std::weak_ptr<Host> host;
    // The host that the entry names, told apart from a newer one when it goes.
    const Host* named = nullptr;
};

HostCacheType& HostCache()
{
    alignas(HostCacheType) static unsigned char smStorage[sizeof(HostCacheType)];
    static HostCacheType* const smCache = ::new (static_cast<void*>(smStorage)) HostCacheType;
    return *smCache;
}

// The last user of xHost let it go: its entry goes too, unless a newer host has taken its place.
void Forget(const Host* xHost) noexcept
{
    const std::lock_guard lock(smHostMutex);
    HostCacheType& cache = HostCache();
    if (cache.named == xHost) {
        cache.host.reset();
        cache.named = nullptr;
    }
}

Host_ptr MakeHost()
{
    return Host_ptr(new Libusb::LibusbHost(std::make_shared<Libusb::LibusbContext>()), [](Host* xHost) {
        Forget(xHost);
        delete xHost;
    });
}

} // namespace

Host_ptr GetHost()
{
    HostCacheType& cache = HostCache();
    const std::lock_guard lock(smHostMutex);
    Host_ptr host = cache.host.lock();
    if (!host) {
        host = MakeHost();
        cache.host = host;
        cache.named = host.get();
    }
    return host;
}

} // namespace Ostrel::Platform::Usb
