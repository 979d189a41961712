/*
 * Binds the notifier interface to its macOS implementation, created with the instrument ids that
 * the USB transport header defines, and sets the base's log category.
 */
#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"

#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBNotification_MacOSX.h"
#include "DeviceDriver/Vesk/src/LowLevel/USBDevice.h"

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

USBNotification_ptr USBNotification::Create()
{
    return std::make_shared<USBNotification_MacOSX>(kInstrumentVendorId, kInstrumentProductId);
}

USBNotification::USBNotification()
    : Loggable(kLogCategory)
{
}

USBNotification::~USBNotification() = default;

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
