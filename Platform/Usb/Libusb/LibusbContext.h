// A libusb context of our own (the host may use libusb too) and the one thread that handles its
// events. Completions and hot-plug events are handled on that thread only; their callbacks just
// record what happened and wake our waiting threads, which then call libusb themselves.
// Threads: any thread may use it. It is shared by every object made from it and exits libusb
// after the last of them is gone.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

struct libusb_context;

namespace Ostrel::Platform::Usb::Libusb {

class LibusbContext {
public:
    /// A context with its event thread running; Get() is null when libusb could not start.
    LibusbContext();
    /// Stops the event thread, then leaves libusb. Owed: no transfer in flight.
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* Get() const { return mContext; }

private:
    void HandleEvents();

    libusb_context* mContext = nullptr;
    std::atomic<bool> mStopping {false};
    std::thread mEventThread;
};

using LibusbContext_ptr = std::shared_ptr<LibusbContext>;

} // namespace Ostrel::Platform::Usb::Libusb
