// An entry backed by a getter and a setter, which run on the calling thread inside the store
// operation and may use the store themselves. With the cache on, a value once computed or written
// is kept and served without calling the getter again. Not thread-safe, like every entry.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/TemplateBaseProperty.h"

#include <functional>

#include <boost/any.hpp>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

template <typename T> class DynamicProperty final : public TemplateBaseProperty<T> {
public:
    /// Computes the value; may be empty.
    using GetterType = std::function<T()>;
    /// Receives written values; empty makes the entry read-only.
    using SetterType = std::function<void(const T&)>;

    DynamicProperty(GetterType xGetter, SetterType xSetter, bool xCache)
        : mGetter(std::move(xGetter))
        , mSetter(std::move(xSetter))
        , mCache(xCache)
    {
    }

    /// Without getter: the kept value when the cache holds one, else VeskException 0x10005. With
    /// getter: the getter's result, computed on every call without cache and once with it. The
    /// getter's exceptions pass through and keep nothing.
    boost::any Get() const override
    {
        if (!mGetter) {
            if (mCache && mCached)
                return mCachedValue;
            throw VeskException(
                PropertyError::DynamicValueNotSet, "Value of dynamic property wasn't set", Here());
        }
        if (!mCache)
            return boost::any(mGetter());
        if (!mCached) {
            mCachedValue = boost::any(mGetter());
            mCached = true;
        }
        return mCachedValue;
    }

    /// Hands the T in xValue to the setter (boost::bad_any_cast when it holds another type); with the
    /// cache on, keeps xValue once the setter has returned. Without setter throws VeskException
    /// 0x10001. A failing setter leaves the cache as it was.
    void Set(const boost::any& xValue) override
    {
        if (!mSetter)
            throw VeskException(
                PropertyError::ReadOnly, "Property is read only and may not be altered", Here());
        mSetter(boost::any_cast<const T&>(xValue));
        if (mCache) {
            mCachedValue = xValue;
            mCached = true;
        }
    }

private:
    GetterType mGetter;
    SetterType mSetter;
    bool mCache;
    mutable boost::any mCachedValue;
    mutable bool mCached = false;
};

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
