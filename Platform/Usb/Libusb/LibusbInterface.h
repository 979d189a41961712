// The libusb implementation of Interface. Every transfer is asynchronous: the calling thread
// submits it and sleeps until the event thread records its completion, so that Abort can cancel
// it from any thread and transfers on different pipes run side by side.
// Threads: as Interface promises.
#pragma once

#include "Platform/Usb/Interface.h"
#include "Platform/Usb/Libusb/LibusbDeviceHandle.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

struct libusb_transfer;

namespace Ostrel::Platform::Usb::Libusb {

class LibusbInterface : public Interface {
public:
    LibusbInterface(OpenedDevice_ptr xDevice, uint8_t xNumber, std::vector<PipeInfoType> xPipes);
    /// Cancels what is in flight, waits for every completion, then releases the claim.
    ~LibusbInterface() override;
    LibusbInterface(const LibusbInterface&) = delete;
    LibusbInterface& operator=(const LibusbInterface&) = delete;

    ResultType Claim() override;
    uint8_t GetPipeCount() const override;
    ResultType GetPipeInfo(uint8_t xPipe, PipeInfoType& xInfo) const override;
    TransferResultType ControlRequest(
        const SetupType& xSetup, std::span<unsigned char> xData, uint32_t xTimeout) override;
    TransferResultType Read(
        uint8_t xPipe, std::span<unsigned char> xBuffer, const TimeoutsType& xTimeouts) override;
    TransferResultType Write(
        uint8_t xPipe, std::span<const unsigned char> xData, const TimeoutsType& xTimeouts) override;
    ResultType Abort(uint8_t xPipe) override;
    ResultType ClearStall(uint8_t xPipe) override;

    /// One submitted transfer, as the completion callback records it.
    struct FlightType {
        LibusbInterface* owner = nullptr;
        uint8_t pipe = 0;
        bool done = false;
    };

private:
    /// Status (a libusb_transfer_status, or a failed submission as a result) and bytes moved.
    struct OutcomeType {
        ResultType result = ResultType::Success;
        int status = 0;
        size_t length = 0;
    };

    TransferResultType Stream(
        uint8_t xPipe, unsigned char* xData, size_t xSize, const TimeoutsType& xTimeouts, bool xIn);
    OutcomeType Run(libusb_transfer* xTransfer, uint8_t xPipe, uint64_t xGeneration);
    uint64_t GetGeneration(uint8_t xPipe);
    void CancelAndWait(uint8_t xPipe, bool xAllPipes);
    static void OnTransferDone(libusb_transfer* xTransfer);

    OpenedDevice_ptr mDevice;
    uint8_t mNumber;
    std::vector<PipeInfoType> mPipes;
    bool mClaimed = false;

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<uint64_t> mGenerations; ///< per pipe: how many aborts it has seen
    uint64_t mNextFlight = 0;
    std::map<uint64_t, std::pair<FlightType*, libusb_transfer*>> mInFlight;
};

} // namespace Ostrel::Platform::Usb::Libusb
