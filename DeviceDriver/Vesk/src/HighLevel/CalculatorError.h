// The internal error numbers of the calculators, carried by the VeskException they throw.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorError {

/// No dark records, or no dark model to subtract.
inline constexpr int32_t NoDarkSamples = 0x2001;
/// No bright records.
inline constexpr int32_t NoBrightSamples = 0x2002;
/// Value lists whose lengths do not fit: regression points, linearisation coefficients, references.
inline constexpr int32_t ArgumentCount = 0x2003;
/// An integration time that is not above zero, or two equal ones for the dark model.
inline constexpr int32_t IntegrationTime = 0x2004;
/// No usable white reference: all white records at one temperature, or none taken yet.
inline constexpr int32_t WhiteReference = 0x2005;

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorError
