// The measurement engine's handlers behind the device's modes.
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"

#include "DeviceDriver/Vesk/src/SDK/DeviceError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

VeskDevice::HandlerFactory VeskDevice::MeasurementEngineHandlers()
{
    return [](MeasureMode xMode, const LowLevelInterface_ptr&,
               Properties*) -> HighLevel::MeasurementHandler_ptr {
        throw VeskException(DeviceError::UnknownMeasureMode,
            "Measurement mode not available: " + TranslateMeasureMode(xMode), Here());
    };
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
