// The libusb implementation of Host: devices listed from our own context, arrivals from libusb's
// hot-plug events. Threads: any.
#pragma once

#include "Platform/Usb/Host.h"
#include "Platform/Usb/Libusb/LibusbContext.h"

namespace Ostrel::Platform::Usb::Libusb {

class LibusbHost : public Host {
public:
    explicit LibusbHost(LibusbContext_ptr xContext);

    std::vector<std::shared_ptr<Device>> ListDevices(uint16_t xVendorId, uint16_t xProductId) override;
    ResultType WatchArrivals(
        uint16_t xVendorId, uint16_t xProductId, std::unique_ptr<ArrivalWatch>& xWatch) override;
    uint32_t GetSystemVersion() override;

private:
    LibusbContext_ptr mContext;
};

} // namespace Ostrel::Platform::Usb::Libusb
