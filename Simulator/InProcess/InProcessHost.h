// The in-process connector's Host: lists the instruments of Bus::Instance() and watches it for
// arrivals. Threads: as Platform/Usb/Host.h promises, any thread at any time.
#pragma once

#include "Platform/Usb/Host.h"

namespace Ostrel::Simulator::InProcess {

class InProcessHost : public Platform::Usb::Host {
public:
    std::vector<std::shared_ptr<Platform::Usb::Device>> ListDevices(
        uint16_t xVendorId, uint16_t xProductId) override;
    Platform::Usb::ResultType WatchArrivals(uint16_t xVendorId, uint16_t xProductId,
        std::unique_ptr<Platform::Usb::ArrivalWatch>& xWatch) override;
    uint32_t GetSystemVersion() override;
};

} // namespace Ostrel::Simulator::InProcess
