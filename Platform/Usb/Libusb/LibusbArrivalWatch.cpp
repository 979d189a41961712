/*
 * Turns hot-plug callbacks into a count that WaitForArrival takes down by one per return. The
 * count and the cancel flag share one mutex and one condition variable. Until Register succeeds,
 * only Cancel can end a wait.
 */
#include "Platform/Usb/Libusb/LibusbArrivalWatch.h"

#include "Platform/Usb/Libusb/HandOver.h"
#include "Platform/Usb/Libusb/LibusbResults.h"

#include <libusb.h>

namespace Ostrel::Platform::Usb::Libusb {

namespace {
int LIBUSB_CALL OnHotplug(libusb_context* /*xContext*/, libusb_device* /*xDevice*/,
    libusb_hotplug_event /*xEvent*/, void* xUserData)
{
    TakeOver(xUserData);
    static_cast<LibusbArrivalWatch*>(xUserData)->RecordArrival();
    return 0; // stay registered
}
} // namespace

LibusbArrivalWatch::LibusbArrivalWatch(LibusbContext_ptr xContext)
    : mContext(std::move(xContext))
{
}

LibusbArrivalWatch::~LibusbArrivalWatch()
{
    // After a failed Register, mHandle names no callback of this watch.
    if (mRegistered)
        libusb_hotplug_deregister_callback(mContext->Get(), mHandle);
}

ResultType LibusbArrivalWatch::Register(uint16_t xVendorId, uint16_t xProductId)
{
    // Comes before the registration because the event thread may run OnHotplug before the register
    // call returns.
    HandOver(this);
    // Without LIBUSB_HOTPLUG_ENUMERATE, so that devices already attached are not reported.
    const int error = libusb_hotplug_register_callback(mContext->Get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED,
        0, xVendorId, xProductId, LIBUSB_HOTPLUG_MATCH_ANY, &OnHotplug, this, &mHandle);
    mRegistered = error == LIBUSB_SUCCESS;
    return FromError(error);
}

void LibusbArrivalWatch::RecordArrival()
{
    const std::lock_guard lock(mMutex);
    ++mArrivals;
    mChanged.notify_all();
}

bool LibusbArrivalWatch::WaitForArrival()
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] { return mCancelled || mArrivals > 0; });
    // Cancel outranks counted arrivals: with two pending, the wait still returns false and the
    // count stays 2.
    if (mCancelled)
        return false;
    // Takes one arrival only, so two quick arrivals satisfy two calls.
    --mArrivals;
    return true;
}

void LibusbArrivalWatch::Cancel()
{
    const std::lock_guard lock(mMutex);
    mCancelled = true;
    mChanged.notify_all();
}

} // namespace Ostrel::Platform::Usb::Libusb
