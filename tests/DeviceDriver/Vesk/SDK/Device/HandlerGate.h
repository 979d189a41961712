// A gate for a test's message handler: the handler waits in it, holding up the library's message
// thread, until the test lets one call pass or opens the gate for good. Any thread; one gate per
// process.
#pragma once

#include <condition_variable>
#include <mutex>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

class HandlerGate {
public:
    /// Called by the handler: returns once a pass is granted (using it up) or the gate is open.
    static void Wait()
    {
        std::unique_lock lock(smMutex);
        smCondition.wait(lock, [] { return smOpen || smPasses > 0; });
        if (smPasses > 0)
            --smPasses;
    }
    /// Lets one waiting or later call through.
    static void Pass()
    {
        std::lock_guard lock(smMutex);
        ++smPasses;
        smCondition.notify_all();
    }
    /// Lets every call through until Close.
    static void Open()
    {
        std::lock_guard lock(smMutex);
        smOpen = true;
        smCondition.notify_all();
    }
    /// Closes the gate and takes back the passes not used.
    static void Close()
    {
        std::lock_guard lock(smMutex);
        smOpen = false;
        smPasses = 0;
    }

private:
    static inline std::mutex smMutex;
    static inline std::condition_variable smCondition;
    static inline bool smOpen = false;
    static inline int smPasses = 0;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
