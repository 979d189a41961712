// Ending thread handles. Threads whose owner went on one of the library's own threads (LibraryThread), which
// must not wait for them: each has been told to stop, and is kept here until a host thread or the unload
// joins it, so that no thread still runs the library's code once the library is unloaded. Any thread.
#pragma once

#include <memory>
#include <thread>

namespace Ostrel::Utilities::Tools {

class OrphanThreads {
public:
    /// Keeps xThread until JoinAll. Only when memory runs out is it let go instead.
    static void Adopt(const std::shared_ptr<std::thread>& xThread) noexcept;
    /// Joins every thread kept but the calling one; for a host thread, which may wait for them.
    static void JoinAll() noexcept;
};

/// Joins xThread, or lets it go when it is the calling thread, which cannot join itself, or when the
/// join fails: a handle left joinable would end the process when it goes. Never throws.
void JoinOrLetGo(std::thread& xThread) noexcept;

} // namespace Ostrel::Utilities::Tools
