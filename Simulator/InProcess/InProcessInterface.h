// The first interface of an opened simulated instrument, with pipes 1 to 3 as its descriptors
// give them. Threads: as Platform/Usb/Interface.h promises: transfers on different pipes run at
// the same time, Abort and ClearStall may come from any thread.
#pragma once

#include "Platform/Usb/Interface.h"
#include "Simulator/InProcess/InProcessDevice.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace Ostrel::Simulator::InProcess {

class InProcessInterface final : public Platform::Usb::Interface {
public:
    explicit InProcessInterface(PluggedType xPlugged);
    ~InProcessInterface() override;

    Platform::Usb::ResultType Claim() override;
    uint8_t GetPipeCount() const override;
    Platform::Usb::ResultType GetPipeInfo(uint8_t xPipe, Platform::Usb::PipeInfoType& xInfo) const override;
    Platform::Usb::TransferResultType ControlRequest(
        const Platform::Usb::SetupType& xSetup, std::span<unsigned char> xData, uint32_t xTimeout) override;
    Platform::Usb::TransferResultType Read(uint8_t xPipe, std::span<unsigned char> xBuffer,
        const Platform::Usb::TimeoutsType& xTimeouts) override;
    Platform::Usb::TransferResultType Write(uint8_t xPipe, std::span<const unsigned char> xData,
        const Platform::Usb::TimeoutsType& xTimeouts) override;
    Platform::Usb::ResultType Abort(uint8_t xPipe) override;
    Platform::Usb::ResultType ClearStall(uint8_t xPipe) override;

private:
    struct PendingType {
        uint8_t pipe;
        InTransfer_ptr transfer;
    };

    const PluggedType mPlugged;
    std::vector<Platform::Usb::PipeInfoType> mPipes;
    std::mutex mMutex;
    std::condition_variable mEnded;
    std::vector<PendingType> mPending;
    bool mClaimed = false;
};

} // namespace Ostrel::Simulator::InProcess
