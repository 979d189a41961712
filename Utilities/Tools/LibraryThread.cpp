#include "Utilities/Tools/LibraryThread.h"

#include "Utilities/Tools/ThreadText.h"

namespace Ostrel::Utilities::Tools {

namespace {
// Constant-initialised and trivially destructible: no exit handler per thread.
constinit thread_local bool smMarked = false;
} // namespace

LibraryThread::Mark::Mark() noexcept
{
    smMarked = true;
}

LibraryThread::Mark::~Mark()
{
    ThreadText::ForgetCallingThread();
    smMarked = false;
}

bool LibraryThread::IsCurrent() noexcept
{
    return smMarked;
}

} // namespace Ostrel::Utilities::Tools
