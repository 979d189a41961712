// The property keys that the measurement handlers own, and those they read from the instrument's
// set or write there, written once for the three handler classes.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorKeys.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::MeasurementHandlerKeys {

// Settings and state of every handler.
inline constexpr const char* IgnoreSensorPosition = "IgnoreSensorPosition";
inline constexpr const char* CalibrationTime = "CalibrationTime";
inline constexpr const char* CalibrationLifeTime = "CalibrationLifeTime";
inline constexpr const char* IntegrationTime = "IntegrationTime";
inline constexpr const char* AutoIntegrationTime = "AutoIntegrationTime";
inline constexpr const char* TimeSinceLastCalibration = "TimeSinceLastCalibration";
inline constexpr const char* TimeUntilCalibrationExpire = "TimeUntilCalibrationExpire";
inline constexpr const char* MeasureCount = "MeasureCount";

// Settings of the reflectance handler.
inline constexpr const char* NumberOfDarkRefSamples = "NumberOfDarkRefSamples";
inline constexpr const char* NumberOfDarkSamples = "NumberOfDarkSamples";
inline constexpr const char* NumberOfBrightSamples = "NumberOfBrightSamples";
inline constexpr const char* Recognition = "Recognition";
inline constexpr const char* MeasurementCountedScanCount = "MeasurementCountedScanCount";

// Settings of the emission and ambient-light handler.
inline constexpr const char* CalibrationIntegrationTime1 = "CalibrationIntegrationTime1";
inline constexpr const char* CalibrationIntegrationTime2 = "CalibrationIntegrationTime2";
inline constexpr const char* SampleStartIntegrationTime = "SampleStartIntegrationTime";
inline constexpr const char* MaxIntegrationTime = "MaxIntegrationTime";
inline constexpr const char* NonReflBrightMeasureTime = "NonReflBrightMeasureTime";
inline constexpr const char* NonReflMeasNumOfBrightSamples = "NonReflMeasNumOfBrightSamples";
inline constexpr const char* NumberOfDarkPixelSamples = "NumberOfDarkPixelSamples";
// The emission calculator reads this setting too.
using CalculatorKeys::CalibrateAmbientOnRobot;

// The instrument's calibration values and firmware parameters.
inline constexpr const char* TickDuration = "TickDuration";
inline constexpr const char* MinimalIntegrationTickCount = "MinimalIntegrationTickCount";
inline constexpr const char* SaturationLimit = "SaturationLimit";
inline constexpr const char* MinimalSensorValue = "MinimalSensorValue";
inline constexpr const char* OptimalSensorValue = "OptimalSensorValue";
inline constexpr const char* MaximalSensorValue = "MaximalSensorValue";
inline constexpr const char* LedPreheatTime = "LedPreheatTime";
inline constexpr const char* LedWaitTime = "LedWaitTime";
inline constexpr const char* LedHoldTemperatureDuty = "LedHoldTemperatureDuty";
inline constexpr const char* CalibrationIntegrationTime = "CalibrationIntegrationTime";
inline constexpr const char* InvalidSampleTime = "InvalidSampleTime";
inline constexpr const char* CalibrationScanTime = "CalibrationScanTime";
inline constexpr const char* EmissionReference = "EmissionReference";
inline constexpr const char* WindowReference = "WindowReference";
inline constexpr const char* AmbientReference = "AmbientReference";

// The head's position as the instrument reports it when the property is read.
inline constexpr const char* SensorPosition = "SensorPosition";

// The six settings of the next measure request, in the order they are written.
inline constexpr const char* MeasurementIsLampOn = "MeasurementIsLampOn";
inline constexpr const char* MeasurementIsScanMode = "MeasurementIsScanMode";
inline constexpr const char* MeasurementIsHighGain = "MeasurementIsHighGain";
inline constexpr const char* MeasurementLedHoldTemperatureDuty = "MeasurementLedHoldTemperatureDuty";
inline constexpr const char* MeasurementIntegrationTicks = "MeasurementIntegrationTicks";
inline constexpr const char* MeasurementMeasureCount = "MeasurementMeasureCount";

// Flag values of the text settings.
using CalculatorKeys::Yes;
inline constexpr const char* No = "no";

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::MeasurementHandlerKeys
