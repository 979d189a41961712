/*
 * Talks to one instrument over the system's USB services. Opening picks a device by its ids and an
 * index, sets its configuration on newer systems, claims its first interface and then empties the
 * data and event pipes, so a failure at any step leaves the object closed. Transfers go through
 * the claimed interface, and a null interface handle is what the methods take as "not open".
 * Failed transfers are logged and then thrown as VeskException; the reads on pipes other than the
 * event pipe first abort, wait and drain, so that late data does not reach the next request.
 */
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/UsbLogText.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/Sleep.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

using Platform::Usb::ResultType;

namespace {

// The request type of a setup packet: bit 7 set means towards the host, bits 6 and 5 holding 2
// mean a vendor request, and the low bits 0 address the device as a whole. 0xC0 and 0x40 therefore
// differ in the direction alone.
constexpr uint8_t kDeviceToHostVendor = 0xC0;
constexpr uint8_t kHostToDeviceVendor = 0x40;
// CLEAR_FEATURE(ENDPOINT_HALT) to an endpoint (USB 2.0, 9.4.1).
constexpr uint8_t kToEndpointStandard = 0x02;
constexpr uint8_t kClearFeature = 1;
constexpr uint16_t kEndpointHalt = 0;

constexpr uint32_t kPauseBeforeRequestMs = 5;
constexpr std::size_t kMaxControlLength = 0xFFFF;
// Reads on this pipe have no time limit and no clean-up after a failure, and draining it has its
// own limits.
constexpr uint8_t kEventPipe = 3;
// Close aborts these in this order and passes over a pipe that fails.
constexpr std::array<uint8_t, 3> kPipesClosed {1, 2, 3};
// The comparison is strictly greater, so 0x1048 itself still takes the older path and 0x1050 the
// newer one.
constexpr int32_t kLastOlderVersion = 0x1048;

constexpr uint8_t kDataPipe = 1;
// What a drain waits for: no data for this long. An answer comes as one stream, so a pause of
// 50 ms on the data pipe means it has ended or not begun; the events on pipe 3 are queued whole
// and waiting.
constexpr uint32_t kDataQuietMs = 50;
constexpr uint32_t kEventQuietMs = 20;
// A drain reads in whole packets: a read shorter than a packet that arrives overflows, and the
// rest of that packet is lost.
constexpr std::size_t kDrainReadBytes = 16384;
// The most a drain takes before it gives up on a pipe that never goes quiet: some 15,000 records,
// or ten seconds; on the event pipe, which carries what the user does now as well as what came
// before, 512 events.
constexpr std::size_t kDrainByteCap = std::size_t {4} << 20;
// 4096 bytes, less than one drain read asks for: the cap is tested after a read, so a single read
// may already pass it.
constexpr std::size_t kEventDrainByteCap = 512 * 8;
constexpr auto kDrainTimeCap = std::chrono::seconds(10);
// A completion time-out of none, or held at the largest value, tells no known length to wait out.
constexpr uint32_t kNoCompletion = 0xFFFFFFFF;

struct UsbErrorTextType {
    ResultType code;
    const char* text;
};

// Searched from the top for an equal code, so the order matters only if a code appears twice. A
// code that is not listed gets the numeric text of GetUsbErrorText.
constexpr std::array kUsbErrorTexts {
    UsbErrorTextType {ResultType::Success, "no error"},
    UsbErrorTextType {ResultType::GeneralError, "general error"},
    UsbErrorTextType {ResultType::BadArgument, "invalid argument"},
    UsbErrorTextType {ResultType::ExclusiveAccess, "device already open by other process"},
    UsbErrorTextType {ResultType::Timeout, "I/O Timeout"},
    UsbErrorTextType {ResultType::NotPermitted, "no permission to access the USB device node"},
    UsbErrorTextType {ResultType::Overrun, "data overrun"},
    UsbErrorTextType {ResultType::Aborted, "transaction aborted"},
    UsbErrorTextType {ResultType::NotResponding, "device not responding"},
    UsbErrorTextType {ResultType::PipeStalled, "Pipe has stalled, error needs to be cleared"},
    UsbErrorTextType {ResultType::TransactionTimeout, "transaction timed out"},
    UsbErrorTextType {static_cast<ResultType>(0xE000405F), "no async port has been opened for interface"},
};

// Used for the log line of DeviceIo alone: a request without a name here is still sent.
const char* RequestName(int16_t xRequest)
{
    switch (xRequest) {
    case 0x80:
        return "Measure";
    case 0x81:
        return "ReadFlash";
    case 0x82:
        return "WriteFlash";
    case 0x83:
        return "EraseFlash";
    case 0x85:
        return "GetVersionString";
    case 0x86:
        return "GetFirmwareParameter";
    case 0x87:
        return "GetDeviceStatus";
    case 0x88:
        return "RAMDownload";
    case 0x89:
        return "FirmwareUpdate";
    case 0x8a:
        return "GetChipID";
    case 0x8d:
        return "SetIndicatorLED";
    case 0x8e:
        return "SimulateEvent";
    case 0x8f:
        return "GetInitializationParameter";
    default:
        return "unknwonCommand";
    }
}

std::string Text(ResultType xResult)
{
    return USBDevice_MacOSX::GetUsbErrorText(static_cast<uint32_t>(xResult));
}

bool IsTimeout(ResultType xResult)
{
    return xResult == ResultType::Timeout || xResult == ResultType::TransactionTimeout;
}

/// The value of a handle in log lines: its low 32 bits.
uint32_t HandleValue(const void* xHandle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(xHandle));
}

