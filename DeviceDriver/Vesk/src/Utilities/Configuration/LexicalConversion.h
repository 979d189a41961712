// The text forms of property values. Every conversion uses a fresh stream in the classic locale,
// so a host that sets another locale (a decimal comma, digit grouping) changes none of them.
// Free functions without shared state: any thread may call them.
#pragma once

#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <boost/throw_exception.hpp>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

/// The text of xValue as the stream writes it: integers in plain decimal, bool as "0" or "1",
/// floating-point numbers in general notation with one digit more than the type's decimal
/// precision (16 for double, 7 for float). Text is returned unchanged. Does not fail.
template <typename T> std::string LexicalToString(const T& xValue)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return xValue;
    } else {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        if constexpr (std::is_floating_point_v<T>)
            stream.precision(std::numeric_limits<T>::digits10 + 1);
        stream << xValue;
        return stream.str();
    }
}

/// The T that the stream's standard extraction makes of xText, accepted only when the extraction
/// consumes the whole text: no blank before or after, no trailing character. A bool is "0" or "1";
/// an unsigned char is one character, taken as its code. Text is returned unchanged. A negative
/// number is no value of an unsigned type (the stream alone would wrap "-1" round to the maximum).
/// Throws boost::bad_lexical_cast when the text does not convert whole.
template <typename T> T LexicalFromString(const std::string& xText)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return xText;
    } else {
        std::istringstream stream(xText);
        stream.imbue(std::locale::classic());
        stream.unsetf(std::ios::skipws);
        T value {};
        stream >> value;
        bool whole = !stream.fail() && stream.get() == std::istringstream::traits_type::eof();
        if constexpr (
            std::is_integral_v<
                T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, unsigned char>)
            whole = whole && xText.front() != '-';
        if (!whole)
            boost::throw_exception(boost::bad_lexical_cast(typeid(std::string), typeid(T)));
        return value;
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
