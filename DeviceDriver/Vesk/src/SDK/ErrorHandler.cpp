/*
 * Turns the failure of an exported call into a result code, a record of the last error and calls
 * to the host's error handlers. The three On... methods build the texts and go through Catch,
 * which records with SetLastError, notifies through Report and FireHandlers, and puts the record
 * back if a handler changed it. The record is also published as three string options in the global
 * properties. Handlers run under a shared lock that a change of the added handlers takes
 * exclusively, with a depth count per thread so that a handler may itself call in.
 */
#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "DeviceDriver/Vesk/src/SDK/ResultCodeTable.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "Utilities/Tools/KeptUntilUnload.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

using ::Ostrel::DeviceDriver::Vesk::Utilities::Configuration::Properties;
using ::Ostrel::Utilities::Tools::ReadLock;
using ::Ostrel::Utilities::Tools::WriteLock;

// LastError holds the translated result code, LastErrorNumber the internal number it was made
// from.
constexpr const char* kLastErrorKey = "LastError";
constexpr const char* kLastErrorTextKey = "LastErrorText";
constexpr const char* kLastErrorNumberKey = "LastErrorNumber";
constexpr int32_t kNoError = 0;

// The longest value, "-2147483648", has 11 characters, so the buffer always suffices. to_chars
// writes no terminating zero, hence the length from result.ptr.
std::string DecimalText(int32_t xValue)
{
    char buffer[16] {};
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, xValue);
    return std::string(buffer, result.ptr);
}

} // namespace

// The language gives < on unrelated function pointers no dependable order, so the addresses are
// compared as integers. NextAddedHandler relies on this order to resume its walk.
bool ErrorHandler::ByAddress::operator()(ZENTA_ErrorHandlerEx xLeft, ZENTA_ErrorHandlerEx xRight) const
{
    return reinterpret_cast<std::uintptr_t>(xLeft) < reinterpret_cast<std::uintptr_t>(xRight);
}

std::shared_ptr<ErrorHandler> ErrorHandler::Instance()
{
    // Kept until the unload: a call of another thread may still come while the process ends.
    static ::Ostrel::Utilities::Tools::KeptUntilUnload<const std::shared_ptr<ErrorHandler>> smInstance(
        std::make_shared<ErrorHandler>());
    return smInstance.Get();
}

ErrorHandler::ErrorHandler()
{
    SetLastError(kNoError, "");
}

// Swaps atomically and returns the handler that was set before. This single slot is separate from
// the added handlers and is called after them; null empties it.
ZENTA_ErrorHandler ErrorHandler::RegisterHandler(ZENTA_ErrorHandler xHandler)
{
    return mRegisteredHandler.exchange(xHandler);
}