/// A time-out as the messages' "%ld" shows it: a long has 32 bits, so the wait without end
/// (0xFFFFFFFF) reads -1.
long AsLong(uint32_t xValue)
{
    return static_cast<int32_t>(xValue);
}

// For the static methods, which have no object whose Log they could call.
void LogComponent(const std::string& xText)
{
    Utilities::InterfaceLogger(USBDevice::kLogCategory).Log(xText);
}

} // namespace

std::atomic<int32_t> USBDevice_MacOSX::smOsVersion {0};

// The ids are taken as they come. One outside 16 bits shows up at Open, where the device list
// stays empty and "No devices connected" is thrown.
USBDevice_MacOSX::USBDevice_MacOSX(int32_t xVendorId, int32_t xProductId)
    : mVendorId(xVendorId)
    , mProductId(xProductId)
{
}

USBDevice_MacOSX::~USBDevice_MacOSX()
{
    // Named with its class because a virtual call in a destructor would not reach a derived class
    // anyway. An exception that left the destructor would end the process, so it is swallowed.
    try {
        USBDevice_MacOSX::Close();
    } catch (...) {
    }
}

// The index counts from 0 in the order of the device list. With two devices, index 1 passes over
// the first and opens the second. Opening an object that is already open closes it first, even if
// the new opening then fails.
void USBDevice_MacOSX::Open(int16_t xDeviceIndex)
{
    if (mDeviceHandle || mInterfaceHandle)
        Close();
    std::vector<std::shared_ptr<Platform::Usb::Device>> devices;
    GetMatchingDevices(mVendorId, mProductId, devices);
    int16_t counter = 0;
    for (const auto& device : devices) {
        if (counter == xDeviceIndex) {
            DealWithDevice(device);
            // Before the opening is logged, so that the line appears for a device that is ready
            // for requests. If this throws, the device has been closed again.
            EmptyPipesAtOpening();
            Log(1, Format("Device opened: 0x%08X", HandleValue(mInterfaceHandle.get())));
            break;
        }
        ++counter;
    }
    // Set exactly when the loop reached the index, since a failure on the way leaves by exception.
    if (mInterfaceHandle)
        return;
    // The counter stays 0 only if the list was empty or its first device was taken, and the second
    // case has returned above. With two devices and index 2 it ends at 2, and the message below
    // applies; so it does for a negative index.
    if (counter == 0)
        throw VeskException(LowLevelError::NoDevice, "No devices connected", Here());
    throw VeskException(LowLevelError::NoDevice, "No such device connected", Here());
}

