// The part of an entry that depends only on its declared type T: its type information and its
// text conversion, shared by stored and dynamic entries. Not thread-safe, like every entry.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/BaseProperty.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/PropertyValueTypes.h"

#include <string>
#include <typeinfo>

#include <boost/any.hpp>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

template <typename T> class TemplateBaseProperty : public BaseProperty {
    static_assert(kIsPropertyValueType<T>, "not a value type of the property store");

public:
    using Reader = ConverterImplementation<T, PropertyTextForm<T>::kReadable>;
    using Writer = ConverterImplementation<T, PropertyTextForm<T>::kWritable>;

    const std::type_info& type() const override { return typeid(T); }

    boost::any FromString(const std::string& xText) const override
    {
        return boost::any(Reader::StringToValue(xText));
    }

    std::string ToString(const boost::any& xValue) const override
    {
        return Writer::ValueToString(boost::any_cast<const T&>(xValue));
    }
};

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
