// What the driver needs of the system's USB services, in the transport's own terms: the
// devices of one vendor and product id, their configuration and first interface, numbered
// pipes with two time-outs, abort, stall clearing, arrival of devices and the system version.
//
// Which implementation stands behind these classes is decided at link time: the library links
// the libusb implementation (target zenta_platform_usb_libusb); tests may link the in-process
// connector of the simulated instrument instead. Exactly one of them defines GetHost().
//
// Threads: every operation of Host may be called from any thread at any time.
//
// What every implementation owes, for all the classes of this folder:
//  - No operation calls back into its caller, and none runs user code on a thread of the
//    implementation. Results come back as return values on the caller's thread.
//  - Objects handed out (Device, DeviceHandle, Interface, ArrivalWatch) keep alive what they
//    need of the implementation; they may be destroyed in any order and after the last
//    shared_ptr to the Host has gone. The implementation's own resources are released after
//    the last of them.
//  - A device that is unplugged while it is in use makes later operations on it fail with
//    ResultType::NotResponding (or end pending transfers with it); nothing hangs on its account.
#pragma once

#include "Platform/Usb/ArrivalWatch.h"
#include "Platform/Usb/Device.h"
#include "Platform/Usb/UsbTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ostrel::Platform::Usb {

/// The USB service of the process.
class Host {
public:
    virtual ~Host() = default;

    /// The attached devices whose device descriptor carries these ids, in the system's order of
    /// enumeration (stable while nothing is plugged in or out). An empty list when there are
    /// none or the system cannot be asked. Opens nothing.
    virtual std::vector<std::shared_ptr<Device>> ListDevices(uint16_t xVendorId, uint16_t xProductId) = 0;

    /// Starts watching for devices with these ids. Devices already attached when this returns are
    /// never reported; each one plugged in afterwards is reported once by the watch (see
    /// ArrivalWatch). Fails with GeneralError when the system offers no arrival events, and then
    /// leaves xWatch empty.
    virtual ResultType WatchArrivals(
        uint16_t xVendorId, uint16_t xProductId, std::unique_ptr<ArrivalWatch>& xWatch)
        = 0;

    /// The version of the system's USB services, one hexadecimal digit per decimal digit
    /// (0x1049 is 10.4.9); 0 when unknown. Values above 0x1048 promise that
    /// DeviceHandle::SetConfiguration and Interface::ClearStall (both ends) do what they say;
    /// at or below it the caller selects no configuration and clears a stall with a standard
    /// CLEAR_FEATURE request of its own. The libusb implementation reports a value above 0x1048.
    virtual uint32_t GetSystemVersion() = 0;
};

using Host_ptr = std::shared_ptr<Host>;

/// The USB service of this process, defined by the implementation that is linked in. Every call
/// returns the same object while any reference to it is alive (once the library's statics are being
/// destroyed, a late caller may get one of its own). Never null and never throws: an implementation
/// that cannot reach the system returns a Host with no devices.
Host_ptr GetHost();

} // namespace Ostrel::Platform::Usb