// Either ends with both handles set or throws with both empty.
void USBDevice_MacOSX::DealWithDevice(const std::shared_ptr<Platform::Usb::Device>& xDevice)
{
    try {
        if (xDevice->GetVendorId() != mVendorId || xDevice->GetProductId() != mProductId)
            throw VeskException(LowLevelError::OpenFailed, "Found unwanted device", Here());
        const ResultType opened = xDevice->Open(mDeviceHandle);
        if (opened != ResultType::Success)
            throw VeskException(
                LowLevelError::OpenFailed, "Unable to open device (" + Text(opened) + ")", Here());
        // Before the interface is looked up, because in USB the interfaces and their endpoints
        // belong to the configuration that is set.
        ConfigureDevice();
        std::unique_ptr<Platform::Usb::Interface> interface;
        const ResultType found = mDeviceHandle->GetFirstInterface(interface);
        if (found != ResultType::Success)
            throw VeskException(LowLevelError::OpenFailed,
                "Unable to create interface iterator (" + Text(found) + ")", Here());
        // Success with no interface is possible as far as this check goes; without it the claim
        // would be called through a null pointer.
        if (!interface)
            throw VeskException(LowLevelError::OpenFailed, "Unable to get interface iterator", Here());
        DealWithInterface(std::move(interface));
    } catch (...) {
        // The interface handle needs no reset here: it was either not yet set, or Close has
        // already dropped it after a refused claim. In that case this reset finds nothing left to
        // do.
        mDeviceHandle.reset();
        throw;
    }
}

void USBDevice_MacOSX::ConfigureDevice()
{
    if (!IsOsNewerThan1048())
        return;
    uint8_t count = 0;
    const ResultType counted = mDeviceHandle->GetConfigurationCount(count);
    // A count of 0 is refused too, since there would be no index 0 to ask for below.
    if (counted != ResultType::Success || count == 0)
        throw VeskException(LowLevelError::OpenFailed,
            "Unable to obtain the number of configurations (" + Text(counted) + ")", Here());
    uint8_t value = 0;
    // Index and value are different things: the configuration is looked up by its position, 0, but
    // has to be set by the value in its descriptor, which need not be 0.
    const ResultType described = mDeviceHandle->GetConfigurationValue(0, value);
    if (described != ResultType::Success)
        throw VeskException(LowLevelError::OpenFailed,
            "Unable to get config descriptor for index 0 (" + Text(described) + ")", Here());
    const ResultType set = mDeviceHandle->SetConfiguration(value);
    if (set != ResultType::Success)
        throw VeskException(
            LowLevelError::OpenFailed, "Unable to set the configuration (" + Text(set) + ")", Here());
    Log(1, Format("SetConfiguration on device 0x%08X", HandleValue(mDeviceHandle.get())));
}

void USBDevice_MacOSX::DealWithInterface(std::unique_ptr<Platform::Usb::Interface> xInterface)
{
    // Stored before the claim so that Close can release the interface and the device together if
    // the claim is refused.
    mInterfaceHandle = std::move(xInterface);
    const ResultType claimed = mInterfaceHandle->Claim();
    if (claimed == ResultType::Success)
        return;
    // The aborts in here may fail on an unclaimed interface; Close ignores that, and the result of
    // the claim is the one reported below.
    Close();
    if (claimed == ResultType::ExclusiveAccess)
        throw VeskException(LowLevelError::OpenFailed, "Device already open by other process", Here());
    throw VeskException(
        LowLevelError::OpenFailed, "Unable to open interface (" + Text(claimed) + ")", Here());
}

// May be called at any time and repeatedly: what is already empty is skipped. The interface goes
// before the device handle it was obtained from.
void USBDevice_MacOSX::Close()
{
    if (mInterfaceHandle) {
        // The try stands inside the loop, so that a failure on pipe 1 does not keep pipes 2 and 3
        // from being aborted.
        for (uint8_t pipe : kPipesClosed) {
            try {
                Abort(pipe);
            } catch (...) {
            }
        }
        // Taken before the reset, because the log line is written when the handle no longer
        // exists.
        const uint32_t handle = HandleValue(mInterfaceHandle.get());
        mInterfaceHandle.reset();
        // Closing never fails, not even for the logging library.
        try {
            Log(1, Format("Device closed: 0x%08X", handle));
        } catch (...) {
        }
    }
    mDeviceHandle.reset();
}

