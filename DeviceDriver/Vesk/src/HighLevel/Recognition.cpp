#include "DeviceDriver/Vesk/src/HighLevel/Recognition.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

namespace {
const char* const kNodeName = "Recognition";
} // namespace

Recognition::Recognition(Properties* xParent)
    : mProperties(std::make_shared<Properties>(xParent, kNodeName))
{
}

Recognition::~Recognition() = default;

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
