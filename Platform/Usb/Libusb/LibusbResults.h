// How libusb's error codes and transfer states read as results of the USB seam.
#pragma once

#include "Platform/Usb/UsbTypes.h"

namespace Ostrel::Platform::Usb::Libusb {

/// A libusb_error (0 or negative) as a result.
ResultType FromError(int xError);

/// A libusb_transfer_status of a completed transfer as a result.
ResultType FromTransferStatus(int xStatus);

} // namespace Ostrel::Platform::Usb::Libusb
