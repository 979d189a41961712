/*
 * Finds the simulated instruments on the bus by vendor and product, and makes the watches that
 * report new ones. Callers get the host from GetHost, which shares one object among all current
 * holders. The reported system version lives outside that object, so a setting lasts when the host
 * is released and made again.
 */
#include "Simulator/InProcess/InProcessHost.h"

#include "Simulator/Bus.h"
#include "Simulator/InProcess/InProcessArrivalWatch.h"
#include "Simulator/InProcess/InProcessConnector.h"
#include "Simulator/InProcess/InProcessDevice.h"

#include <atomic>
#include <mutex>

namespace Ostrel::Simulator::InProcess {

namespace {

constexpr uint32_t kNewerSystem = 0x1100;
std::atomic<uint32_t> gSystemVersion {kNewerSystem};

} // namespace

void SetSystemVersion(uint32_t xVersion)
{
    gSystemVersion = xVersion;
}

uint32_t GetSystemVersion()
{
    return gSystemVersion;
}

std::vector<std::shared_ptr<Platform::Usb::Device>> InProcessHost::ListDevices(
    uint16_t xVendorId, uint16_t xProductId)
{
    std::vector<std::shared_ptr<Platform::Usb::Device>> devices;
    for (const Instrument_ptr& instrument : Bus::Instance().GetAttached()) {
        // The address is taken now, at listing; PluggedType later compares it to notice that the
        // instrument was unplugged or plugged in again.
        auto device = std::make_shared<InProcessDevice>(PluggedType {instrument, instrument->GetAddress()});
        if (device->GetVendorId() == xVendorId && device->GetProductId() == xProductId)
            devices.push_back(device);
    }
    return devices;
}

Platform::Usb::ResultType InProcessHost::WatchArrivals(
    uint16_t xVendorId, uint16_t xProductId, std::unique_ptr<Platform::Usb::ArrivalWatch>& xWatch)
{
    xWatch = std::make_unique<InProcessArrivalWatch>(xVendorId, xProductId);
    return Platform::Usb::ResultType::Success;
}

uint32_t InProcessHost::GetSystemVersion()
{
    return gSystemVersion;
}

} // namespace Ostrel::Simulator::InProcess

namespace Ostrel::Platform::Usb {

Host_ptr GetHost()
{
    static std::mutex mutex;
    // A weak pointer does not keep the host alive: it goes with its last user, and the next call
    // makes a new one.
    static std::weak_ptr<Host> current;
    // Held across the look-up and the creation, so two threads calling together cannot make two
    // hosts.
    std::lock_guard lock(mutex);
    Host_ptr host = current.lock();
    if (!host) {
        host = std::make_shared<Simulator::InProcess::InProcessHost>();
        current = host;
    }
    return host;
}

} // namespace Ostrel::Platform::Usb
