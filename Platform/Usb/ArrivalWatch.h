// Reports the arrival of devices of one vendor and product id, made by Host::WatchArrivals.
// Threads: one thread waits in WaitForArrival; any thread may call Cancel at any time.
#pragma once

namespace Ostrel::Platform::Usb {

class ArrivalWatch {
public:
    /// Owed by the caller: no thread is inside WaitForArrival (Cancel, then join it).
    virtual ~ArrivalWatch() = default;

    /// Blocks, using no processor time, until a matching device has arrived that this call has
    /// not yet reported, and returns true. Arrivals are counted from the creation of the watch, so
    /// none is lost between two calls; each is reported once. Returns false at once when Cancel
    /// was called before or during the wait, and on every call after it. Runs the caller's thread
    /// only: the report never happens inside a callback of the USB stack.
    virtual bool WaitForArrival() = 0;

    /// Makes the pending and every later WaitForArrival return false. Never blocks for long and
    /// may be called from any thread, more than once, also before the first wait.
    virtual void Cancel() = 0;
};

} // namespace Ostrel::Platform::Usb
