#include "tests/Platform/Usb/Bench/Connection.h"

namespace Ostrel::Tests {

void UseConnector()
{
    // The in-process connector serves Bus::Instance() from the start.
}

std::string ConnectorName()
{
    return "in-process";
}

} // namespace Ostrel::Tests
