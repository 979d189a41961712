// Test bench: links the simulated bus to the USB seam through the connector that the test program
// is built with (in-process, or umockdev under real libusb). Any thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace Ostrel::Tests {

/// Makes the instruments of Simulator::Bus::Instance() visible through Platform::Usb::GetHost().
/// Call before anything asks for the host; later calls do nothing.
void UseConnector();

/// "in-process" or "umockdev", for messages.
std::string ConnectorName();

/// Waits until xCondition holds, checking it often, for at most xLimit. True when it held.
bool WaitUntil(
    const std::function<bool()>& xCondition, std::chrono::milliseconds xLimit = std::chrono::seconds(10));

} // namespace Ostrel::Tests