// The size of xData is the length of the transfer in both directions: for an answer the caller
// sizes the buffer beforehand.
void USBDevice_MacOSX::DeviceIo(
    int16_t xRequest, uint32_t xValue, uint32_t xIndex, char xDirection, ByteVector& xData)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    ::Ostrel::Utilities::Tools::Sleep(kPauseBeforeRequestMs);
    const bool deviceToHost = xDirection != 0;
    Platform::Usb::SetupType setup;
    setup.requestType = deviceToHost ? kDeviceToHostVendor : kHostToDeviceVendor;
    setup.request = static_cast<uint8_t>(xRequest);
    setup.value = static_cast<uint16_t>(xValue);
    setup.index = static_cast<uint16_t>(xIndex);

    std::string line
        = std::string("ControlRequest '") + RequestName(xRequest) + "' (" + Format("0x%02X", xRequest);
    // Only outgoing bytes are shown here. For a request towards the host the buffer holds nothing
    // of interest yet, and its content goes into the outcome line instead.
    if (!deviceToHost && !xData.empty())
        line += " '" + ByteList(xData) + "'";
    line += Format(", %ld)", static_cast<long>(xData.size()));
    // Written before the transfer, so that the log names the request even if the transfer does not
    // come back.
    Log(1, line);

    // wLength has 16 bits: a longer buffer is refused rather than sent with its length cut.
    const Platform::Usb::TransferResultType result = xData.size() > kMaxControlLength
        ? Platform::Usb::TransferResultType {ResultType::BadArgument, 0}
        : mInterfaceHandle->ControlRequest(setup, xData, 0);

    // A refused length comes the same way without any transfer: it is logged as "invalid argument"
    // and thrown as IoFailed.
    std::string outcome = "\terr: " + Text(result.result);
    if (deviceToHost && !xData.empty())
        outcome += " - '" + ByteList(xData) + "'";
    Log(1, outcome);
    if (result.result != ResultType::Success)
        throw VeskException(
            LowLevelError::IoFailed, "Device IO failed (" + Text(result.result) + ")", Here());
}

// Ends the transfers on the pipe and then brings both ends back into step. Close, RecoverPipe and
// the opening all rely on both parts.
void USBDevice_MacOSX::Abort(uint8_t xPipe)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    const ResultType aborted = mInterfaceHandle->Abort(xPipe);
    Log(1, Format("Abort pipe %d", xPipe));
    if (aborted != ResultType::Success)
        throw VeskException(LowLevelError::AbortFailed, "Device abort failed", Here());
    // USB packets alternate between DATA0 and DATA1. After an abort the two ends may disagree on
    // which comes next, and a packet with the wrong one is discarded as a repeat; clearing the
    // halt starts the device's endpoint at DATA0 again.
    ResetDataToggleBitOnDevice(xPipe);
}

void USBDevice_MacOSX::ResetDataToggleBitOnDevice(int16_t xPipe)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    const auto pipe = static_cast<uint8_t>(xPipe);
    ResultType cleared = ResultType::Success;
    if (IsOsNewerThan1048()) {
        cleared = mInterfaceHandle->ClearStall(pipe);
    } else {
        // The endpoint is named by the address its descriptor gives, for every pipe.
        Platform::Usb::PipeInfoType info;
        // The pipe number alone would not do: an endpoint's address carries its direction in bit
        // 7, so endpoint 1 towards the host is 0x81, not 1.
        cleared = mInterfaceHandle->GetPipeInfo(pipe, info);
        if (cleared == ResultType::Success) {
            const Platform::Usb::SetupType setup {
                kToEndpointStandard, kClearFeature, kEndpointHalt, info.address};
            cleared = mInterfaceHandle->ControlRequest(setup, {}, 0).result;
        }
    }
    // Logged before the result is tested, so the line appears for a failure as well.
    Log(1, Format("ClearPipeStallBothEnds: 0x%08X (%d)", HandleValue(mInterfaceHandle.get()), xPipe));
    if (cleared != ResultType::Success)
        throw VeskException(LowLevelError::StallNotCleared, "ClearPipeStallBothEnds", Here());
}

void USBDevice_MacOSX::EmptyPipesAtOpening()
{
    try {
        // The abort comes first: it clears a stall that would otherwise make the reads of the
        // drain fail.
        for (const uint8_t pipe : {kDataPipe, kEventPipe}) {
            Abort(pipe);
            Drain(pipe);
        }
    } catch (...) {
        // Open must not leave a claimed device behind when it throws, or other processes would
        // find it taken.
        Close();
        throw;
    }
}

