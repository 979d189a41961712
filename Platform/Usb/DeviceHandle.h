// An opened USB device: its configurations and its first interface. Destroying it closes the
// device (after its Interface, if one is still alive, has released its claim).
// Threads: any thread may use it, but the caller serialises its operations.
#pragma once

#include "Platform/Usb/Interface.h"
#include "Platform/Usb/UsbTypes.h"

#include <cstdint>
#include <memory>

namespace Ostrel::Platform::Usb {

class DeviceHandle {
public:
    virtual ~DeviceHandle() = default;

    /// bNumConfigurations of the device descriptor into xCount.
    virtual ResultType GetConfigurationCount(uint8_t& xCount) = 0;

    /// bConfigurationValue of the configuration descriptor with this index (from 0) into xValue.
    /// BadArgument when there is no such descriptor.
    virtual ResultType GetConfigurationValue(uint8_t xIndex, uint8_t& xValue) = 0;

    /// Makes the configuration with this bConfigurationValue the active one. When it is active
    /// already nothing is sent, so that a device whose interface another process has claimed can
    /// still be opened here and its claim then reports ExclusiveAccess.
    virtual ResultType SetConfiguration(uint8_t xValue) = 0;

    /// The first interface (alternate setting 0) of the active configuration into xInterface,
    /// not yet claimed. Success with xInterface empty when the configuration has no interface.
    /// The interface's pipes are its endpoints in descriptor order, numbered from 1.
    virtual ResultType GetFirstInterface(std::unique_ptr<Interface>& xInterface) = 0;
};

} // namespace Ostrel::Platform::Usb
