// The libusb implementation of Device: one listed libusb_device, referenced while this lives.
// Threads: any.
#pragma once

#include "Platform/Usb/Device.h"
#include "Platform/Usb/Libusb/LibusbContext.h"

struct libusb_device;

namespace Ostrel::Platform::Usb::Libusb {

class LibusbDevice : public Device {
public:
    LibusbDevice(LibusbContext_ptr xContext, libusb_device* xDevice, uint16_t xVendorId, uint16_t xProductId);
    ~LibusbDevice() override;
    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

    uint16_t GetVendorId() const override { return mVendorId; }
    uint16_t GetProductId() const override { return mProductId; }
    ResultType Open(std::unique_ptr<DeviceHandle>& xHandle) override;

private:
    LibusbContext_ptr mContext;
    libusb_device* mDevice;
    uint16_t mVendorId;
    uint16_t mProductId;
};

} // namespace Ostrel::Platform::Usb::Libusb
