// A reference-counted owning pointer: copies share one object and one use count, and the last copy to
// let go deletes the object. Reaching through an empty pointer raises NullPointerException.
// Not thread-safe: the count is a plain integer, so all copies of one object belong to one thread at a
// time.
#pragma once

#include "Utilities/Exceptions/Exceptions.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Ostrel::Utilities::Tools {

template <typename T> class SmartPointer {
public:
    /// Empty.
    SmartPointer() = default;

    /// Owns xObject with a count of 1; a null xObject gives an empty pointer and allocates nothing.
    explicit SmartPointer(T* xObject)
    {
        if (xObject != nullptr) {
            mCount = new uint16_t(1);
            mObject = xObject;
        }
    }

    /// Shares the other's object. Throws std::overflow_error, leaving both unchanged, when the object
    /// already has as many owners as the count can hold.
    SmartPointer(const SmartPointer& xOther)
        : mCount(xOther.mCount)
        , mObject(xOther.mObject)
    {
        Share();
    }

    ~SmartPointer() { Release(); }

    /// Gives up its own share and shares the other's object; assigning a pointer to itself does nothing.
    SmartPointer& operator=(const SmartPointer& xOther)
    {
        if (this != &xOther) {
            SmartPointer taken(xOther);
            Release();
            std::swap(mCount, taken.mCount);
            std::swap(mObject, taken.mObject);
        }
        return *this;
    }

    /// Assigning 0 makes the pointer empty, deleting the object if this was its last owner. Any other
    /// value throws std::invalid_argument and leaves the pointer as it was.
    SmartPointer& operator=(int32_t xZero)
    {
        if (xZero != 0)
            throw std::invalid_argument("SmartPointer<T>& operator =(long) argument was != Zero");
        Release();
        return *this;
    }

    /// The object; throws NullPointerException when empty.
    T* operator->() const
    {
        return Exceptions::Located(HerePoint(), [&] {
            if (mObject == nullptr)
                throw Exceptions::NullPointerException(mObject, Here());
            return mObject;
        });
    }

    /// The object; throws NullPointerException when empty.
    T& operator*() const
    {
        return *Exceptions::Located(HerePoint(), [&] {
            if (mObject == nullptr)
                throw Exceptions::NullPointerException(mObject, Here());
            return mObject;
        });
    }

    bool IsNull() const { return mObject == nullptr; }

private:
    void Share()
    {
        if (mCount == nullptr)
            return;
        if (*mCount == std::numeric_limits<uint16_t>::max())
            throw std::overflow_error("SmartPointer<T> has too many owners");
        ++*mCount;
    }

    void Release()
    {
        if (mCount == nullptr)
            return;
        if (--*mCount == 0) {
            delete mObject;
            delete mCount;
        }
        mCount = nullptr;
        mObject = nullptr;
    }

    uint16_t* mCount = nullptr;
    T* mObject = nullptr;
};

} // namespace Ostrel::Utilities::Tools
