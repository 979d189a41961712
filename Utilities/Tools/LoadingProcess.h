// Tells the process that loaded the library from a child forked from it. Such a child holds a copy of
// the library's state and of its locks, some taken by threads that it does not have, and shares the
// instrument's connection with its parent: the library touches nothing there, neither to end nor to
// connect. A child of fork() is marked by the library's fork handler; one made without the handlers
// (vfork, _Fork) is told by its process id. Any thread.
#pragma once

namespace Ostrel::Utilities::Tools {

class LoadingProcess {
public:
    /// Whether the fork handler marked this process as a child forked since the library was loaded; one
    /// atomic read, for every call.
    static bool IsForkedChild() noexcept;
    /// Whether this is another process than the one that loaded the library, however it was made; a
    /// system call, for the ends.
    static bool IsOther() noexcept;
};

} // namespace Ostrel::Utilities::Tools
