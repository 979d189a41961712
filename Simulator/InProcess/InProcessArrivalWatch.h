// Counts the instruments plugged into Bus::Instance() after its creation and reports each once.
// Threads: as Platform/Usb/ArrivalWatch.h promises; the bus's listener only counts and wakes.
#pragma once

#include "Platform/Usb/ArrivalWatch.h"
#include "Simulator/Bus.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Ostrel::Simulator::InProcess {

class InProcessArrivalWatch : public Platform::Usb::ArrivalWatch {
public:
    InProcessArrivalWatch(uint16_t xVendorId, uint16_t xProductId);
    ~InProcessArrivalWatch() override;
    bool WaitForArrival() override;
    void Cancel() override;

private:
    struct StateType {
        std::mutex mutex;
        std::condition_variable changed;
        uint64_t arrived = 0;
        uint64_t reported = 0;
        bool cancelled = false;
    };

    const std::shared_ptr<StateType> mState;
    Bus::ListenerId mListener = 0;
};

} // namespace Ostrel::Simulator::InProcess
