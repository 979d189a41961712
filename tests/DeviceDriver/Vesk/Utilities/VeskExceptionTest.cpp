/*
 * Throws a VeskException and catches it through its base class, checking that number, message and
 * location arrive when logging is unavailable.
 */
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <gtest/gtest.h>

namespace Ostrel::DeviceDriver::Vesk {
namespace {

TEST(VeskException, WithoutLoggingLibraryCarriesNumberMessageAndLocation)
{
    try {
        throw VeskException(0x1002, "Device not open", "Open(): /src/USBDevice.cpp:10");
    } catch (const Utilities::Exceptions::RuntimeException& error) {
        EXPECT_FALSE(Utilities::Logging::Loggable::IsLoggingAvailable());
        // The number is read through the derived type; a reference cast throws std::bad_cast on
        // any other type.
        const auto& vesk = dynamic_cast<const VeskException&>(error);
        EXPECT_EQ(vesk.GetErrorNumber(), 0x1002);
        EXPECT_STREQ(error.what(), "Device not open");
        EXPECT_EQ(error.GetLocations().front(), "Open(): /src/USBDevice.cpp:10");
        EXPECT_EQ(error.GetLocations().size(), 1u);
    }
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk
