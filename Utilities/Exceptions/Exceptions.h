// The system's own exceptions. Each is a standard exception (what() is the message) and a
// TraceableException (it carries the locations it was raised at and passed). An exception object
// belongs to the thread that handles it.
#pragma once

#include "Utilities/Exceptions/ExceptionAdapter.h"
#include "Utilities/Exceptions/Location.h"

#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Ostrel::Utilities::Exceptions {

// One own exception per standard exception type. The three bad_ ones accept a message and drop it:
// their what() is the platform's text.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are class names, which take no parentheses.
#define ZENTA_OWN_EXCEPTION(Name, Standard)                                                                  \
    class Name : public ExceptionAdapter<Standard> {                                                         \
    public:                                                                                                  \
        Name(const std::string& xMessage, const std::string& xLocation)                                      \
            : ExceptionAdapter<Standard>(xMessage, xLocation)                                                \
        {                                                                                                    \
        }                                                                                                    \
    }

ZENTA_OWN_EXCEPTION(RuntimeException, std::runtime_error);
ZENTA_OWN_EXCEPTION(OverflowException, std::overflow_error);
ZENTA_OWN_EXCEPTION(UnderflowException, std::underflow_error);
ZENTA_OWN_EXCEPTION(RangeException, std::range_error);
ZENTA_OWN_EXCEPTION(LogicException, std::logic_error);
ZENTA_OWN_EXCEPTION(DomainException, std::domain_error);
ZENTA_OWN_EXCEPTION(InvalidArgumentException, std::invalid_argument);
ZENTA_OWN_EXCEPTION(LengthException, std::length_error);
ZENTA_OWN_EXCEPTION(OutOfRangeException, std::out_of_range);
ZENTA_OWN_EXCEPTION(BadAllocException, std::bad_alloc);
ZENTA_OWN_EXCEPTION(BadTypeidException, std::bad_typeid);
ZENTA_OWN_EXCEPTION(BadCastException, std::bad_cast);

#undef ZENTA_OWN_EXCEPTION
// NOLINTEND(bugprone-macro-parentheses)

/// Raised on access through an empty pointer: "accessed null pointer (" + the run-time type name of T
/// + ")". The pointer only names T.
class NullPointerException : public RuntimeException {
public:
    template <typename T>
    NullPointerException(T*, const std::string& xLocation)
        : RuntimeException(std::string("accessed null pointer (") + typeid(T).name() + ")", xLocation)
    {
    }
};

/// Something the system needs from outside is missing or unusable.
class ResourceException : public RuntimeException {
public:
    ResourceException(const std::string& xMessage, const std::string& xLocation)
        : RuntimeException(xMessage, xLocation)
    {
    }
};

class ResourceNotAvailableException : public ResourceException {
public:
    ResourceNotAvailableException(const std::string& xMessage, const std::string& xLocation)
        : ResourceException(xMessage, xLocation)
    {
    }
};

/// Throws the own exception whose standard type is exactly the dynamic type of xException (a class
/// merely derived from one does not match), with its what() and xLocation; without a match a
/// RuntimeException with the type name, a blank and the what() text. Never returns.
[[noreturn]] void TranslateStdException(const std::string& xLocation, const std::exception& xException);

} // namespace Ostrel::Utilities::Exceptions
