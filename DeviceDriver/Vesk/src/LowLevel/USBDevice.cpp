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

std::size_t USBDevice::Drain(uint8_t /*xPipe*/)
{
    return 0;
}

void USBDevice::RecoverPipe(uint8_t xPipe, uint32_t /*xWaitMs*/)
{
    try {
        Abort(xPipe);
    } catch (...) {
        // The failure that asked for the clean-up is the one to report.
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
