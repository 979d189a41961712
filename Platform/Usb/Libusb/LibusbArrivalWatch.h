// The libusb implementation of ArrivalWatch, on libusb's hot-plug events. The hot-plug callback
// runs on the event thread and only counts the arrival; the waiting thread reports it.
// Threads: as ArrivalWatch promises.
#pragma once

#include "Platform/Usb/ArrivalWatch.h"
#include "Platform/Usb/Libusb/LibusbContext.h"
#include "Platform/Usb/UsbTypes.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Ostrel::Platform::Usb::Libusb {

class LibusbArrivalWatch : public ArrivalWatch {
public:
    explicit LibusbArrivalWatch(LibusbContext_ptr xContext);
    /// Deregisters from libusb; after that the hot-plug callback can no longer run for it.
    ~LibusbArrivalWatch() override;
    LibusbArrivalWatch(const LibusbArrivalWatch&) = delete;
    LibusbArrivalWatch& operator=(const LibusbArrivalWatch&) = delete;

    /// Registers for the arrival of devices with these ids, without those already attached.
    ResultType Register(uint16_t xVendorId, uint16_t xProductId);

    bool WaitForArrival() override;
    void Cancel() override;

    /// Counts one arrival; called by the hot-plug callback on the event thread.
    void RecordArrival();

private:
    LibusbContext_ptr mContext;
    bool mRegistered = false;
    int mHandle = 0;

    std::mutex mMutex;
    std::condition_variable mChanged;
    uint64_t mArrivals = 0;
    bool mCancelled = false;
};

} // namespace Ostrel::Platform::Usb::Libusb
