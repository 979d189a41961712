// Makes an own, traceable exception out of a standard exception type E, so that every member of the
// family is both a standard exception and a TraceableException and answers one what(). An exception
// object belongs to the thread that handles it.
#pragma once

#include "Utilities/Exceptions/TraceableException.h"

#include <exception>
#include <sstream>
#include <string>
#include <type_traits>

namespace Ostrel::Utilities::Exceptions {

template <typename E> class StdExceptionAdapter : public E {
public:
    /// E gets its own copy of the message; std::bad_alloc, std::bad_typeid and std::bad_cast carry none
    /// and keep the platform's text.
    explicit StdExceptionAdapter(
        const std::string& xMessage) requires std::is_constructible_v<E, const std::string&> : E(xMessage)
    {
    }

    explicit StdExceptionAdapter(const std::string&) requires std::is_default_constructible_v<E> &&(
        !std::is_constructible_v<E, const std::string&>)
    {
    }

    const char* what() const noexcept override { return doWhat(); }

protected:
    virtual const char* doWhat() const noexcept = 0;

    /// E's own text: the message given at construction, or the platform's text for the bad_ types.
    const char* GetPlainMessage() const noexcept { return E::what(); }
};

template <typename E>
class ExceptionAdapter : public StdExceptionAdapter<E>, public TraceableExceptionAdapter {
public:
    ExceptionAdapter(const std::string& xMessage, const std::string& xLocation)
        : StdExceptionAdapter<E>(xMessage)
        , TraceableExceptionAdapter(xLocation)
    {
    }

    /// The message given at construction (the platform's text for the bad_ types); with the detailed
    /// switch on, followed by a newline and the trace. The text stays valid until the next what() on
    /// this object. Never throws: should the detailed text not fit in memory, the message alone.
    const char* what() const noexcept override
    {
        if (!IsDetailedWhatEnabled())
            return this->GetPlainMessage();
        try {
            std::ostringstream trace;
            PrintTrace(trace);
            mDetailedText = this->GetPlainMessage();
            if (!trace.view().empty()) {
                mDetailedText += '\n';
                mDetailedText += trace.view();
            }
            return mDetailedText.c_str();
        } catch (...) {
            return this->GetPlainMessage();
        }
    }

protected:
    const char* doWhat() const noexcept override { return what(); }
    const char* doGetMessage() const noexcept override { return this->GetPlainMessage(); }

private:
    mutable std::string mDetailedText;
};

} // namespace Ostrel::Utilities::Exceptions
