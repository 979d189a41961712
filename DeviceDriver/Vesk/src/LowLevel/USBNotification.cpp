#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"

#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBNotification_MacOSX.h"

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

namespace {
constexpr int32_t kInstrumentVendorId = 0x0971;
constexpr int32_t kInstrumentProductId = 0x2007;
} // namespace

USBNotification_ptr USBNotification::Create()
{
    return std::make_shared<USBNotification_MacOSX>(kInstrumentVendorId, kInstrumentProductId);
}

USBNotification::USBNotification()
    : Loggable("Vesk.LowLevel.USBNotification")
{
}

USBNotification::~USBNotification() = default;

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
