// The one frame of every exported C function: it traces the call under "Vesk.SDK.Interface", clears
// the last error, runs the body, and turns whatever the body throws into a recorded error, calls of
// the host's error handlers and the function's value after an error. No exception leaves it.
//
//     ZENTA_ResultType ZENTA_GetSpectrum(float* xSpectrum, int32_t xIndex)
//     {
//         return ExportedCall("ZENTA_GetSpectrum", Out("xSpectrum", xSpectrum, kSpectrumCount),
//             In("xIndex", xIndex))
//             .Run([&] { return ...->GetSpectrum(xSpectrum, xIndex); });
//     }
//
// Inputs are traced when the frame is made, outputs when it goes, with what their buffers hold then;
// the return value is traced by Run. Write the frame as a temporary of the return statement, so that
// the output lines come after the body. The traced variables must be the function's own parameters:
// the trace reads them when it writes.
//
// The value after an error follows the result type: the recorded public code for ZENTA_ResultType,
// "" for text, NULL for a handler, 0 for a count.
//
// Threads: the frame enters the call gate before its first trace line and leaves it after its last, so
// exported calls run one at a time. A call from one of the library's own threads (a device-message
// handler) that finds another thread inside is refused: it writes its trace and one line at level 4,
// returns ZENTA_LIBRARY_BUSY (or "", NULL, 0), and touches neither the last error nor any other state,
// nor calls an error handler; all of those belong to the call inside. A call that gets in first joins,
// without waiting, the threads that the library let go and that have ended (ThreadKeeper). Once the
// library has begun to end (the end of the process or the unload shut the gate; the thread inside still
// enters again), and in a forked child, a call on any thread writes no trace, touches nothing and
// returns at once ZENTA_NOT_CONNECTED (or "", NULL, 0): no device manager can be made any more. A frame
// belongs to the one call on the calling thread.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "DeviceDriver/Vesk/src/SDK/CallGate.h"
#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"
#include "Utilities/Tools/ThreadKeeper.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

/// One traced argument: its name, whether it is traced on entry or at the end, and its parameter,
/// empty when it could not be made (that line is then missing; the call goes on).
struct TracedArgumentType {
    const char* name;
    Utilities::InterfaceLogger::DirectionType direction;
    std::shared_ptr<Utilities::FunctionParameterBase> parameter;
};

/// An input, traced on entry.
template <typename T> TracedArgumentType In(const char* xName, const T& xVariable) noexcept
{
    try {
        return {xName, Utilities::InterfaceLogger::In, Utilities::MakeFunctionParameter(xVariable)};
    } catch (...) {
        return {xName, Utilities::InterfaceLogger::In, nullptr};
    }
}

/// An input array of which xCount values are traced on entry.
template <typename T> TracedArgumentType In(const char* xName, const T& xVariable, uint32_t xCount) noexcept
{
    try {
        return {xName, Utilities::InterfaceLogger::In, Utilities::MakeFunctionParameter(xVariable, xCount)};
    } catch (...) {
        return {xName, Utilities::InterfaceLogger::In, nullptr};
    }
}

/// The first value of an input array that holds xCount values, traced on entry; nothing of an empty
/// array, whose pointer need not point at anything.
template <typename T>
TracedArgumentType InFirstOf(const char* xName, const T& xVariable, int32_t xCount) noexcept
{
    return In(xName, xVariable, xCount > 0 ? 1U : 0U);
}

/// An output array of which xCount values are traced when the call ends.
template <typename T> TracedArgumentType Out(const char* xName, const T& xVariable, uint32_t xCount) noexcept
{
    try {
        return {xName, Utilities::InterfaceLogger::Out, Utilities::MakeFunctionParameter(xVariable, xCount)};
    } catch (...) {
        return {xName, Utilities::InterfaceLogger::Out, nullptr};
    }
}

/// The text that an exported function returns after an error; it never points into a buffer that a
/// later call changes.
inline constexpr const char* kTextAfterError = "";

