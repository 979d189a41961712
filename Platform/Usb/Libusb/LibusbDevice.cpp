#include "Platform/Usb/Libusb/LibusbDevice.h"

#include "Platform/Usb/Libusb/LibusbDeviceHandle.h"
#include "Platform/Usb/Libusb/LibusbResults.h"

#include <libusb.h>

namespace Ostrel::Platform::Usb::Libusb {

LibusbDevice::LibusbDevice(
    LibusbContext_ptr xContext, libusb_device* xDevice, uint16_t xVendorId, uint16_t xProductId)
    : mContext(std::move(xContext))
    , mDevice(libusb_ref_device(xDevice))
    , mVendorId(xVendorId)
    , mProductId(xProductId)
{
}

LibusbDevice::~LibusbDevice()
{
    libusb_unref_device(mDevice);
}

ResultType LibusbDevice::Open(std::unique_ptr<DeviceHandle>& xHandle)
{
    xHandle.reset();
    libusb_device_handle* handle = nullptr;
    const int error = libusb_open(mDevice, &handle);
    if (error != LIBUSB_SUCCESS)
        return FromError(error);
    xHandle = std::make_unique<LibusbDeviceHandle>(std::make_shared<OpenedDevice>(mContext, handle));
    return ResultType::Success;
}

} // namespace Ostrel::Platform::Usb::Libusb
