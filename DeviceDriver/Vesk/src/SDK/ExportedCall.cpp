#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

void ExportedCall::Trace(const TracedArgumentType& xArgument) noexcept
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
        return ErrorHandler::TranslateErrorNumber(ErrorHandler::kForeignExceptionNumber);
    }
}

ZENTA_ResultType ExportedCall::OnUnknownException() noexcept
{
    try {
        return ErrorHandler::Instance()->OnUnknownException(mFunctionName);
    } catch (...) {
        return ErrorHandler::TranslateErrorNumber(ErrorHandler::kForeignExceptionNumber);
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
