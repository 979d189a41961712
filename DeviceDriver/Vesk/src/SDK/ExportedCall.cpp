#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {
// Every exception that carries no internal number.
constexpr int32_t kNumberOfForeignException = -1;
} // namespace

void ExportedCall::Trace(const TracedArgument& xArgument) noexcept
{
    if (!mLogger || !xArgument.parameter)
        return;
    try {
        mLogger->AddParameter(xArgument.name, xArgument.parameter, xArgument.direction);
    } catch (...) {
        // That line is missing; the call goes on.
    }
}

ZENTA_ResultType ExportedCall::OnVeskException(const VeskException& xException) noexcept
{
    try {
        return ErrorHandler::Instance()->OnVeskException(mFunctionName, xException);
    } catch (...) {
        return ErrorHandler::TranslateErrorNumber(xException.GetErrorNumber());
    }
}

ZENTA_ResultType ExportedCall::OnStdException(const std::exception& xException) noexcept
{
    try {
        return ErrorHandler::Instance()->OnStdException(mFunctionName, xException.what());
    } catch (...) {
        return ErrorHandler::TranslateErrorNumber(kNumberOfForeignException);
    }
}

ZENTA_ResultType ExportedCall::OnUnknownException() noexcept
{
    try {
        return ErrorHandler::Instance()->OnUnknownException(mFunctionName);
    } catch (...) {
        return ErrorHandler::TranslateErrorNumber(kNumberOfForeignException);
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
