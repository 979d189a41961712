/*
 * Writes the trace lines of a call and turns a caught exception into the code that the host gets.
 * Each function here is noexcept and absorbs its own failures: a trace line may be lost, but an
 * error still yields a code.
 */
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"

#include <string>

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

void ExportedCall::LogRefusal() noexcept
{
    constexpr int32_t kRefusalLevel = 4;
    if (!mLogger)
        return;
    try {
        mLogger->Loggable::Log(kRefusalLevel,
            std::string(mFunctionName)
                + " was called from a device-message handler while another thread was inside the library");
    } catch (...) {
        // Only the line is lost.
    }
}

ZENTA_ResultType ExportedCall::OnVeskException(const VeskException& xException) noexcept
{
    try {
        return ErrorHandler::Instance()->OnVeskException(mFunctionName, xException);
    } catch (...) {
        // Reached when the error state cannot be created or the name cannot be copied into a
        // string. The static table lookup needs neither, so the host still gets this exception's
        // code.
        return ErrorHandler::TranslateErrorNumber(xException.GetErrorNumber());
    }
}

ZENTA_ResultType ExportedCall::OnStdException(const std::exception& xException) noexcept
{
    try {
        return ErrorHandler::Instance()->OnStdException(mFunctionName, xException.what());
    } catch (...) {
        // The foreign number has no public code, so this gives ZENTA_UNKNOWN_ERROR.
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
