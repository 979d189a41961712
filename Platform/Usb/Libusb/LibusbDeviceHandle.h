// The libusb implementation of DeviceHandle, and the opened libusb handle that it shares with its
// interface, so that the handle is closed only after the interface has released its claim.
// Threads: any, one operation at a time.
#pragma once

#include "Platform/Usb/DeviceHandle.h"
#include "Platform/Usb/Libusb/LibusbContext.h"

struct libusb_device_handle;

namespace Ostrel::Platform::Usb::Libusb {

/// Owns one libusb_device_handle and closes it last of all that use it.
class OpenedDevice {
public:
    OpenedDevice(LibusbContext_ptr xContext, libusb_device_handle* xHandle);
    ~OpenedDevice();
    OpenedDevice(const OpenedDevice&) = delete;
    OpenedDevice& operator=(const OpenedDevice&) = delete;

    libusb_device_handle* Get() const { return mHandle; }

private:
    LibusbContext_ptr mContext;
    libusb_device_handle* mHandle;
};

using OpenedDevice_ptr = std::shared_ptr<OpenedDevice>;

class LibusbDeviceHandle : public DeviceHandle {
public:
    explicit LibusbDeviceHandle(OpenedDevice_ptr xDevice);

    ResultType GetConfigurationCount(uint8_t& xCount) override;
    ResultType GetConfigurationValue(uint8_t xIndex, uint8_t& xValue) override;
    ResultType SetConfiguration(uint8_t xValue) override;
    ResultType GetFirstInterface(std::unique_ptr<Interface>& xInterface) override;

private:
    OpenedDevice_ptr mDevice;
};

} // namespace Ostrel::Platform::Usb::Libusb
