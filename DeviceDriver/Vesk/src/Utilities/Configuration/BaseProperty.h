// One entry of a property set: a value of one declared type, reached through boost::any so that
// sets can hold entries of every value type side by side, and convertible to and from text so that
// options (which are text) reach typed settings. Entries are shared: a set holds one reference,
// and every lookup hands out another, so an entry outlives its set while a caller holds it.
// Not thread-safe: the store is used by one thread at a time.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/LexicalConversion.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/PropertyError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <memory>
#include <string>
#include <typeinfo>

#include <boost/any.hpp>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

class BaseProperty {
public:
    virtual ~BaseProperty();

    /// Stores xValue. Read-only entries throw VeskException 0x10001; a dynamic entry hands the value
    /// to its setter, whose exceptions pass through.
    virtual void Set(const boost::any& xValue) = 0;
    /// The current value; a dynamic entry may call its getter, whose exceptions pass through.
    virtual boost::any Get() const = 0;
    /// The declared type of the entry, which never changes.
    virtual const std::type_info& type() const = 0;
    /// A value of the declared type made from xText. Throws boost::bad_lexical_cast when the text
    /// does not convert whole, VeskException 0x10004 when the type cannot be read from text.
    virtual boost::any FromString(const std::string& xText) const = 0;
    /// The text of xValue, which must hold the declared type (else boost::bad_any_cast). Throws
    /// VeskException 0x10004 when the type cannot be written as text.
    virtual std::string ToString(const boost::any& xValue) const = 0;

    /// Text conversion of T in one direction: with true the lexical conversion, with false none.
    template <typename T, bool xHasTextForm> struct ConverterImplementation;
};

using BaseProperty_ptr = std::shared_ptr<BaseProperty>;

template <typename T> struct BaseProperty::ConverterImplementation<T, true> {
    static std::string ValueToString(const T& xValue) { return LexicalToString(xValue); }
    static T StringToValue(const std::string& xText) { return LexicalFromString<T>(xText); }
};

template <typename T> struct BaseProperty::ConverterImplementation<T, false> {
    static constexpr const char* kMessage = "Wrong type for TemplateBaseProperty<>";

    [[noreturn]] static std::string ValueToString(const T&)
    {
        throw VeskException(PropertyError::NoTextForm, kMessage, Here());
    }
    [[noreturn]] static T StringToValue(const std::string&)
    {
        throw VeskException(PropertyError::NoTextForm, kMessage, Here());
    }
};

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