// Reads and throws away what the pipe delivers until it goes quiet, and returns the number of
// bytes dropped. A pipe that leads to the device, or one whose details cannot be had, counts as
// empty and gives 0.
std::size_t USBDevice_MacOSX::Drain(uint8_t xPipe)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    Platform::Usb::PipeInfoType info;
    if (mInterfaceHandle->GetPipeInfo(xPipe, info) != ResultType::Success || !info.IsIn())
        return 0;
    // At least 1, since the next line divides by it.
    const std::size_t packet = std::max<std::size_t>(info.maxPacketSize, 1);
    // Rounds down to whole packets, but never below one: packets of 512 bytes give 16384, packets
    // of 1000 give 16000, and one of 20000 gives 20000.
    ByteVector buffer(std::max<std::size_t>(kDrainReadBytes / packet, 1) * packet, 0);
    const bool events = xPipe == kEventPipe;
    const uint32_t quiet = events ? kEventQuietMs : kDataQuietMs;
    const std::size_t cap = events ? kEventDrainByteCap : kDrainByteCap;
    const auto deadline = std::chrono::steady_clock::now() + kDrainTimeCap;
    std::size_t dropped = 0;
    for (;;) {
        const Platform::Usb::TransferResultType result = mInterfaceHandle->Read(xPipe, buffer, {quiet, 0});
        // Counted before the result is looked at, because a read that times out or fails may still
        // have delivered bytes.
        dropped += result.length;
        // A time-out is the quiet looked for; a device that is gone has nothing left to drop.
        // A zero-length packet ends one answer, not the queue.
        if (result.result == ResultType::Timeout || result.result == ResultType::NotResponding)
            break;
        // Other failures are cleared and the loop goes on. If they keep coming without data, the
        // deadline is what ends it.
        if (result.result != ResultType::Success)
            mInterfaceHandle->ClearStall(xPipe);
        if (dropped < cap && std::chrono::steady_clock::now() < deadline)
            continue;
        // Events may keep coming for as long as the user acts, so a busy event pipe is no error. A
        // data pipe that never goes quiet is one: it fails the opening, whereas RecoverPipe and
        // ReadUnknownSize swallow it.
        if (events)
            break;
        throw VeskException(LowLevelError::OpenFailed,
            Format("Unable to empty pipe %d: the instrument keeps sending (%ld bytes)", xPipe,
                static_cast<long>(dropped)),
            Here());
    }
    if (dropped > 0)
        Log(1, Format("Dropped %ld bytes left on pipe %d", static_cast<long>(dropped), xPipe));
    return dropped;
}

// The order matters: the abort stops the failed transfer, the wait gives the instrument time to
// finish sending, and the drain then drops what came. Drained at once, a late part of the answer
// could land in the next read.
void USBDevice_MacOSX::RecoverPipe(uint8_t xPipe, uint32_t xWaitMs)
{
    try {
        // The stall cannot be cleared on a device that is gone: nothing is then waited for.
        Abort(xPipe);
        ::Ostrel::Utilities::Tools::Sleep(xWaitMs);
        Drain(xPipe);
    } catch (...) {
        // The failure that asked for the clean-up is the one to report.
    }
}

void USBDevice_MacOSX::RecoverAfterRead(uint8_t xPipe, ResultType xResult,
    std::chrono::steady_clock::time_point xStart, const USBTimeoutType& xTimeouts)
{
    if (xResult == ResultType::NotResponding) {
        USBDevice::RecoverPipe(xPipe, 0);
        return;
    }
    // With a completion time-out of 5000 ms and a failure after 1200 ms, 3800 ms are left. After
    // 5200 ms nothing is left, and the test before the subtraction keeps the negative difference
    // from becoming a huge unsigned wait.
    uint32_t left = 0;
    if (xTimeouts.completionTimeout != 0 && xTimeouts.completionTimeout != kNoCompletion) {
        const auto taken
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - xStart)
                  .count();
        if (taken < xTimeouts.completionTimeout)
            left = static_cast<uint32_t>(xTimeouts.completionTimeout - taken);
    }
    RecoverPipe(xPipe, left);
}

