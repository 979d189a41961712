#include "DeviceDriver/Vesk/src/SDK/CallGate.h"

#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/LibraryThread.h"
#include "Utilities/Tools/LoadingProcess.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

std::recursive_mutex& GateMutex()
{
    static ::Ostrel::Utilities::Tools::Immortal<std::recursive_mutex> smMutex;
    return smMutex.Get();
}

// Trivially destructible, so valid at every point of the end of the process.
constinit std::atomic<bool> smClosed {false};
constinit std::atomic<bool> smShut {false};

// The thread that holds the gate (none: a value that no thread has), and how often it has entered;
// written by that thread alone, under the lock. Only that thread can find itself here, so a thread that
// does holds the gate. No thread-local storage: the library is loaded and unloaded as a plug-in.
constinit std::atomic<pthread_t> smOwner {};
std::size_t smDepth = 0;

bool HoldsTheGate() noexcept
{
    return pthread_equal(smOwner.load(), pthread_self()) != 0;
}

constinit std::atomic<bool> smFirstCallMarkGone {false};

// Made at the first call that gets in. The process destroys it at its end before it runs the unload
// hook of a library that the host links, and an unload destroys it after the hook.
struct FirstCallMarkType {
    FirstCallMarkType() = default;
    ~FirstCallMarkType() { smFirstCallMarkGone = true; }
    FirstCallMarkType(const FirstCallMarkType&) = delete;
    FirstCallMarkType& operator=(const FirstCallMarkType&) = delete;
};

void MarkFirstCall() noexcept
{
    [[maybe_unused]] static const FirstCallMarkType smMark;
}

} // namespace

CallGate::CallGate(EntrantType xEntrant) noexcept
{
    // Once shut, only the end itself and a thread that holds the gate already (an error handler calling
    // back from inside the call) get in.
    const bool mayEnterShut = xEntrant == EntrantType::End || HoldsTheGate();
    // A forked child finds the gate as the fork copied it, perhaps locked by a thread it does not have,
    // and the library as its parent's: it enters nothing.
    if (smClosed.load() || (smShut.load() && !mayEnterShut)
        || ::Ostrel::Utilities::Tools::LoadingProcess::IsForkedChild()) {
        mClosed = true;
        return;
    }
    std::recursive_mutex& mutex = GateMutex();
    if (::Ostrel::Utilities::Tools::LibraryThread::IsCurrent()) {
        mHeld = mutex.try_lock();
    } else {
        try {
            mutex.lock();
            mHeld = true;
        } catch (...) {
            // Only a broken system fails here; the call is then refused as if another were inside.
        }
    }
    if (!mHeld)
        return;
    // Closed, or shut, while this gate waited for the thread inside.
    if (smClosed.load() || (smShut.load() && !mayEnterShut)) {
        mutex.unlock();
        mHeld = false;
        mClosed = true;
        return;
    }
    if (smDepth++ == 0)
        smOwner.store(pthread_self());
    MarkFirstCall();
}

bool CallGate::HasTheProcessEndedTheCalls() noexcept
{
    return smFirstCallMarkGone.load();
}

void CallGate::Shut() noexcept
{
    smShut.store(true);
}

void CallGate::Close() noexcept
{
    smClosed.store(true);
}

CallGate::~CallGate()
{
    if (!mHeld)
        return;
    if (--smDepth == 0)
        smOwner.store(pthread_t {});
    GateMutex().unlock();
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
