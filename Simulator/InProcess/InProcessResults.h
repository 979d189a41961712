// How the in-process connector reports the device side's outcomes in the seam's result codes.
#pragma once

#include "Platform/Usb/UsbTypes.h"
#include "Simulator/SimulatorTypes.h"

namespace Ostrel::Simulator::InProcess {

inline Platform::Usb::ResultType ToResult(TransferStatus xStatus)
{
    using Platform::Usb::ResultType;
    switch (xStatus) {
    case TransferStatus::Completed:
        return ResultType::Success;
    case TransferStatus::Stall:
        return ResultType::PipeStalled;
    case TransferStatus::Timeout:
        return ResultType::Timeout;
    case TransferStatus::Overrun:
        return ResultType::Overrun;
    case TransferStatus::NoDevice:
        return ResultType::NotResponding;
    case TransferStatus::Cancelled:
        return ResultType::Aborted;
    }
    return ResultType::GeneralError;
}

} // namespace Ostrel::Simulator::InProcess
