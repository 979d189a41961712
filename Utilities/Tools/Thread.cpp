#include "Utilities/Tools/Thread.h"

#include "Utilities/Tools/ThreadKeeper.h"

#include <cerrno>
#include <memory>
#include <system_error>

namespace Ostrel::Utilities::Tools {

Thread::~Thread()
{
    if (mJoinable)
        ThreadKeeper::Keep(std::move(*this));
}

Thread::Thread(Thread&& xOther) noexcept
    : mHandle(xOther.mHandle)
    , mJoinable(std::exchange(xOther.mJoinable, false))
{
}

Thread& Thread::operator=(Thread&& xOther) noexcept
{
    if (this != &xOther) {
        if (mJoinable)
            ThreadKeeper::Keep(std::move(*this));
        mHandle = xOther.mHandle;
        mJoinable = std::exchange(xOther.mJoinable, false);
    }
    return *this;
}

bool Thread::IsCallingThread() const noexcept
{
    return mJoinable && pthread_equal(mHandle, pthread_self()) != 0;
}

void Thread::JoinOrKeep() noexcept
{
    if (!mJoinable)
        return;
    if (IsCallingThread() || pthread_join(mHandle, nullptr) != 0) {
        ThreadKeeper::Keep(std::move(*this));
        return;
    }
    mJoinable = false;
}

bool Thread::TryJoin() noexcept
{
    if (!mJoinable)
        return true;
    // Its own thread has not ended; asking would only be refused.
    if (IsCallingThread() || pthread_tryjoin_np(mHandle, nullptr) != 0)
        return false;
    mJoinable = false;
    return true;
}

void Thread::Detach() noexcept
{
    if (mJoinable)
        pthread_detach(mHandle);
    mJoinable = false;
}

void Thread::Start(const char* xName, std::function<void()> xBody)
{
    auto body = std::make_unique<std::function<void()>>(std::move(xBody));
    const int result = pthread_create(&mHandle, nullptr, &Thread::Run, body.get());
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "Can't start a thread");
    // The new thread owns it now.
    static_cast<void>(body.release());
    mJoinable = true;
    // Named here rather than by the thread itself, so that it bears the name before the caller goes on.
    // A name refused leaves the starting thread's.
    static_cast<void>(pthread_setname_np(mHandle, xName));
}

void* Thread::Run(void* xBody) noexcept
{
    // Destroyed here, on this thread, before the thread ends: a join then finds nothing of the body left.
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(xBody));
    (*body)();
    return nullptr;
}

} // namespace Ostrel::Utilities::Tools
