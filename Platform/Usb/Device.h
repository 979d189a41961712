// One attached USB device, found by Host::ListDevices and not yet opened.
// Threads: any thread may use it; its operations are safe to call concurrently.
#pragma once

#include "Platform/Usb/DeviceHandle.h"
#include "Platform/Usb/UsbTypes.h"

#include <cstdint>
#include <memory>

namespace Ostrel::Platform::Usb {

class Device {
public:
    virtual ~Device() = default;

    /// idVendor and idProduct of the device descriptor, as read when the device was listed.
    virtual uint16_t GetVendorId() const = 0;
    virtual uint16_t GetProductId() const = 0;

    /// Opens the device for this process and stores the handle in xHandle; xHandle stays empty on
    /// failure. Opening claims nothing: two processes may hold a handle of one device, and only
    /// Interface::Claim is exclusive. Fails with NotPermitted when the process may not open the
    /// device node, NotResponding when the device has gone, GeneralError otherwise.
    virtual ResultType Open(std::unique_ptr<DeviceHandle>& xHandle) = 0;
};

} // namespace Ostrel::Platform::Usb
