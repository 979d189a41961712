// The one lock of the C interface. Every exported call holds it from its first trace line to its last,
// so the calls run one at a time, whichever threads the host makes them from. A thread that holds it
// may enter again: an error handler, which runs inside the failing call, may call the library.
//
// A thread of the library's own (a device-message handler calling in) only tries to enter: the thread
// inside may be waiting for that very thread (a reset joins it, a handler change waits for its
// delivery), so its call is refused at once rather than waited for. Unloading and the end of the
// process enter the same way, so that no call is inside while the device manager goes.
//
// Once the end of the process or the unload has begun (Shut), no call gets in any more but on the
// thread that holds the gate already: the end waits for the one call inside, not for a thread that
// calls again and again, and no call comes after it. Once the library has ended (Close), every gate
// on every thread is closed: it enters nothing and waits for nothing, also on a thread that already
// holds the gate, so the call returns at once. In a child forked from the process that loaded the
// library every gate is closed: what the fork copied belongs to the parent.
//
// The mutex is never destroyed: a call or an exit that comes while the process's statics go still
// finds it. There is no condition variable, which an exit could destroy under a waiting thread.
//
// Threads: any; one gate object belongs to the thread that made it.
#pragma once

namespace Ostrel::DeviceDriver::Vesk::SDK {

class CallGate {
public:
    /// Who enters: a call, or the end of the process or the unload, which gets in after Shut.
    enum class EntrantType { Call, End };

    /// Enters: a host thread waits for the thread inside, a library thread tries once.
    explicit CallGate(EntrantType xEntrant = EntrantType::Call) noexcept;
    /// Leaves, if it entered.
    ~CallGate();
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    /// Whether this gate got in. When it did not, another thread is inside and the caller is one of the
    /// library's threads, or the gate is closed: it must do nothing that belongs to the call inside.
    bool IsHeld() const noexcept { return mHeld; }
    /// Whether the library had ended, or begun to end, when this gate came, or did so while it waited:
    /// it did not get in, and the caller must touch nothing of the library's.
    bool IsClosed() const noexcept { return mClosed; }

    /// From now on, for good, only the thread that holds the gate enters again, and the gate of the
    /// end; every other call is closed. For the end of the process and the unload, before they enter.
    static void Shut() noexcept;
    /// Closes every gate from now on, for good; a gate that holds the lock keeps it until it goes. For
    /// the end of the process and the unload.
    static void Close() noexcept;
    /// Whether the end of the process has destroyed what the first call made: the unload hook of a
    /// library that the host links, which runs after that at the end and before it at an unload, tells
    /// the two apart by it. False as long as no call has got in.
    static bool HasTheProcessEndedTheCalls() noexcept;

private:
    bool mHeld = false;
    bool mClosed = false;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
