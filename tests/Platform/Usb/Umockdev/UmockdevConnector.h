// Shows the instruments of a simulated bus to the process's real, unchanged libusb as usbdevfs
// devices of an umockdev test bed: each plugged instrument becomes a sysfs device with its
// descriptors and a device node whose ioctls the connector answers from the instrument's USB face.
// Plugging adds the device (and so sends the arrival event); unplugging ends its pending
// transfers with -ESHUTDOWN, answers its later ioctls with ENODEV and removes it. A node that its
// client closes, also by ending its process at any moment (in an ioctl included), gives up its
// claim and its pending transfers, as the kernel does.
//
// The process must run under umockdev-wrapper, and the connector must exist before anything
// starts libusb. Make one per process and keep it until libusb has been left. Construct and
// destroy it on one thread; the bus may be used from any thread meanwhile.
#pragma once

#include "Simulator/Bus.h"

#include <memory>

namespace Ostrel::Simulator::Umockdev {

class UmockdevConnector {
public:
    /// True when the process runs under umockdev-wrapper.
    static bool IsAvailable();

    /// Creates the test bed and shows every instrument that xBus has or gets. Throws
    /// std::runtime_error when the process does not run under umockdev-wrapper.
    explicit UmockdevConnector(Bus& xBus = Bus::Instance());
    ~UmockdevConnector();
    UmockdevConnector(const UmockdevConnector&) = delete;
    UmockdevConnector& operator=(const UmockdevConnector&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Ostrel::Simulator::Umockdev