// The buffer's size is the exact number of bytes expected: a transfer that succeeds but brings
// fewer counts as failed.
void USBDevice_MacOSX::Read(uint8_t xPipe, ByteVector& xBuffer, const USBTimeoutType& xTimeouts)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    const std::size_t expected = xBuffer.size();
    Log(1, Format("Start read %ld bytes on pipe %d...", static_cast<long>(expected), xPipe));
    // The event pipe waits for as long as it takes: events come when the user acts.
    Platform::Usb::TimeoutsType timeouts {xTimeouts.noDataTimeout, xTimeouts.completionTimeout};
    if (xPipe == kEventPipe)
        timeouts = {};
    // Taken before the transfer, so that the clean-up can tell how much of the completion time-out
    // has been used.
    const auto start = std::chrono::steady_clock::now();
    const Platform::Usb::TransferResultType result = mInterfaceHandle->Read(xPipe, xBuffer, timeouts);
    const std::string error = Text(result.result);
    Log(1,
        Format("\terr: %s - %ld bytes read with timeout %ld/%ld", error.c_str(),
            static_cast<long>(result.length), AsLong(xTimeouts.noDataTimeout),
            AsLong(xTimeouts.completionTimeout)));
    if (result.result != ResultType::Success || result.length != expected) {
        // Not for the event pipe, where the drain would throw away events still waiting to be
        // read. For the others it runs before the exception, so the caller gets control back only
        // after the wait and the drain.
        if (xPipe != kEventPipe)
            RecoverAfterRead(xPipe, result.result, start, xTimeouts);
        throw VeskException(LowLevelError::ReadFailed,
            Format("Device read failed on pipe %d: %ld of %ld bytes read with timeout %ld/%ld: %s", xPipe,
                static_cast<long>(result.length), static_cast<long>(expected),
                AsLong(xTimeouts.noDataTimeout), AsLong(xTimeouts.completionTimeout), error.c_str()),
            Here());
    }
    // Asked first to save building the dump of a large buffer that nobody would see.
    if (IsLoggingAvailable())
        Log(0, ByteDump(xBuffer));
}

// Reads until a chunk comes back short. With chunks of 1000 bytes, an answer of 2500 gives 1000,
// 1000 and 500. One of exactly 2000 fills two chunks, and the end then shows as a third, empty
// one, from a zero-length packet or a time-out; callers must expect it.
void USBDevice_MacOSX::ReadUnknownSize(
    uint8_t xPipe, std::list<ByteVector>& xChunks, std::size_t xChunkSize, const USBTimeoutType& xTimeouts)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    // With a size of 0 no chunk could ever be shorter than asked for, and the loop would have no
    // regular end.
    if (xChunkSize == 0)
        throw ::Ostrel::Utilities::Exceptions::InvalidArgumentException(
            "The chunk size must be greater than 0", Here());
    xChunks.clear();
    const Platform::Usb::TimeoutsType timeouts {xTimeouts.noDataTimeout, xTimeouts.completionTimeout};
    for (;;) {
        ByteVector chunk(xChunkSize, 0);
        Log(1, Format("Read %ld bytes...", static_cast<long>(xChunkSize)));
        const auto start = std::chrono::steady_clock::now();
        const Platform::Usb::TransferResultType result = mInterfaceHandle->Read(xPipe, chunk, timeouts);
        const std::string error = Text(result.result);
        Log(1,
            Format("\terr: %s - %ld bytes read with timeout %ld/%ld", error.c_str(),
                static_cast<long>(result.length), AsLong(xTimeouts.noDataTimeout),
                AsLong(xTimeouts.completionTimeout)));
        // Cut to what arrived and stored before the result is judged, so the list also holds the
        // partial chunk when the read throws.
        chunk.resize(result.length);
        xChunks.push_back(std::move(chunk));
        // A short chunk or a time-out is how a scan ends; a broken transfer is no end of a scan,
        // even when it happens to stop between two records.
        if (result.result != ResultType::Success && !IsTimeout(result.result)) {
            // As in Read, the pipe is cleaned up before the exception leaves.
            RecoverAfterRead(xPipe, result.result, start, xTimeouts);
            throw VeskException(LowLevelError::ReadFailed,
                Format("Device read failed on pipe %d: %ld of %ld bytes read with timeout %ld/%ld: %s", xPipe,
                    static_cast<long>(result.length), static_cast<long>(xChunkSize),
                    AsLong(xTimeouts.noDataTimeout), AsLong(xTimeouts.completionTimeout), error.c_str()),
                Here());
        }
        if (IsTimeout(result.result)) {
            // A scan that ends in a pause, not with a short packet, may go on after it: what comes
            // later belongs to this scan, not to the next request.
            try {
                // What is dropped here does not reach the caller; the chunks end at the pause.
                Drain(xPipe);
            } catch (...) {
                // The scan keeps what it received; the next opening drains again.
            }
            break;
        }
        // A full chunk says nothing about the end, so the loop reads on.
        if (result.length < xChunkSize)
            break;
    }
    // Done after the last transfer, so that formatting does not hold up the reads. A read that
    // throws dumps nothing.
    if (IsLoggingAvailable())
        for (const ByteVector& chunk : xChunks)
            Log(0, ByteDump(chunk));
}

