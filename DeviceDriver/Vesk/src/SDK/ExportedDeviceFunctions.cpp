// The exported functions that reach the device manager and the connected device.
#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"
#include "DeviceDriver/Vesk/src/SDK/OptionRouting.h"
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"
#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "zenta/Zenta.h"

using Ostrel::DeviceDriver::Vesk::SDK::ExportedCall;
using Ostrel::DeviceDriver::Vesk::SDK::In;
using Ostrel::DeviceDriver::Vesk::SDK::InFirstOf;
using Ostrel::DeviceDriver::Vesk::SDK::OptionRouting;
using Ostrel::DeviceDriver::Vesk::SDK::Out;
using Ostrel::DeviceDriver::Vesk::SDK::VeskDevice_ptr;
using Ostrel::DeviceDriver::Vesk::SDK::VeskDeviceManager;

namespace {

// These counts tell the trace how many values to read through the host's pointers. A count above
// what the host's buffer holds would make the trace read past its end.
constexpr uint32_t kSpectrumCount = Ostrel::DeviceDriver::Vesk::kSpectralBandCount;
constexpr uint32_t kTristimulusCount = 3;
constexpr uint32_t kDensitiesCount = 4;
constexpr uint32_t kOneValue = 1;

// Call this inside the body given to Run. An exception on the way to the device is then caught by
// the frame and becomes a recorded error; outside the body it would leave the exported function.
VeskDevice_ptr Device()
{
    return VeskDeviceManager::Instance()->ActiveDevice();
}

} // namespace

ZENTA_DeviceMessageHandler ZENTA_RegisterDeviceMessageHandler(ZENTA_DeviceMessageHandler xCallback)
{
    // The result is a handler, so a failure comes back as NULL and its code is found only in the
    // last error. A refused call also gives NULL, but records nothing.
    return ExportedCall("ZENTA_RegisterDeviceMessageHandler", In("xCallback", xCallback)).Run([&] {
        return VeskDeviceManager::Instance()->RegisterDeviceMessageHandler(xCallback);
    });
}

ZENTA_ResultType ZENTA_AddDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback, void* xUserData)
{
    // Only the callback is traced; xUserData is passed on without a trace line.
    return ExportedCall("ZENTA_AddDeviceMessageHandler", In("xCallback", xCallback)).Run([&] {
        return VeskDeviceManager::Instance()->AddDeviceMessageHandler(xCallback, xUserData);
    });
}

ZENTA_ResultType ZENTA_RemoveDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback)
{
    return ExportedCall("ZENTA_RemoveDeviceMessageHandler", In("xCallback", xCallback)).Run([&] {
        return VeskDeviceManager::Instance()->RemoveDeviceMessageHandler(xCallback);
    });
}

ZENTA_ResultType ZENTA_SetOption(const char* xKey, const char* xValue)
{
    return ExportedCall("ZENTA_SetOption", In("xKey", xKey), In("xValue", xValue)).Run([&] {
        return OptionRouting<VeskDeviceManager>::SetOption(xKey, xValue);
    });
}

const char* ZENTA_GetOption(const char* xKey)
{
    // Run would clear the last error before the body, so a host asking for "LastError" after a
    // failure would read "0". With RunClearingItself the routing decides whether to clear.
    return ExportedCall("ZENTA_GetOption", In("xKey", xKey)).RunClearingItself([&] {
        return OptionRouting<VeskDeviceManager>::GetOption(xKey);
    });
}

ZENTA_ResultType ZENTA_IsConnected(void)
{
    return ExportedCall("ZENTA_IsConnected").Run([&] {
        return VeskDeviceManager::Instance()->Connect(true);
    });
}

ZENTA_ResultType ZENTA_ButtonPressed(void)
{
    return ExportedCall("ZENTA_ButtonPressed").Run([&] { return Device()->ButtonPressed(); });
}

ZENTA_ResultType ZENTA_GetSensorPosition(void)
{
    return ExportedCall("ZENTA_GetSensorPosition").Run([&] { return Device()->GetSensorPosition(); });
}

ZENTA_ResultType ZENTA_Calibrate(void)
{
    return ExportedCall("ZENTA_Calibrate").Run([&] { return Device()->Calibrate(); });
}

ZENTA_ResultType ZENTA_TriggerMeasurement(void)
{
    return ExportedCall("ZENTA_TriggerMeasurement").Run([&] { return Device()->TriggerMeasurement(); });
}

int32_t ZENTA_GetNumberOfAvailableSamples(void)
{
    // 0 is also the value after an error, so a host needs the last error to tell a failed call
    // from a real count of 0.
    return ExportedCall("ZENTA_GetNumberOfAvailableSamples").Run([&] {
        return Device()->GetNumberOfAvailableSamples();
    });
}

ZENTA_ResultType ZENTA_GetSpectrum(float* xSpectrum, int32_t xIndex)
{
    // Although listed first, xSpectrum is traced after xIndex: the input line is written when the
    // frame is made, the output line when it ends. After a failed call that line shows whatever
    // the buffer held.
    return ExportedCall(
        "ZENTA_GetSpectrum", Out("xSpectrum", xSpectrum, kSpectrumCount), In("xIndex", xIndex))
        .Run([&] { return Device()->GetSpectrum(xSpectrum, xIndex); });
}

ZENTA_ResultType ZENTA_GetTriStimulus(float* xTristimulus, int32_t xIndex)
{
    return ExportedCall(
        "ZENTA_GetTriStimulus", Out("xTristimulus", xTristimulus, kTristimulusCount), In("xIndex", xIndex))
        .Run([&] { return Device()->GetTriStimulus(xTristimulus, xIndex); });
}

ZENTA_ResultType ZENTA_GetDensities(float* xDensities, int32_t* xAutoDensityIndex, int32_t xIndex)
{
    return ExportedCall("ZENTA_GetDensities", Out("xDensities", xDensities, kDensitiesCount),
        Out("xAutoDensityIndex", xAutoDensityIndex, kOneValue), In("xIndex", xIndex))
        .Run([&] { return Device()->GetDensities(xDensities, xAutoDensityIndex, xIndex); });
}

ZENTA_ResultType ZENTA_GetDensity(float* xDensity, int32_t xIndex)
{
    // Out has no form without a count, so a pointer to a single value is given as an array of one.
    return ExportedCall("ZENTA_GetDensity", Out("xDensity", xDensity, kOneValue), In("xIndex", xIndex))
        .Run([&] { return Device()->GetDensity(xDensity, xIndex); });
}

ZENTA_ResultType ZENTA_SetSubstrate(const float* xSpectrum)
{
    // The trace reads the values on entry, before the device is asked for, so the array must hold
    // kSpectrumCount values even when the call then fails.
    return ExportedCall("ZENTA_SetSubstrate", In("xSpectrum", xSpectrum, kSpectrumCount)).Run([&] {
        return Device()->SetSubstrate(xSpectrum);
    });
}

ZENTA_ResultType ZENTA_SetReferenceChartLine(const float* xReferenceChartLine, int32_t xLineSize)
{
    // The length comes from the host, so at most one value is traced: a size of 24 gives a count
    // of 1, a size of 0 or -5 gives 0. The device gets the size as it was passed.
    return ExportedCall("ZENTA_SetReferenceChartLine",
        InFirstOf("xReferenceChartLine", xReferenceChartLine, xLineSize), In("xLineSize", xLineSize))
        .Run([&] { return Device()->SetReferenceChartLine(xReferenceChartLine, xLineSize); });
}
