#include "DeviceDriver/Vesk/src/LowLevel/USBDevice.h"

#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

USBDevice_ptr USBDevice::Create(int32_t xVendorId, int32_t xProductId)
{
    return std::make_shared<USBDevice_MacOSX>(xVendorId, xProductId);
}

USBDevice::USBDevice()
    : Loggable(kLogCategory)
{
}

USBDevice::~USBDevice() = default;

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
