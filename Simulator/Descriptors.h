// The USB descriptors of the simulated instrument: one configuration with one vendor-specific
// interface whose endpoints are, in this order, bulk IN 0x81 (pipe 1), bulk OUT 0x02 (pipe 2) and
// interrupt IN 0x83 (pipe 3), at high speed. Free functions; any thread may call them.
#pragma once

#include "Simulator/SimulatorTypes.h"

#include <string>

namespace Ostrel::Simulator {

/// The 18-byte device descriptor; bcdDevice holds the firmware version (1.31 as 0x0131).
ByteVector MakeDeviceDescriptor(uint32_t xMajorVersion, uint32_t xMinorVersion);

/// The configuration descriptor followed by its interface and endpoint descriptors.
ByteVector MakeConfigurationDescriptor();

/// String descriptor xIndex: 0 the language list (US English), 1 the manufacturer, 2 the
/// product, 3 the serial number. Empty for any other index.
ByteVector MakeStringDescriptor(uint8_t xIndex, const std::string& xSerialNumber);

} // namespace Ostrel::Simulator
