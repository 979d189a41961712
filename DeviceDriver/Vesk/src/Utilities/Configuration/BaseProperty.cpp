#include "DeviceDriver/Vesk/src/Utilities/Configuration/BaseProperty.h"

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

BaseProperty::~BaseProperty() = default;

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