// A failure is logged and thrown; unlike a failed read, it does not abort or drain the pipe.
void USBDevice_MacOSX::Write(uint8_t xPipe, const ByteVector& xData, const USBTimeoutType& xTimeouts)
{
    if (!mInterfaceHandle)
        throw VeskException(LowLevelError::NotOpen, "Device not open", Here());
    Log(1, Format("Write %ld bytes...", static_cast<long>(xData.size())));
    const Platform::Usb::TransferResultType result
        = mInterfaceHandle->Write(xPipe, xData, {xTimeouts.noDataTimeout, xTimeouts.completionTimeout});
    Log(1, "\terr: " + Text(result.result));
    if (result.result != ResultType::Success)
        throw VeskException(
            LowLevelError::WriteFailed, "Device write failed (" + Text(result.result) + ")", Here());
}

int USBDevice_MacOSX::GetNumberOfDevices(int32_t xVendorId, int32_t xProductId)
{
    return CountMatchingDevices(xVendorId, xProductId);
}

// Opens nothing: it counts the entries of the list and lets them go on return.
int16_t USBDevice_MacOSX::CountMatchingDevices(int32_t xVendorId, int32_t xProductId)
{
    std::vector<std::shared_ptr<Platform::Usb::Device>> devices;
    GetMatchingDevices(xVendorId, xProductId, devices);
    const auto count = static_cast<int16_t>(devices.size());
    LogComponent(Format("Found %d device%s with VendorID 0x%04X and ProductID 0x%04X", count,
        count > 1 ? "s" : "", static_cast<unsigned>(xVendorId), static_cast<unsigned>(xProductId)));
    return count;
}

ResultType USBDevice_MacOSX::GetMatchingDevices(
    int32_t xVendorId, int32_t xProductId, std::vector<std::shared_ptr<Platform::Usb::Device>>& xDevices)
{
    // First of all, so that the early return below leaves an empty list and not the caller's old
    // entries.
    xDevices.clear();
    // Ids outside 16 bits name no USB device.
    if (xVendorId < 0 || xVendorId > 0xFFFF || xProductId < 0 || xProductId > 0xFFFF)
        return ResultType::Success;
    // The range test above makes these casts lossless. Without it a vendor id of 0x10001 would
    // turn into 0x0001 and match another maker's devices. Success is returned either way; an empty
    // list is how callers see that nothing matched.
    xDevices = Platform::Usb::GetHost()->ListDevices(
        static_cast<uint16_t>(xVendorId), static_cast<uint16_t>(xProductId));
    return ResultType::Success;
}

bool USBDevice_MacOSX::IsOsNewerThan1048()
{
    // Two threads may both find 0 here and both ask. That does no harm beyond a second log line,
    // since the system gives both the same version.
    if (smOsVersion.load() == 0) {
        smOsVersion.store(static_cast<int32_t>(Platform::Usb::GetHost()->GetSystemVersion()));
        LogComponent(Format("Running Mac OS X %04X", static_cast<unsigned>(smOsVersion.load())));
    }
    return smOsVersion.load() > kLastOlderVersion;
}

std::string USBDevice_MacOSX::GetUsbErrorText(uint32_t xResult)
{
    for (const UsbErrorTextType& entry : kUsbErrorTexts)
        if (static_cast<uint32_t>(entry.code) == xResult)
            return entry.text;
    // Splits the code into its top 6 bits, the next 12 and the low 14. If 0xE0004123 is not in the
    // table, it reads system 0x38, sub 0x001, code 0x123.
    return Format("Unknown USB error: 0x%08X - system: 0x%02X sub: 0x%03X code: 0x%03X", xResult,
        xResult >> 26, (xResult >> 14) & 0xFFFu, xResult & 0x3FFFu);
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
