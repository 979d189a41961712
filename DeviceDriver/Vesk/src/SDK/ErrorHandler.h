// The process-wide error state of the C interface: the last error of the last exported call, its
// publication as the read-only global options "LastError", "LastErrorText" and "LastErrorNumber",
// and the host's error handlers, which hear every failure before the failing call returns.
//
// Every exported call clears the last error when it starts, hands the exception that ended its body
// to one catch operation, and returns the code that operation gives back.
//
// Threads: the last error and its options are not locked: every exported call runs inside the call
// gate, one at a time, and a refused call touches none of it. The last error is one for the process. The
// added handlers are guarded by a writer-preferring lock: registering takes it exclusively and waits for a
// dispatch on another thread to finish; a dispatch holds it shared while the handlers run. A handler runs on
// the thread of the failing call and may call the library, add and remove handlers included, without
// deadlock.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Utilities/Tools/ReadWriteMutex.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

class ErrorHandler {
public:
    /// The internal number recorded for every exception that carries none; it has no public code.
    static constexpr int32_t kForeignExceptionNumber = -1;

    /// The one error state, created on first use (once, whatever the number of threads asking) and kept
    /// until the library is unloaded; the end of the process leaves it whole. Creating it publishes
    /// "LastError" = "0", "LastErrorText" = "" and "LastErrorNumber" = "0".
    static std::shared_ptr<ErrorHandler> Instance();

    ErrorHandler();
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;

    /// Puts xHandler in place of the registered handler (NULL removes it) and returns the one it
    /// replaces. Takes no lock.
    ZENTA_ErrorHandler RegisterHandler(ZENTA_ErrorHandler xHandler);
    /// Adds xHandler with xUserData, or gives a handler already added the new user data. Returns 0,
    /// or ZENTA_INVALID_ARGUMENT for NULL without recording an error.
    ZENTA_ResultType AddHandler(ZENTA_ErrorHandlerEx xHandler, void* xUserData);
    /// Removes xHandler from the added handlers, NULL removes all of them; the registered handler
    /// stays. Returns 0, also when it was not there.
    ZENTA_ResultType RemoveHandler(ZENTA_ErrorHandlerEx xHandler);

    /// Records "no error" and publishes it; calls no handler.
    void ClearLastError();
    /// Records xNumber with xText and publishes both with the public code of xNumber. The options are
    /// replaced by fresh read-only entries. Failures of the property store reach the caller.
    void SetLastError(int32_t xNumber, const std::string& xText);

    /// The catch operations of an exported call named xFunctionName: each records the error, then
    /// reports it to the handlers, and returns the public code of what it recorded, whatever the
    /// handlers did meanwhile. A handler that calls the library leaves this call's error recorded
    /// when the operation returns. They never throw: what cannot be recorded or reported is dropped.
    ZENTA_ResultType OnVeskException(const std::string& xFunctionName, const VeskException& xException);
    ZENTA_ResultType OnStdException(const std::string& xFunctionName, const std::string& xWhat);
    ZENTA_ResultType OnUnknownException(const std::string& xFunctionName);

    /// Stores the function name and the message of the report, then calls the handlers with them and
    /// the code of the last error: the added ones in ascending order of address, then the registered
    /// one, each once, none when there is no error. An exception out of a handler is dropped.
    void Report(const std::string& xFunctionName, const std::string& xMessage);

    /// The public code of xNumber; ZENTA_UNKNOWN_ERROR when the table has none. Never throws.
    static ZENTA_ResultType TranslateErrorNumber(int32_t xNumber) noexcept;
    /// The public code of the last error.
    ZENTA_ResultType GetResult() const;

private:
    // Ordered by the callback's address, which decides the order of calling.
    struct ByAddress {
        bool operator()(ZENTA_ErrorHandlerEx xLeft, ZENTA_ErrorHandlerEx xRight) const;
    };
    using AddedHandlers = std::map<ZENTA_ErrorHandlerEx, void*, ByAddress>;
    using AddedHandlerType = std::pair<ZENTA_ErrorHandlerEx, void*>;

    /// Records, reports and puts the record back when a handler's own calls replaced it.
    ZENTA_ResultType Catch(const std::string& xFunctionName, int32_t xNumber, const std::string& xText,
        const std::string& xMessage) noexcept;
    void FireHandlers();
    /// The first added handler above xAfter (or the first at all), read under the data mutex.
    bool NextAddedHandler(bool xFirst, ZENTA_ErrorHandlerEx xAfter, AddedHandlerType& xNext);
    // How deep the calling thread is inside handler dispatches, and a step deeper or back out.
    int32_t DispatchDepth();
    void EnterDispatch();
    void LeaveDispatch() noexcept;
    class DispatchScope;
    /// Runs xChange on the added handlers: exclusively, or, from inside a handler of this thread,
    /// under the data mutex alone (this thread already holds the lock shared).
    template <typename Change> void ChangeAddedHandlers(Change&& xChange);

    int32_t mLastErrorNumber = 0;
    // The options show "no error", published by this state and not replaced since.
    bool mClearPublished = false;
    std::string mLastErrorText;
    std::string mFunctionName;
    std::string mHandlerMessage;
    AddedHandlers mAddedHandlers;
    // Between registration and dispatch on different threads.
    ::Ostrel::Utilities::Tools::ReadWriteMutex mHandlerLock;
    // Between single reads and changes of the map, never held around a call into the host.
    std::mutex mHandlerDataMutex;
    std::atomic<ZENTA_ErrorHandler> mRegisteredHandler {nullptr};
    // The threads inside a handler dispatch, with their depth, under mHandlerDataMutex. Inside one, a
    // thread holds the handler lock shared, so it must neither ask for it again nor wait for it
    // exclusively. Kept here rather than in thread-local storage, which a library that hosts load and
    // unload as a plug-in would leave behind in their threads.
    std::map<std::thread::id, int32_t> mDispatchDepths;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
