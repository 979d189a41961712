#include "Platform/Usb/Libusb/LibusbInterface.h"

#include "Platform/Usb/Libusb/HandOver.h"
#include "Platform/Usb/Libusb/LibusbResults.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace Ostrel::Platform::Usb::Libusb {

namespace {

using Clock = std::chrono::steady_clock;

// A read with a no-data time-out goes out in pieces of this size, each timed by that time-out: a
// piece that times out empty is a pause without data, one that times out with data shows the data
// is still flowing. libusb keeps what a timed-out piece received, so nothing is lost.
constexpr size_t kPieceSize = 16384;

constexpr size_t kMaxControlData = std::numeric_limits<uint16_t>::max();

struct TransferDeleter {
    void operator()(libusb_transfer* xTransfer) const { libusb_free_transfer(xTransfer); }
};
using Transfer_ptr = std::unique_ptr<libusb_transfer, TransferDeleter>;

size_t PieceSize(size_t xRemaining, const PipeInfoType& xPipe, const TimeoutsType& xTimeouts)
{
    if (xTimeouts.noDataTimeout == 0)
        return xRemaining;
    size_t piece = kPieceSize;
    if (xPipe.maxPacketSize > 0)
        piece = std::max<size_t>(xPipe.maxPacketSize, piece / xPipe.maxPacketSize * xPipe.maxPacketSize);
    return std::min(xRemaining, piece);
}

} // namespace

LibusbInterface::LibusbInterface(OpenedDevice_ptr xDevice, uint8_t xNumber, std::vector<PipeInfoType> xPipes)
    : mDevice(std::move(xDevice))
    , mNumber(xNumber)
    , mPipes(std::move(xPipes))
    , mGenerations(mPipes.size() + 1, 0)
{
}

LibusbInterface::~LibusbInterface()
{
    CancelAndWait(0, true);
    if (mClaimed)
        libusb_release_interface(mDevice->Get(), mNumber);
}

ResultType LibusbInterface::Claim()
{
    const ResultType result = FromError(libusb_claim_interface(mDevice->Get(), mNumber));
    mClaimed = result == ResultType::Success;
    return result;
}

uint8_t LibusbInterface::GetPipeCount() const
{
    return static_cast<uint8_t>(mPipes.size());
}

ResultType LibusbInterface::GetPipeInfo(uint8_t xPipe, PipeInfoType& xInfo) const
{
    if (xPipe == 0 || xPipe > mPipes.size())
        return ResultType::BadArgument;
    xInfo = mPipes[xPipe - 1];
    return ResultType::Success;
}

TransferResultType LibusbInterface::ControlRequest(
    const SetupType& xSetup, std::span<unsigned char> xData, uint32_t xTimeout)
{
    if (xData.size() > kMaxControlData)
        return {ResultType::BadArgument, 0};
    const bool in = (xSetup.requestType & LIBUSB_ENDPOINT_IN) != 0;
    std::vector<unsigned char> buffer(LIBUSB_CONTROL_SETUP_SIZE + xData.size());
    libusb_fill_control_setup(buffer.data(), xSetup.requestType, xSetup.request, xSetup.value, xSetup.index,
        static_cast<uint16_t>(xData.size()));
    if (!in && !xData.empty())
        std::memcpy(buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, xData.data(), xData.size());
    Transfer_ptr transfer(libusb_alloc_transfer(0));
    if (!transfer)
        return {ResultType::GeneralError, 0};
    libusb_fill_control_transfer(
        transfer.get(), mDevice->Get(), buffer.data(), &LibusbInterface::OnTransferDone, nullptr, xTimeout);
    const OutcomeType outcome = Run(transfer.get(), 0, GetGeneration(0));
    const size_t length = std::min(outcome.length, xData.size());
    if (in && length > 0)
        std::memcpy(xData.data(), buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, length);
    return {outcome.result, length};
}

TransferResultType LibusbInterface::Read(
    uint8_t xPipe, std::span<unsigned char> xBuffer, const TimeoutsType& xTimeouts)
{
    return Stream(xPipe, xBuffer.data(), xBuffer.size(), xTimeouts, true);
}

TransferResultType LibusbInterface::Write(
    uint8_t xPipe, std::span<const unsigned char> xData, const TimeoutsType& xTimeouts)
{
    // libusb takes a mutable buffer for both directions; an OUT transfer only reads it.
    return Stream(xPipe, const_cast<unsigned char*>(xData.data()), xData.size(), xTimeouts, false);
}

