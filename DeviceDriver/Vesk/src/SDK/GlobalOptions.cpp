/*
 * Gives the SDK layer a reference to the global properties, or an exception when they no longer
 * exist.
 */
#include "DeviceDriver/Vesk/src/SDK/GlobalOptions.h"

#include "DeviceDriver/Vesk/src/Utilities/Configuration/PropertyError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <memory>

namespace Ostrel::DeviceDriver::Vesk::SDK {

using Utilities::Configuration::Properties;

Properties& GlobalOptions()
{
    const std::shared_ptr<Properties> global = Properties::GetGlobalProperties();
    if (!global)
        throw VeskException(
            Utilities::Configuration::PropertyError::NotFound, "The global options are gone", Here());
    // The local shared pointer ends here, so the reference is valid only while another owner keeps
    // the set.
    return *global;
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
