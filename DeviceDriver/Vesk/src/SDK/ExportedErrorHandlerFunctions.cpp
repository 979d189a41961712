// The exported functions of the error handlers. They never take the device manager, so a host can set
// its handlers up before anything touches the instrument.
#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"
#include "zenta/Zenta.h"

using Ostrel::DeviceDriver::Vesk::SDK::ErrorHandler;
using Ostrel::DeviceDriver::Vesk::SDK::ExportedCall;
using Ostrel::DeviceDriver::Vesk::SDK::In;

ZENTA_ErrorHandler ZENTA_RegisterErrorHandler(ZENTA_ErrorHandler xCallback)
{
    return ExportedCall("ZENTA_RegisterErrorHandler", In("xCallback", xCallback)).Run([&] {
        return ErrorHandler::Instance()->RegisterHandler(xCallback);
    });
}

ZENTA_ResultType ZENTA_AddErrorHandler(ZENTA_ErrorHandlerEx xCallback, void* xUserData)
{
    return ExportedCall("ZENTA_AddErrorHandler", In("xCallback", xCallback)).Run([&] {
        return ErrorHandler::Instance()->AddHandler(xCallback, xUserData);
    });
}

ZENTA_ResultType ZENTA_RemoveErrorHandler(ZENTA_ErrorHandlerEx xCallback)
{
    return ExportedCall("ZENTA_RemoveErrorHandler", In("xCallback", xCallback)).Run([&] {
        return ErrorHandler::Instance()->RemoveHandler(xCallback);
    });
}
