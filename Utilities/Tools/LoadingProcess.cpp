#include "Utilities/Tools/LoadingProcess.h"

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace Ostrel::Utilities::Tools {

namespace {

// Trivially destructible, so valid at every point of the end of the process.
constinit std::atomic<bool> smForkedChild {false};
constinit std::atomic<pid_t> smLoadingProcess {0};

// Only sets the mark: a child handler runs where only async-signal-safe calls are allowed. There is
// no prepare handler, so a fork never waits for the library.
void OnForkedChild()
{
    smForkedChild.store(true);
}

struct WatchType {
    // At load. The system drops the handler when the library is unloaded.
    WatchType() noexcept
    {
        smLoadingProcess.store(getpid());
        pthread_atfork(nullptr, nullptr, &OnForkedChild);
    }
    WatchType(const WatchType&) = delete;
    WatchType& operator=(const WatchType&) = delete;
};

[[maybe_unused]] const WatchType smWatch;

} // namespace

bool LoadingProcess::IsForkedChild() noexcept
{
    return smForkedChild.load();
}

bool LoadingProcess::IsOther() noexcept
{
    return smForkedChild.load() || getpid() != smLoadingProcess.load();
}

} // namespace Ostrel::Utilities::Tools
