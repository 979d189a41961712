// An object that is built on first use and lives until the library is unloaded, in storage of its own.
// For what a call or a library thread may still reach while the process ends: the end of the process
// never destroys it (threads that still run go on finding it whole), and the unload destroys every such
// object, the last built first, so that a library loaded and unloaded again and again leaves nothing on
// the heap. Building it is made once, as for any static; any thread.
#pragma once

#include <new>
#include <utility>

namespace Ostrel::Utilities::Tools {

/// The objects kept until the unload, in the order they were built.
class KeptObjects {
public:
    struct EntryType {
        EntryType* next = nullptr;
        void* object = nullptr;
        void (*destroy)(void*) noexcept = nullptr;
    };

    /// Adds xEntry, whose object has been built. Any thread; never fails.
    static void Add(EntryType& xEntry) noexcept;
    /// Destroys every object added, the last first. Only the unload calls it, once no other thread runs
    /// the library's code and no call can come; nothing uses those objects afterwards.
    static void DestroyAll() noexcept;
};

template <typename T> class KeptUntilUnload {
public:
    template <typename... Arguments> explicit KeptUntilUnload(Arguments&&... xArguments)
    {
        ::new (static_cast<void*>(mStorage)) T(std::forward<Arguments>(xArguments)...);
        mEntry.object = mStorage;
        mEntry.destroy = &Destroy;
        KeptObjects::Add(mEntry);
    }
    // Destroyed only by KeptObjects::DestroyAll, on purpose.
    ~KeptUntilUnload() = default;
    KeptUntilUnload(const KeptUntilUnload&) = delete;
    KeptUntilUnload& operator=(const KeptUntilUnload&) = delete;

    T& Get() noexcept { return *std::launder(reinterpret_cast<T*>(mStorage)); }

private:
    static void Destroy(void* xObject) noexcept { std::launder(reinterpret_cast<T*>(xObject))->~T(); }

    KeptObjects::EntryType mEntry;
    alignas(T) unsigned char mStorage[sizeof(T)];
};

} // namespace Ostrel::Utilities::Tools
