// The global option set as the SDK layer uses it. Host's calling thread only.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

/// The global set. Throws VeskException 0x10002 "The global options are gone" while the library is
/// being unloaded, when the set no longer exists.
Utilities::Configuration::Properties& GlobalOptions();

} // namespace Ostrel::DeviceDriver::Vesk::SDK
