// Marks the threads that the library starts for itself (the instrument's event thread, the attach
// watcher, the message thread), so that code reached from them can tell that it runs on one. The host's
// device-message handlers run on these threads; a call that one of them makes into the library must
// never wait for another thread, which may itself be waiting for the handler's thread to return.
//
// The marks are kept in a guarded table that is never destroyed, not in thread-local storage: the
// library is loaded and unloaded as a plug-in, and thread-local storage of an unloaded library is
// still freed later by whichever thread the system picks. Any thread may ask.
#pragma once

#include <string>

namespace Ostrel::Utilities::Tools {

class LibraryThread {
public:
    /// Marks the constructing thread until the mark goes. Put one first in the body of each of the
    /// library's threads. The mark holds the thread's own text (ThreadText), which goes with it. Only
    /// when memory runs out does the thread stay unmarked. A mark made while the thread is marked
    /// already leaves the first one in charge.
    class Mark {
    public:
        Mark() noexcept;
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;

    private:
        friend class LibraryThread;
        bool mMarked = false;
        // Used by the marked thread alone.
        std::string mText;
    };

    /// Whether the calling thread is one of the library's own.
    static bool IsCurrent() noexcept;
    /// The text held by the calling thread's mark, or nullptr when it has none. Only the calling thread
    /// may use it, and only until its mark goes.
    static std::string* TextOfCurrent() noexcept;
};

} // namespace Ostrel::Utilities::Tools
