// Holds every thread that the library lets go: a thread that cannot be waited for where it is stopped
// (it is the calling thread, or the caller is one of the library's own threads, which must not wait
// for another, or a stop gave up on it). Each has been told to stop. A kept thread is joined once it
// has really ended, without ever waiting, at the next host call and at the next let-go; the unload
// waits for those still running, so that no thread runs the library's code once it is unmapped. The
// end of the process is not an unload: there those that have ended are joined, without waiting, and
// one still running is left to the process's end; the end of a forked child joins none, as the threads
// are its parent's. Any thread; the keeper's lock is held only for joins that never wait.
#pragma once

#include "Utilities/Tools/Thread.h"

#include <cstddef>

namespace Ostrel::Utilities::Tools {

class ThreadKeeper {
public:
    /// Keeps xThread until it has ended, then joins those kept that have ended by now. Only when memory
    /// runs out is xThread let go unheld instead. Nothing held: nothing happens.
    static void Keep(Thread&& xThread) noexcept;
    /// Joins, without waiting, every kept thread that has ended; one atomic read when none is kept.
    static void Reap() noexcept;
    /// Joins every kept thread but the calling one, waiting for each, also for those kept meanwhile.
    /// For a host thread only: a library thread must not wait.
    static void JoinAll() noexcept;
    /// For the library's unload hook. At an unload (its last dlclose), which runs the hook before the
    /// library's statics go, joins every kept thread, waiting; at the end of the process, which runs it
    /// after them, and on a library thread, only reaps.
    static void AtUnload() noexcept;
    /// How many threads are kept now.
    static std::size_t Count() noexcept;
};

} // namespace Ostrel::Utilities::Tools