class ErrorHandler::DispatchScope {
public:
    explicit DispatchScope(ErrorHandler& xOwner)
        : mOwner(xOwner)
    {
        // Only the outermost dispatch of a thread takes the read lock. A handler whose call fails
        // in turn dispatches again on the same thread, and locking again there could block behind
        // a waiting writer.
        if (mOwner.DispatchDepth() == 0)
            mLock.emplace(mOwner.mHandlerLock);
        mOwner.EnterDispatch();
    }
    // The body runs before mLock is destroyed, so the thread's count drops while the read lock is
    // still held.
    ~DispatchScope() { mOwner.LeaveDispatch(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    ErrorHandler& mOwner;
    std::optional<ReadLock> mLock;
};

int32_t ErrorHandler::DispatchDepth()
{
    const std::lock_guard<std::mutex> data(mHandlerDataMutex);
    const auto found = mDispatchDepths.find(std::this_thread::get_id());
    return found == mDispatchDepths.end() ? 0 : found->second;
}

void ErrorHandler::EnterDispatch()
{
    const std::lock_guard<std::mutex> data(mHandlerDataMutex);
    ++mDispatchDepths[std::this_thread::get_id()];
}

void ErrorHandler::LeaveDispatch() noexcept
{
    const std::lock_guard<std::mutex> data(mHandlerDataMutex);
    const auto found = mDispatchDepths.find(std::this_thread::get_id());
    // Entries vanish at depth 0, so the map holds only threads that are dispatching. A nested
    // failure takes the count 1, 2, 1 and then 0.
    if (found != mDispatchDepths.end() && --found->second == 0)
        mDispatchDepths.erase(found);
}

// Waits until no other thread is dispatching, then changes the map. A thread that is inside a
// handler skips the exclusive lock, because it would wait for its own read lock; the data mutex
// still guards the map. xChange runs under that non-recursive mutex and must not call back into
// methods that take it.
template <typename Change> void ErrorHandler::ChangeAddedHandlers(Change&& xChange)
{
    std::optional<WriteLock> exclusive;
    if (DispatchDepth() == 0)
        exclusive.emplace(mHandlerLock);
    const std::lock_guard<std::mutex> data(mHandlerDataMutex);
    xChange(mAddedHandlers);
}

ZENTA_ResultType ErrorHandler::AddHandler(ZENTA_ErrorHandlerEx xHandler, void* xUserData)
{
    if (xHandler == nullptr)
        return ZENTA_INVALID_ARGUMENT;
    // Adding a handler again keeps one entry and replaces its user data.
    ChangeAddedHandlers([&](AddedHandlers& xHandlers) { xHandlers[xHandler] = xUserData; });
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType ErrorHandler::RemoveHandler(ZENTA_ErrorHandlerEx xHandler)
{
    // Null removes every added handler, and an unknown handler is no error. Called from outside a
    // handler, this returns only after running dispatches have ended, so the removed handler's
    // user data are no longer in use by them.
    ChangeAddedHandlers([&](AddedHandlers& xHandlers) {
        if (xHandler == nullptr)
            xHandlers.clear();
        else
            xHandlers.erase(xHandler);
    });
    return ZENTA_NO_ERROR;
}

void ErrorHandler::ClearLastError()
{
    // Every exported call starts here; when nothing was recorded since the last clear, the published
    // options already say so.
    if (mClearPublished)
        return;
    SetLastError(kNoError, "");
}

void ErrorHandler::SetLastError(int32_t xNumber, const std::string& xText)
{
    // Reset first and set again only after all three options are stored. If storing throws or the
    // properties are gone, the next ClearLastError does the work again instead of skipping it.
    mClearPublished = false;
    mLastErrorNumber = xNumber;
    mLastErrorText = xText;
    const ZENTA_ResultType code = TranslateErrorNumber(xNumber);
    const std::shared_ptr<Properties> global = Properties::GetGlobalProperties();
    if (!global)
        return; // the library is being unloaded
    global->AddProperty<std::string>(kLastErrorKey, DecimalText(code), true);
    global->AddProperty<std::string>(kLastErrorTextKey, xText, true);
    global->AddProperty<std::string>(kLastErrorNumberKey, DecimalText(xNumber), true);
    mClearPublished = xNumber == kNoError && xText.empty();
}

ZENTA_ResultType ErrorHandler::OnVeskException(
    const std::string& xFunctionName, const VeskException& xException)
{
    // Read before the try, since building the texts may run out of memory and the fallback still
    // needs the number. The record gets the long text with the function name, the handlers only
    // the exception's own.
    const int32_t number = xException.GetErrorNumber();
    try {
        const std::string what = xException.what();
        return Catch(xFunctionName, number, "Exception in " + xFunctionName + ":\n" + what, what);
    } catch (...) {
        return TranslateErrorNumber(number);
    }
}

ZENTA_ResultType ErrorHandler::OnStdException(const std::string& xFunctionName, const std::string& xWhat)
{
    try {
        return Catch(xFunctionName, kForeignExceptionNumber,
            "Unknown exception in " + xFunctionName + ":\n" + xWhat, xWhat);
    } catch (...) {
        return TranslateErrorNumber(kForeignExceptionNumber);
    }
}

ZENTA_ResultType ErrorHandler::OnUnknownException(const std::string& xFunctionName)
{
    try {
        return Catch(xFunctionName, kForeignExceptionNumber, "Unknown exception in " + xFunctionName, "");
    } catch (...) {
        return TranslateErrorNumber(kForeignExceptionNumber);
    }
}

ZENTA_ResultType ErrorHandler::Catch(const std::string& xFunctionName, int32_t xNumber,
    const std::string& xText, const std::string& xMessage) noexcept
{
    try {
        SetLastError(xNumber, xText);
        Report(xFunctionName, xMessage);
        // A handler that called the library cleared or replaced the record; the host reads the error of
        // the call that failed, which is the one it gets the code of.
        if (mLastErrorNumber != xNumber || mLastErrorText != xText)
            SetLastError(xNumber, xText);
        mFunctionName = xFunctionName;
        mHandlerMessage = xMessage;
    } catch (...) {
        // Recording or reporting failed (memory ran out): the caller still gets the code.
    }
    // Translated from the argument, not from the record, which a handler's own calls may have
    // changed.
    return TranslateErrorNumber(xNumber);
}

void ErrorHandler::Report(const std::string& xFunctionName, const std::string& xMessage)
{
    mFunctionName = xFunctionName;
    mHandlerMessage = xMessage;
    FireHandlers();
}

bool ErrorHandler::NextAddedHandler(bool xFirst, ZENTA_ErrorHandlerEx xAfter, AddedHandlerType& xNext)
{
    const std::lock_guard<std::mutex> data(mHandlerDataMutex);
    // The search goes by address and not by iterator, so it works even when the handler just
    // called has removed itself. With handlers at 0x10, 0x20 and 0x30, if the first removes the
    // second, the search after 0x10 finds 0x30.
    const auto next = xFirst ? mAddedHandlers.begin() : mAddedHandlers.upper_bound(xAfter);
    if (next == mAddedHandlers.end())
        return false;
    xNext = *next;
    return true;
}

void ErrorHandler::FireHandlers()
{
    // Copies: a handler that calls the library may record and report errors of its own meanwhile, and
    // every handler of this report must hear this one.
    const int32_t number = mLastErrorNumber;
    if (number == kNoError)
        return;
    const ZENTA_ResultType code = TranslateErrorNumber(number);
    const std::string functionName = mFunctionName;
    const std::string message = mHandlerMessage;

    // Held until the registered handler has returned too. The data mutex is not held during the
    // calls, so a handler can add or remove handlers.
    const DispatchScope dispatch(*this);
    // The next handler is looked up afresh after each call, so a handler removed by an earlier one is not
    // called any more, and none is called twice.
    AddedHandlerType handler {nullptr, nullptr};
    for (bool first = true; NextAddedHandler(first, handler.first, handler); first = false) {
        try {
            handler.first(functionName.c_str(), code, message.c_str(), handler.second);
        } catch (...) {
            // A host's exception must not cross back into its own call.
        }
    }
    if (const ZENTA_ErrorHandler registered = mRegisteredHandler.load()) {
        try {
            registered(functionName.c_str(), code, message.c_str());
        } catch (...) {
        }
    }
}

ZENTA_ResultType ErrorHandler::TranslateErrorNumber(int32_t xNumber) noexcept
{
    // The binary search needs smResultCodeTable sorted by ascending number. lower_bound gives the
    // first entry not below xNumber, so a number missing from the table lands on a neighbour or
    // the end and becomes ZENTA_UNKNOWN_ERROR.
    const auto entry = std::lower_bound(smResultCodeTable.begin(), smResultCodeTable.end(), xNumber,
        [](const ResultCodeEntryType& xEntry, int32_t xKey) { return xEntry.first < xKey; });
    if (entry == smResultCodeTable.end() || entry->first != xNumber)
        return ZENTA_UNKNOWN_ERROR;
    return entry->second;
}

ZENTA_ResultType ErrorHandler::GetResult() const
{
    return TranslateErrorNumber(mLastErrorNumber);
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
