// libusb passes a transfer (and a hot-plug event) from the submitting thread to the event thread
// through the kernel, which ThreadSanitizer cannot see. These mark the hand-over, so that the
// sanitizer checks what our own threads do on either side of it; they compile to nothing
// otherwise.
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Ostrel::Platform::Usb::Libusb {

/// Everything this thread wrote before is visible to the thread that calls TakeOver(xObject).
inline void HandOver([[maybe_unused]] void* xObject)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(xObject);
#endif
}

inline void TakeOver([[maybe_unused]] void* xObject)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(xObject);
#endif
}

} // namespace Ostrel::Platform::Usb::Libusb
