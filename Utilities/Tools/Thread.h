// A thread of the library's own (the instrument's event thread, the attach watcher, the message thread)
// on a system handle that this object owns. Unlike std::thread's, the handle can be joined without
// waiting (TryJoin), and once joined it is never touched again, whatever thread the system later gives
// the same handle. A handle that goes while its thread is still joinable goes to the ThreadKeeper,
// which joins the thread once it has ended; nothing is ever detached but when memory runs out.
// One owner at a time; moving hands the thread over.
#pragma once

#include <functional>
#include <utility>

#include <pthread.h>

namespace Ostrel::Utilities::Tools {

class Thread {
public:
    /// No thread.
    Thread() noexcept = default;
    /// Starts xBody(xArguments...) on a new thread that bears the name xName, at most 15 characters,
    /// once this returns: the system shows it (top -H, a debugger) and a thread that it starts inherits
    /// it. A longer name leaves it the name of the starting thread. Everything the body holds (its
    /// arguments included) is destroyed on that thread before it ends. Throws std::system_error when
    /// no thread can be made, as std::thread does.
    template <typename Body, typename... Arguments>
    Thread(const char* xName, Body&& xBody, Arguments&&... xArguments)
    {
        Start(xName,
            std::function<void()>([body = std::forward<Body>(xBody),
                                      ... arguments = std::forward<Arguments>(xArguments)]() mutable {
                std::invoke(body, arguments...);
            }));
    }
    /// A joinable thread goes to the ThreadKeeper.
    ~Thread();
    Thread(Thread&& xOther) noexcept;
    /// A joinable thread held before goes to the ThreadKeeper.
    Thread& operator=(Thread&& xOther) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Whether a thread is held that has not been joined.
    bool Joinable() const noexcept { return mJoinable; }
    /// Whether the held thread is the calling one.
    bool IsCallingThread() const noexcept;
    /// Waits for the thread to end and joins it. The calling thread cannot join itself: it goes to the
    /// ThreadKeeper instead, and so does a thread whose join fails. Nothing held: nothing happens.
    void JoinOrKeep() noexcept;
    /// Joins the thread only if it has really ended (its system thread is gone, not merely its body
    /// returned); never waits. True when the object holds no thread any more.
    bool TryJoin() noexcept;
    /// Lets the thread run on unheld, for the keeper when it has no room left. The object holds no
    /// thread afterwards.
    void Detach() noexcept;

private:
    void Start(const char* xName, std::function<void()> xBody);
    static void* Run(void* xBody) noexcept;

    pthread_t mHandle {};
    bool mJoinable = false;
};

} // namespace Ostrel::Utilities::Tools