class ExportedCall {
public:
    /// Starts the trace of xFunctionName (the exported name) and traces the arguments in their order.
    template <typename... Arguments>
    explicit ExportedCall(const char* xFunctionName, const Arguments&... xArguments) noexcept
        : mFunctionName(xFunctionName)
    {
        if (mGate.IsClosed())
            return;
        try {
            mLogger.emplace(kInterfaceCategory, xFunctionName);
        } catch (...) {
            return; // no trace at all, but the call goes on
        }
        (Trace(xArguments), ...);
    }

    ExportedCall(const ExportedCall&) = delete;
    ExportedCall& operator=(const ExportedCall&) = delete;

    /// Clears the last error, runs xBody and returns its value, traced. A failure of the body, or of
    /// tracing its value, is recorded and reported; the value after the error is returned, traced if
    /// that can be done.
    template <typename Body> auto Run(Body&& xBody) noexcept -> std::decay_t<std::invoke_result_t<Body&>>
    {
        return Execute(std::forward<Body>(xBody), true);
    }

    /// As Run, for a body that clears the last error itself, when it should; a failure to trace the
    /// value of a successful body loses only that line.
    template <typename Body>
    auto RunClearingItself(Body&& xBody) noexcept -> std::decay_t<std::invoke_result_t<Body&>>
    {
        return Execute(std::forward<Body>(xBody), false);
    }

private:
    static constexpr const char* kInterfaceCategory = "Vesk.SDK.Interface";

    template <typename Body>
    auto Execute(Body&& xBody, bool xClearFirst) noexcept -> std::decay_t<std::invoke_result_t<Body&>>
    {
        using Result = std::decay_t<std::invoke_result_t<Body&>>;
        if (mGate.IsClosed())
            return ValueAfterFailure<Result>(ZENTA_NOT_CONNECTED);
        if (!mGate.IsHeld())
            return Refused<Result>();
        // Threads let go earlier that have ended by now are joined; none kept costs one atomic read.
        ::Ostrel::Utilities::Tools::ThreadKeeper::Reap();
        ZENTA_ResultType code = ZENTA_UNKNOWN_ERROR;
        try {
            if (xClearFirst)
                ErrorHandler::Instance()->ClearLastError();
            const Result value = xBody();
            if (xClearFirst)
                LeaveWith(value);
            else
                LeaveQuietlyWith(value);
            return value;
        } catch (const VeskException& xException) {
            code = OnVeskException(xException);
        } catch (const std::exception& xException) {
            code = OnStdException(xException);
        } catch (...) {
            code = OnUnknownException();
        }
        return AfterError<Result>(code);
    }

    void Trace(const TracedArgumentType& xArgument) noexcept;

    template <typename Result> void LeaveWith(const Result& xValue)
    {
        if (mLogger)
            Utilities::LogReturnValue(*mLogger, xValue);
    }

    template <typename Result> void LeaveQuietlyWith(const Result& xValue) noexcept
    {
        try {
            LeaveWith(xValue);
        } catch (...) {
            // Only the line is lost.
        }
    }

    template <typename Result> static Result ValueAfterFailure(ZENTA_ResultType xCode) noexcept
    {
        Result value {};
        if constexpr (std::is_same_v<Result, ZENTA_ResultType>)
            value = xCode;
        else if constexpr (std::is_same_v<Result, const char*>)
            value = kTextAfterError;
        return value;
    }

    template <typename Result> Result AfterError(ZENTA_ResultType xCode) noexcept
    {
        const Result value = ValueAfterFailure<Result>(xCode);
        LeaveQuietlyWith(value);
        return value;
    }

    template <typename Result> Result Refused() noexcept
    {
        LogRefusal();
        return AfterError<Result>(ZENTA_LIBRARY_BUSY);
    }

    /// The level-4 line of a refused call.
    void LogRefusal() noexcept;

    // Hand the exception to the error state; each gives the code of what it recorded and never throws.
    ZENTA_ResultType OnVeskException(const VeskException& xException) noexcept;
    ZENTA_ResultType OnStdException(const std::exception& xException) noexcept;
    ZENTA_ResultType OnUnknownException() noexcept;

    const char* mFunctionName;
    // Before the trace: entered before its first line, left after its last.
    const CallGate mGate;
    std::optional<Utilities::InterfaceLogger> mLogger;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
