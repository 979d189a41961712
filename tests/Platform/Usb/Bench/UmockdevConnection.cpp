#include "tests/Platform/Usb/Bench/Connection.h"

#include "tests/Platform/Usb/Umockdev/UmockdevConnector.h"

namespace Ostrel::Tests {

void UseConnector()
{
    // Lives until the end of the process, after every libusb context made by the tests.
    static Simulator::Umockdev::UmockdevConnector smConnector;
}

std::string ConnectorName()
{
    return "umockdev";
}

} // namespace Ostrel::Tests
