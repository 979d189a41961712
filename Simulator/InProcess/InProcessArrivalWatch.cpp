#include "Simulator/InProcess/InProcessArrivalWatch.h"

namespace Ostrel::Simulator::InProcess {

namespace {

uint16_t DescriptorU16(const ByteVector& xDescriptor, std::size_t xOffset)
{
    return static_cast<uint16_t>(xDescriptor[xOffset] | xDescriptor[xOffset + 1] << 8);
}

} // namespace

InProcessArrivalWatch::InProcessArrivalWatch(uint16_t xVendorId, uint16_t xProductId)
    : mState(std::make_shared<StateType>())
{
    std::weak_ptr<StateType> weak = mState;
    mListener = Bus::Instance().AddListener(
        [weak, xVendorId, xProductId](const Instrument_ptr& xInstrument, bool xArrived) {
            const std::shared_ptr<StateType> state = weak.lock();
            if (!state || !xArrived)
                return;
            const ByteVector descriptor = xInstrument->GetDeviceDescriptor();
            if (DescriptorU16(descriptor, 8) != xVendorId || DescriptorU16(descriptor, 10) != xProductId)
                return;
            std::lock_guard lock(state->mutex);
            ++state->arrived;
            state->changed.notify_all();
        });
}

InProcessArrivalWatch::~InProcessArrivalWatch()
{
    Bus::Instance().RemoveListener(mListener);
}

bool InProcessArrivalWatch::WaitForArrival()
{
    std::unique_lock lock(mState->mutex);
    mState->changed.wait(lock, [&] { return mState->cancelled || mState->arrived > mState->reported; });
    if (mState->cancelled)
        return false;
    ++mState->reported;
    return true;
}

void InProcessArrivalWatch::Cancel()
{
    std::lock_guard lock(mState->mutex);
    mState->cancelled = true;
    mState->changed.notify_all();
}

} // namespace Ostrel::Simulator::InProcess
