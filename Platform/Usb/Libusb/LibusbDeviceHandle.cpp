#include "Platform/Usb/Libusb/LibusbDeviceHandle.h"

#include "Platform/Usb/Libusb/LibusbInterface.h"
#include "Platform/Usb/Libusb/LibusbResults.h"

#include <libusb.h>

#include <vector>

namespace Ostrel::Platform::Usb::Libusb {

namespace {

// Bits 0-10 of wMaxPacketSize are the packet size; bits 11-12 count the extra transactions of a
// high-speed endpoint per microframe (USB 2.0, 9.6.6).
constexpr uint16_t kPacketSizeMask = 0x07FF;

} // namespace

OpenedDevice::OpenedDevice(LibusbContext_ptr xContext, libusb_device_handle* xHandle)
    : mContext(std::move(xContext))
    , mHandle(xHandle)
{
}

OpenedDevice::~OpenedDevice()
{
    libusb_close(mHandle);
}

LibusbDeviceHandle::LibusbDeviceHandle(OpenedDevice_ptr xDevice)
    : mDevice(std::move(xDevice))
{
}

ResultType LibusbDeviceHandle::GetConfigurationCount(uint8_t& xCount)
{
    libusb_device_descriptor descriptor {};
    const int error = libusb_get_device_descriptor(libusb_get_device(mDevice->Get()), &descriptor);
    xCount = error == LIBUSB_SUCCESS ? descriptor.bNumConfigurations : 0;
    return FromError(error);
}

ResultType LibusbDeviceHandle::GetConfigurationValue(uint8_t xIndex, uint8_t& xValue)
{
    libusb_config_descriptor* config = nullptr;
    const int error = libusb_get_config_descriptor(libusb_get_device(mDevice->Get()), xIndex, &config);
    if (error == LIBUSB_ERROR_NOT_FOUND)
        return ResultType::BadArgument;
    if (error != LIBUSB_SUCCESS)
        return FromError(error);
    xValue = config->bConfigurationValue;
    libusb_free_config_descriptor(config);
    return ResultType::Success;
}

ResultType LibusbDeviceHandle::SetConfiguration(uint8_t xValue)
{
    int active = -1;
    const int error = libusb_get_configuration(mDevice->Get(), &active);
    if (error != LIBUSB_SUCCESS)
        return FromError(error);
    // Setting the active configuration again would reset the device, and fails while another
    // process holds one of its interfaces.
    if (active == xValue)
        return ResultType::Success;
    return FromError(libusb_set_configuration(mDevice->Get(), xValue));
}

ResultType LibusbDeviceHandle::GetFirstInterface(std::unique_ptr<Interface>& xInterface)
{
    xInterface.reset();
    libusb_config_descriptor* config = nullptr;
    const int error = libusb_get_active_config_descriptor(libusb_get_device(mDevice->Get()), &config);
    if (error != LIBUSB_SUCCESS)
        return FromError(error);
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& first = config->interface[0].altsetting[0];
        std::vector<PipeInfoType> pipes;
        for (uint8_t i = 0; i < first.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& endpoint = first.endpoint[i];
            pipes.push_back({endpoint.bEndpointAddress,
                static_cast<TransferKindType>(endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK),
                static_cast<uint16_t>(endpoint.wMaxPacketSize & kPacketSizeMask)});
        }
        xInterface = std::make_unique<LibusbInterface>(mDevice, first.bInterfaceNumber, std::move(pipes));
    }
    libusb_free_config_descriptor(config);
    return ResultType::Success;
}

} // namespace Ostrel::Platform::Usb::Libusb