TransferResultType LibusbInterface::Stream(
    uint8_t xPipe, unsigned char* xData, size_t xSize, const TimeoutsType& xTimeouts, bool xIn)
{
    PipeInfoType pipe;
    if (GetPipeInfo(xPipe, pipe) != ResultType::Success || pipe.IsIn() != xIn
        || (pipe.kind != TransferKindType::Bulk && pipe.kind != TransferKindType::Interrupt))
        return {ResultType::BadArgument, 0};
    const uint64_t generation = GetGeneration(xPipe);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(xTimeouts.completionTimeout);
    Transfer_ptr transfer(libusb_alloc_transfer(0));
    if (!transfer)
        return {ResultType::GeneralError, 0};

    size_t total = 0;
    while (total < xSize) {
        const size_t piece = PieceSize(xSize - total, pipe, xTimeouts);
        uint32_t timeout = xTimeouts.noDataTimeout;
        if (xTimeouts.completionTimeout != 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return {ResultType::Timeout, total};
            timeout = timeout == 0 ? static_cast<uint32_t>(left)
                                   : std::min<uint32_t>(timeout, static_cast<uint32_t>(left));
        }
        const int length = static_cast<int>(std::min<size_t>(piece, std::numeric_limits<int>::max()));
        if (pipe.kind == TransferKindType::Interrupt)
            libusb_fill_interrupt_transfer(transfer.get(), mDevice->Get(), pipe.address, xData + total,
                length, &LibusbInterface::OnTransferDone, nullptr, timeout);
        else
            libusb_fill_bulk_transfer(transfer.get(), mDevice->Get(), pipe.address, xData + total, length,
                &LibusbInterface::OnTransferDone, nullptr, timeout);
        const OutcomeType outcome = Run(transfer.get(), xPipe, generation);
        total += outcome.length;
        if (outcome.result == ResultType::Timeout) {
            // Data during the piece means it still flows, unless the whole transfer is out of time.
            const bool outOfTime = xTimeouts.completionTimeout != 0 && Clock::now() >= deadline;
            if (outcome.length == 0 || outOfTime || xTimeouts.noDataTimeout == 0)
                return {ResultType::Timeout, total};
            continue;
        }
        if (outcome.result != ResultType::Success)
            return {outcome.result, total};
        if (outcome.length < static_cast<size_t>(length))
            break; // a short packet: the device ended the transfer
    }
    return {ResultType::Success, total};
}

uint64_t LibusbInterface::GetGeneration(uint8_t xPipe)
{
    const std::lock_guard lock(mMutex);
    return mGenerations[xPipe];
}

LibusbInterface::OutcomeType LibusbInterface::Run(
    libusb_transfer* xTransfer, uint8_t xPipe, uint64_t xGeneration)
{
    FlightType flight {this, xPipe, false};
    xTransfer->user_data = &flight;
    std::unique_lock lock(mMutex);
    // Checked under the lock that Abort takes, so that an abort is either seen here or cancels
    // the submitted transfer; it is never lost between the pieces of a read.
    if (mGenerations[xPipe] != xGeneration)
        return {ResultType::Aborted, LIBUSB_TRANSFER_CANCELLED, 0};
    HandOver(xTransfer);
    const int error = libusb_submit_transfer(xTransfer);
    if (error != LIBUSB_SUCCESS)
        return {FromError(error), LIBUSB_TRANSFER_ERROR, 0};
    const uint64_t id = mNextFlight++;
    mInFlight.emplace(id, std::make_pair(&flight, xTransfer));
    mChanged.wait(lock, [&] { return flight.done; });
    mInFlight.erase(id);
    mChanged.notify_all();
    return {FromTransferStatus(xTransfer->status), xTransfer->status,
        static_cast<size_t>(std::max(0, xTransfer->actual_length))};
}

void LIBUSB_CALL LibusbInterface::OnTransferDone(libusb_transfer* xTransfer)
{
    // Runs on the event thread: record and wake, nothing more.
    TakeOver(xTransfer);
    auto* flight = static_cast<FlightType*>(xTransfer->user_data);
    LibusbInterface* owner = flight->owner;
    const std::lock_guard lock(owner->mMutex);
    flight->done = true;
    owner->mChanged.notify_all();
}

ResultType LibusbInterface::Abort(uint8_t xPipe)
{
    if (xPipe > mPipes.size())
        return ResultType::BadArgument;
    if (xPipe == 0)
        return ResultType::Success;
    CancelAndWait(xPipe, false);
    return ResultType::Success;
}

void LibusbInterface::CancelAndWait(uint8_t xPipe, bool xAllPipes)
{
    std::unique_lock lock(mMutex);
    std::vector<uint64_t> cancelled;
    for (std::size_t pipe = 0; pipe < mGenerations.size(); ++pipe)
        if (xAllPipes || pipe == xPipe)
            ++mGenerations[pipe];
    for (const auto& [id, entry] : mInFlight) {
        if (xAllPipes || entry.first->pipe == xPipe) {
            libusb_cancel_transfer(entry.second);
            cancelled.push_back(id);
        }
    }
    mChanged.wait(lock, [&] {
        return std::none_of(
            cancelled.begin(), cancelled.end(), [&](uint64_t xId) { return mInFlight.count(xId) != 0; });
    });
}

ResultType LibusbInterface::ClearStall(uint8_t xPipe)
{
    PipeInfoType pipe;
    if (GetPipeInfo(xPipe, pipe) != ResultType::Success)
        return ResultType::BadArgument;
    return FromError(libusb_clear_halt(mDevice->Get(), pipe.address));
}

} // namespace Ostrel::Platform::Usb::Libusb
