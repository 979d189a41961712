// An entry that stores its value, optionally read-only. Its owner changes a read-only entry by
// adding it again; writes from anyone else are refused. Not thread-safe, like every entry.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/TemplateBaseProperty.h"

#include <boost/any.hpp>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

template <typename T> class Property final : public TemplateBaseProperty<T> {
public:
    Property(const T& xValue, bool xReadOnly)
        : mValue(xValue)
        , mReadOnly(xReadOnly)
    {
    }

    /// Replaces the value by a copy of xValue. The typed operations of the set always hand over the
    /// declared type; no type test is made here. A read-only entry throws VeskException 0x10001 and
    /// keeps its value.
    void Set(const boost::any& xValue) override
    {
        if (mReadOnly)
            throw VeskException(
                PropertyError::ReadOnly, "Property is read only and may not be altered", Here());
        mValue = xValue;
    }

    /// A copy of the value.
    boost::any Get() const override { return mValue; }

private:
    boost::any mValue;
    bool mReadOnly;
};

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
