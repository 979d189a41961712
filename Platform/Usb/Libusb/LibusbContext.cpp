#include "Platform/Usb/Libusb/LibusbContext.h"

#include <libusb.h>

#include <pthread.h>
#include <sys/time.h>

namespace Ostrel::Platform::Usb::Libusb {

namespace {
// The event thread sleeps in poll until an event comes; this only bounds a wait in the unlikely
// case that the stop's wake-up is lost.
constexpr time_t kEventWaitSeconds = 10;
} // namespace

LibusbContext::LibusbContext()
{
    if (libusb_init(&mContext) != LIBUSB_SUCCESS) {
        mContext = nullptr;
        return;
    }
    mEventThread = std::thread([this] { HandleEvents(); });
    // Named as the library's other threads are, so that a host, top -H or a debugger tells it from the
    // host's own, and before it can be counted; a refusal leaves it the name of the thread that made
    // the context.
    static_cast<void>(pthread_setname_np(mEventThread.native_handle(), "zenta-usb"));
}

LibusbContext::~LibusbContext()
{
    if (mContext == nullptr)
        return;
    mStopping = true;
    libusb_interrupt_event_handler(mContext);
    mEventThread.join();
    libusb_exit(mContext);
}

void LibusbContext::HandleEvents()
{
    while (!mStopping) {
        timeval wait {kEventWaitSeconds, 0};
        libusb_handle_events_timeout_completed(mContext, &wait, nullptr);
    }
}

} // namespace Ostrel::Platform::Usb::Libusb
