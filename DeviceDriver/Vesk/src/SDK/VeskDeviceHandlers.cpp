// The measurement engine's handlers behind the device's modes: one reflectance handler serves both
// reflectance modes (the device asks for it once), emission and ambient light have one each.
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"

#include "DeviceDriver/Vesk/src/HighLevel/NonReflectanceMeasurementHandler.h"
#include "DeviceDriver/Vesk/src/HighLevel/ReflectanceMeasurementHandler.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

VeskDevice::HandlerFactory VeskDevice::MeasurementEngineHandlers()
{
    return [](MeasureMode xMode, const LowLevelInterface_ptr& xLowLevel,
               Properties* xParent) -> HighLevel::MeasurementHandler_ptr {
        using HighLevel::NonReflectanceMeasurementHandler;
        switch (xMode) {
        case SingleReflectance:
        case ScanningReflectance:
            return std::make_shared<HighLevel::ReflectanceMeasurementHandler>(xLowLevel, xParent);
        case SingleEmission:
            return std::make_shared<NonReflectanceMeasurementHandler>(
                xLowLevel, xParent, NonReflectanceMeasurementHandler::kEmission);
        case SingleAmbientLight:
            return std::make_shared<NonReflectanceMeasurementHandler>(
                xLowLevel, xParent, NonReflectanceMeasurementHandler::kAmbientLight);
        case MeasurementModeUndefined:
            break;
        }
        // The undefined mode measures nothing.
        return nullptr;
    };
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
