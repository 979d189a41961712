// The property keys that the calculators read and publish, written once for both of them and for
// the handlers that set their options.
#pragma once

namespace Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorKeys {

/// Name of the node of every calculator.
inline constexpr const char* Node = "Calculator";
/// Name of the emission and ambient-light calculator's own node.
inline constexpr const char* NonReflectanceNode = "CalculatorNonReflectance";

// Calibration values of the instrument.
inline constexpr const char* LinearizationLowGain = "LinearizationLowGain";
inline constexpr const char* ReflectanceMatrix = "ReflectanceMatrix";
inline constexpr const char* EmissionMatrix = "EmissionMatrix";
inline constexpr const char* StrayLightMatrix = "StrayLightMatrix";
inline constexpr const char* ReflectanceReference = "ReflectanceReference";

/// "yes" lets the emission and ambient-light calculator take one integration time twice.
inline constexpr const char* CalibrateAmbientOnRobot = "CalibrateAmbientOnRobot";

/// Exactly "yes" publishes the raw inputs of each computation.
inline constexpr const char* GetRawValuesAsProperties = "GetRawValuesAsProperties";
inline constexpr const char* WhiteCalibrationSlopes = "WhiteCalibrationSlopes";
inline constexpr const char* WhiteCalibrationOffsets = "WhiteCalibrationOffsets";
inline constexpr const char* DarkRawSamples = "DarkRawSamples";
inline constexpr const char* BrightRawSamples = "BrightRawSamples";
inline constexpr const char* DarkPixelValueDark = "DarkPixelValueDark";
inline constexpr const char* DarkPixelValueBright = "DarkPixelValueBright";

/// The flag value that switches an option on; any other text, in any case, leaves it off.
inline constexpr const char* Yes = "yes";

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorKeys
