// An object that is built on first use and never destroyed, in storage of its own rather than on the
// heap. For what a thread may still use while the process ends or the library is unloaded: such an
// object is never torn down under it, no exit handler waits on it, and unloading the library leaks
// nothing of it (its storage goes with the library's image). What it allocates itself must be given
// back by its user. Any thread; building it is made once, as for any static.
#pragma once

#include <new>
#include <utility>

namespace Ostrel::Utilities::Tools {

template <typename T> class Immortal {
public:
    template <typename... Arguments> explicit Immortal(Arguments&&... xArguments)
    {
        ::new (static_cast<void*>(mStorage)) T(std::forward<Arguments>(xArguments)...);
    }
    // The object's destructor is never run, on purpose.
    ~Immortal() = default;
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& Get() noexcept { return *std::launder(reinterpret_cast<T*>(mStorage)); }

private:
    alignas(T) unsigned char mStorage[sizeof(T)];
};

} // namespace Ostrel::Utilities::Tools
