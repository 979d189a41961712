// The exported private diagnostic entry point. It has the frame of every exported function but never
// takes the device manager, so it never connects the instrument that the ZENTA_ functions use.
#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"
#include "DeviceDriver/Vesk/src/SDK/VeskPrivateManager.h"
#include "zenta/VeskPrivate.h"

using Ostrel::DeviceDriver::Vesk::SDK::ErrorHandler;
using Ostrel::DeviceDriver::Vesk::SDK::ExportedCall;
using Ostrel::DeviceDriver::Vesk::SDK::In;
using Ostrel::DeviceDriver::Vesk::SDK::VeskPrivateManager;

ZENTA_ResultType VESK_Private(VESK_Private_Key xKey, void* xData)
{
    return ExportedCall("VESK_Private", In("xKey", xKey)).Run([&] {
        switch (xKey) {
        case VESK_OPEN_DEVICE:
            return VeskPrivateManager::GetInstance()->OpenClose(static_cast<VESK_OpenDeviceType*>(xData));
        case VESK_GET_FIRMWARE_DATA:
            return VeskPrivateManager::GetInstance()->GetFirmwareData(
                static_cast<VESK_GetFirmwareDataType*>(xData));
        case VESK_RAW_MEASURE:
            return VeskPrivateManager::GetInstance()->Measure(
                static_cast<VESK_RawMeasureSettingsType*>(xData));
        }
        // Any other key selects nothing; the error state was cleared at the start.
        return ErrorHandler::Instance()->GetResult();
    });
}
