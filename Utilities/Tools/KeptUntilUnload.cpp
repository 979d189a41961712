#include "Utilities/Tools/KeptUntilUnload.h"

#include <atomic>

namespace Ostrel::Utilities::Tools {

namespace {

// The last object built; each entry names the one built before it. Trivially destructible, so it is
// valid at every point of the end of the process and of the unload.
constinit std::atomic<KeptObjects::EntryType*> smLast {nullptr};

} // namespace

void KeptObjects::Add(EntryType& xEntry) noexcept
{
    EntryType* last = smLast.load();
    do {
        xEntry.next = last;
    } while (!smLast.compare_exchange_weak(last, &xEntry));
}

void KeptObjects::DestroyAll() noexcept
{
    for (EntryType* entry = smLast.exchange(nullptr); entry != nullptr; entry = entry->next)
        entry->destroy(entry->object);
}

} // namespace Ostrel::Utilities::Tools
