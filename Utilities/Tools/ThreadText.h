// One text per thread, held in the library: the text that ZENTA_GetOption hands out, so that a read on
// one thread leaves the text another thread was given alone. Kept in a guarded table that is never
// destroyed rather than in thread-local storage: a thread-local object with a destructor would keep a
// host's dlclose from unloading the library (and its unload's cleanup from running). Entries are on
// the heap: a library thread's goes when the thread ends, every other with ForgetAll at unload.
//
// Any thread may use it. A thread's text is used by that thread alone; the table's own lock is held
// only to find or drop an entry.
#pragma once

#include <string>

namespace Ostrel::Utilities::Tools {

class ThreadText {
public:
    /// The calling thread's text, empty the first time. It stays where it is until the same thread asks
    /// to forget it, or until ForgetAll.
    static std::string& OfCallingThread();
    /// Drops the calling thread's text; for a library thread that ends.
    static void ForgetCallingThread() noexcept;
    /// Drops every thread's text; for the unload, once no call can be inside the library.
    static void ForgetAll() noexcept;
};

} // namespace Ostrel::Utilities::Tools
