// One text per thread, held in the library: the text that ZENTA_GetOption hands out, so that a read on
// one thread leaves the text another thread was given alone. Not in thread-local storage: a
// thread-local object with a destructor would keep a host's dlclose from unloading the library (and
// its unload's cleanup from running).
//
// A library thread's text is held by its mark (LibraryThread) and goes with it, when the thread ends;
// no other thread touches it. A host thread's text is kept in a guarded table that is never destroyed,
// found by the thread's id: it stays after the thread ends, until a later host thread with the same id
// takes it over or ForgetAll drops it at unload. So while a thread lives, no other thread changes or
// frees its text; the entry of an ended host thread is never reached by a library thread that the
// system gave the same id.
//
// Any thread may use it. The table's own lock is held only to find or drop an entry.
#pragma once

#include <string>

namespace Ostrel::Utilities::Tools {

class ThreadText {
public:
    /// The calling thread's text. A library thread's is empty the first time; a host thread's is empty
    /// the first time a thread with its id asks. It stays where it is until the same thread asks to
    /// forget it or, for a library thread, ends; a host thread's at the latest until ForgetAll.
    static std::string& OfCallingThread();
    /// Drops the calling host thread's text; a library thread's stays with its mark.
    static void ForgetCallingThread() noexcept;
    /// Drops every host thread's text; for the unload, once no call can be inside the library.
    static void ForgetAll() noexcept;
};

} // namespace Ostrel::Utilities::Tools
