#include "DeviceDriver/Vesk/src/SDK/CallGate.h"

#include "Utilities/Tools/Immortal.h"
#include "Utilities/Tools/LibraryThread.h"

#include <mutex>

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

std::recursive_mutex& GateMutex()
{
    static ::Ostrel::Utilities::Tools::Immortal<std::recursive_mutex> smMutex;
    return smMutex.Get();
}

} // namespace

CallGate::CallGate() noexcept
{
    std::recursive_mutex& mutex = GateMutex();
    if (::Ostrel::Utilities::Tools::LibraryThread::IsCurrent()) {
        mHeld = mutex.try_lock();
        return;
    }
    try {
        mutex.lock();
        mHeld = true;
    } catch (...) {
        // Only a broken system fails here; the call is then refused as if another were inside.
    }
}

CallGate::~CallGate()
{
    if (mHeld)
        GateMutex().unlock();
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
