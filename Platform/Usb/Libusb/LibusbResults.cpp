#include "Platform/Usb/Libusb/LibusbResults.h"

#include <libusb.h>

namespace Ostrel::Platform::Usb::Libusb {

ResultType FromError(int xError)
{
    switch (xError) {
    case LIBUSB_SUCCESS:
        return ResultType::Success;
    case LIBUSB_ERROR_INVALID_PARAM:
        return ResultType::BadArgument;
    case LIBUSB_ERROR_ACCESS:
        return ResultType::NotPermitted;
    case LIBUSB_ERROR_NO_DEVICE:
        return ResultType::NotResponding;
    case LIBUSB_ERROR_BUSY:
        return ResultType::ExclusiveAccess;
    case LIBUSB_ERROR_TIMEOUT:
        return ResultType::Timeout;
    case LIBUSB_ERROR_OVERFLOW:
        return ResultType::Overrun;
    case LIBUSB_ERROR_PIPE:
        return ResultType::PipeStalled;
    default:
        return ResultType::GeneralError;
    }
}

ResultType FromTransferStatus(int xStatus)
{
    switch (xStatus) {
    case LIBUSB_TRANSFER_COMPLETED:
        return ResultType::Success;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return ResultType::Timeout;
    case LIBUSB_TRANSFER_CANCELLED:
        return ResultType::Aborted;
    case LIBUSB_TRANSFER_STALL:
        return ResultType::PipeStalled;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return ResultType::NotResponding;
    case LIBUSB_TRANSFER_OVERFLOW:
        return ResultType::Overrun;
    default:
        return ResultType::GeneralError;
    }
}

} // namespace Ostrel::Platform::Usb::Libusb
