// An object that is built on first use and lives until the library is unloaded, in storage of its own.
// For what a call or a library thread may still reach while the process ends: the end of the process
// never destroys it (threads that still run go on finding it whole), and the unload destroys every such
// object, the last built first, so that a library loaded and unloaded again and again leaves nothing on
// the heap. Building it is made once, as for any static; any thread.
#pragma once

#include <atomic>
#include <new>
#include <utility>

namespace Ostrel::Utilities::Tools {

/// The objects kept until the unload, in the order they were built. Defined here in full, so that any
/// code that keeps an object (the vocabulary of the colorimetry library, made wherever its header is
/// included) needs nothing more to link; each library and program has its own list.
class KeptObjects {
public:
    struct EntryType {
        EntryType* next = nullptr;
        void* object = nullptr;
        void (*destroy)(void*) noexcept = nullptr;
    };

    /// Adds xEntry, whose object has been built. Any thread; never fails.
    static void Add(EntryType& xEntry) noexcept
    {
        EntryType* last = smLast.load();
        do {
            xEntry.next = last;
        } while (!smLast.compare_exchange_weak(last, &xEntry));
    }

    /// Destroys every object added, the last first. Only the unload calls it, once no other thread runs
    /// the library's code and no call can come; nothing uses those objects afterwards.
    static void DestroyAll() noexcept
    {
        for (EntryType* entry = smLast.exchange(nullptr); entry != nullptr;) {
            // The entry may live in the object's own storage, which its destruction frees.
            EntryType* next = entry->next;
            entry->destroy(entry->object);
            entry = next;
        }
    }

private:
    // The last object built; each entry names the one built before it. Trivially destructible, so it
    // is valid at every point of the end of the process and of the unload.
    static inline constinit std::atomic<EntryType*> smLast {nullptr};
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

/// The same for an object that a name at namespace scope refers to (a reference needs no storage of its
/// own): built on the heap, and deleted with its node by the unload. Any thread; never returns null.
template <typename T, typename... Arguments> T& KeepUntilUnload(Arguments&&... xArguments)
{
    struct NodeType {
        KeptObjects::EntryType entry;
        T object;
    };
    auto* node = new NodeType {{}, T(std::forward<Arguments>(xArguments)...)};
    node->entry.object = node;
    node->entry.destroy = [](void* xNode) noexcept { delete static_cast<NodeType*>(xNode); };
    KeptObjects::Add(node->entry);
    return node->object;
}

} // namespace Ostrel::Utilities::Tools
