// One value behind a mutex, for a value that one thread replaces while others read it. Any thread may
// use it; a value that Get returned may be replaced right afterwards, so callers work on their copy.
#pragma once

#include <mutex>

namespace Ostrel::Utilities::Tools {

template <typename T> class GuardedValue {
public:
    explicit GuardedValue(const T& xInitial)
        : mValue(xInitial)
    {
    }
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    /// A copy of the value.
    T Get() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValue;
    }

    /// Replaces the value.
    void Set(const T& xValue)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValue = xValue;
    }

private:
    T mValue;
    mutable std::mutex mMutex;
};

} // namespace Ostrel::Utilities::Tools
