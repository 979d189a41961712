#include "DeviceDriver/Vesk/src/SDK/CallGate.h"

#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/LibraryThread.h"

#include <atomic>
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

} // namespace

CallGate::CallGate() noexcept
{
    if (smClosed.load()) {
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
    // Closed while this gate waited for the thread inside.
    if (mHeld && smClosed.load()) {
        mutex.unlock();
        mHeld = false;
        mClosed = true;
    }
}

void CallGate::Close() noexcept
{
    smClosed.store(true);
}

CallGate::~CallGate()
{
    if (mHeld)
        GateMutex().unlock();
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
