// The chart alignment written plainly: strips of whole patches, copied for every candidate, and
// every colour difference computed where it is used. Slow, and the yardstick of the fast form.
#pragma once

#include <string>
#include <variant>

#include "DeviceDriver/Vesk/src/HighLevel/Correlation/CorrelationBasicElement.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

/// The aligned strip in reference order, or the message of the failure.
using LiteralOutcome = std::variant<Correlation::Strip, std::string>;

/// Both scan directions of xStrip against xReference, with the given length weight and merge threshold.
LiteralOutcome LiteralCorrelateForwardBackward(const Correlation::Strip& xStrip,
    const Correlation::Strip& xReference, double xWeight, double xThreshold);

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
