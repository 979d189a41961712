// The global option set as the SDK layer uses it. Only from inside an exported call, which holds the
// call gate: on the host's calling thread, or on one of the library's threads for a device-message
// handler's call that got in.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

/// The global set. Throws VeskException 0x10002 "The global options are gone" while the library is
/// being unloaded, when the set no longer exists.
Utilities::Configuration::Properties& GlobalOptions();

} // namespace Ostrel::DeviceDriver::Vesk::SDK
