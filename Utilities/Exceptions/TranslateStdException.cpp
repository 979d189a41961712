#include "Utilities/Exceptions/Exceptions.h"

namespace Ostrel::Utilities::Exceptions {

namespace {

template <typename Standard, typename Own>
void ThrowIfExactly(const std::string& xLocation, const std::exception& xException)
{
    if (typeid(xException) == typeid(Standard))
        throw Own(xException.what(), xLocation);
}

} // namespace

void TranslateStdException(const std::string& xLocation, const std::exception& xException)
{
    ThrowIfExactly<std::runtime_error, RuntimeException>(xLocation, xException);
    ThrowIfExactly<std::overflow_error, OverflowException>(xLocation, xException);
    ThrowIfExactly<std::underflow_error, UnderflowException>(xLocation, xException);
    ThrowIfExactly<std::range_error, RangeException>(xLocation, xException);
    ThrowIfExactly<std::logic_error, LogicException>(xLocation, xException);
    ThrowIfExactly<std::domain_error, DomainException>(xLocation, xException);
    ThrowIfExactly<std::invalid_argument, InvalidArgumentException>(xLocation, xException);
    ThrowIfExactly<std::length_error, LengthException>(xLocation, xException);
    ThrowIfExactly<std::out_of_range, OutOfRangeException>(xLocation, xException);
    ThrowIfExactly<std::bad_alloc, BadAllocException>(xLocation, xException);
    ThrowIfExactly<std::bad_typeid, BadTypeidException>(xLocation, xException);
    ThrowIfExactly<std::bad_cast, BadCastException>(xLocation, xException);
    throw RuntimeException(std::string(typeid(xException).name()) + " " + xException.what(), xLocation);
}

void RethrowLocated(const std::string& xLocation)
{
    try {
        throw;
    } catch (TraceableException& traceable) {
        traceable.AddLocation(xLocation);
        throw;
    } catch (const std::exception& standard) {
        TranslateStdException(xLocation, standard);
    } catch (...) {
        throw RuntimeException("unkown exception caught", xLocation);
    }
}

} // namespace Ostrel::Utilities::Exceptions
