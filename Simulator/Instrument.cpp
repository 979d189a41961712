/*
 * Plays the device side of a USB instrument. Control answers the standard requests here and hands
 * vendor requests to the firmware; bulk and event transfers, halts, claims and faults go through
 * InstrumentCore, which the firmware and the running transfers share. The scene, head, button and
 * log calls go to the firmware. Operations that find the instrument unplugged report NoDevice, and
 * requests it does not support end in a stall, as on a real control pipe.
 */
#include "Simulator/Instrument.h"

#include "Simulator/Descriptors.h"
#include "Simulator/Firmware/Firmware.h"
#include "Simulator/InstrumentCore.h"

namespace Ostrel::Simulator {

namespace {

// The request type byte holds the direction in bit 7, the type in bits 5 and 6 and the recipient
// in bits 0 to 4: 0xC0 is a vendor request, device to host, to the device.
constexpr uint8_t kTypeMask = 0x60;
constexpr uint8_t kTypeStandard = 0x00;
constexpr uint8_t kTypeVendor = 0x40;
constexpr uint8_t kRecipientMask = 0x1F;
constexpr uint8_t kRecipientEndpoint = 0x02;

constexpr uint8_t kGetStatus = 0x00;
constexpr uint8_t kClearFeature = 0x01;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kGetConfiguration = 0x08;
constexpr uint8_t kSetConfiguration = 0x09;
constexpr uint16_t kEndpointHalt = 0;

constexpr uint8_t kDeviceDescriptor = 1;
constexpr uint8_t kConfigurationDescriptor = 2;
constexpr uint8_t kStringDescriptor = 3;

// Pipe 1 to 3 for a pipe number or an endpoint address; 0 for the control pipe; none otherwise.
std::optional<uint8_t> PipeOf(uint8_t xPipeOrEndpoint)
{
    switch (xPipeOrEndpoint) {
    case 0:
    // The control pipe's endpoint number 0 with the direction bit set.
    case 0x80:
        return 0;
    case 1:
    case kDataEndpoint:
        return 1;
    case 2: // also the endpoint address of pipe 2
        return 2;
    case 3:
    case kEventEndpoint:
        return 3;
    default:
        return std::nullopt;
    }
}

// The host's length is an upper limit, never a size to fill: an 18-byte descriptor asked for with
// 8 gives 8 bytes, and with 255 gives 18.
ControlResultType Truncated(ByteVector xBytes, uint16_t xLength)
{
    if (xBytes.size() > xLength)
        xBytes.resize(xLength);
    return {TransferStatus::Completed, std::move(xBytes)};
}

} // namespace

// The firmware gets the same core as the transfers, so both sides work on one set of pipes.
Instrument::Instrument(const InstrumentConfigType& xConfig)
    : mConfig(xConfig)
    , mCore(std::make_shared<InstrumentCore>())
    , mFirmware(std::make_unique<Firmware>(xConfig, mCore))
{
}

Instrument::~Instrument()
{
    // Transfers may still hold the core, so it outlives this object and has to be told that the
    // instrument is gone.
    mCore->Detach();
}

ByteVector Instrument::GetDeviceDescriptor() const
{
    return MakeDeviceDescriptor(mConfig.majorVersion, mConfig.minorVersion);
}

ByteVector Instrument::GetConfigurationDescriptor() const
{
    return MakeConfigurationDescriptor();
}

ByteVector Instrument::GetStringDescriptor(uint8_t xIndex) const
{
    return MakeStringDescriptor(xIndex, mConfig.serialNumber);
}

ControlResultType Instrument::Control(const SetupType& xSetup, const ByteVector& xData)
{
    if (!mCore->IsAttached())
        return {TransferStatus::NoDevice, {}};
    const uint8_t type = xSetup.requestType & kTypeMask;
    // The request is counted first, and the outcome of that goes to the firmware with it. Standard
    // requests are not counted here.
    if (type == kTypeVendor)
        return mFirmware->HandleVendorRequest(xSetup, xData, mCore->CountVendorRequest(xSetup.request));
    if (type != kTypeStandard)
        return {TransferStatus::Stall, {}};

    const bool deviceToHost = (xSetup.requestType & 0x80) != 0;
    const uint8_t recipient = xSetup.requestType & kRecipientMask;
    // In this switch a break means refusal: it leads to the stall at the end, while each supported
    // request returns from its case.
    switch (xSetup.request) {
    case kGetDescriptor: {
        if (!deviceToHost)
            break;
        // The high byte selects the descriptor kind and the low byte the index: 0x0302 asks for
        // string 2.
        const auto kind = static_cast<uint8_t>(xSetup.value >> 8);
        const auto index = static_cast<uint8_t>(xSetup.value & 0xFF);
        ByteVector bytes;
        if (kind == kDeviceDescriptor)
            bytes = GetDeviceDescriptor();
        else if (kind == kConfigurationDescriptor && index == 0)
            bytes = GetConfigurationDescriptor();
        else if (kind == kStringDescriptor)
            bytes = GetStringDescriptor(index);
        // An unknown kind or index leaves bytes empty, and so does a string for which nothing was
        // made; all are stalled.
        if (bytes.empty())
            break;
        return Truncated(std::move(bytes), xSetup.length);
    }
    case kGetStatus: {
        if (!deviceToHost)
            break;
        // Two bytes, low byte first. For a device or an interface both stay 0; for an endpoint,
        // bit 0 tells whether it is halted.
        ByteVector status {0, 0};
        if (recipient == kRecipientEndpoint) {
            const std::optional<uint8_t> pipe = PipeOf(static_cast<uint8_t>(xSetup.index));
            if (!pipe)
                break;
            status[0] = mCore->IsHalted(*pipe) ? 1 : 0;
        }
        return Truncated(std::move(status), xSetup.length);
    }
    case kGetConfiguration:
        if (!deviceToHost)
            break;
        return Truncated({GetConfiguration()}, xSetup.length);
    case kSetConfiguration:
        if (deviceToHost)
            break;
        return {SetConfiguration(static_cast<uint8_t>(xSetup.value)), {}};
    case kClearFeature:
        // Lifting an endpoint's halt is the one feature request supported, and it takes the same
        // path as a direct ClearHalt, queue flush included.
        if (deviceToHost || recipient != kRecipientEndpoint || xSetup.value != kEndpointHalt)
            break;
        return {ClearHalt(static_cast<uint8_t>(xSetup.index)), {}};
    default:
        break;
    }
    return {TransferStatus::Stall, {}};
}

uint8_t Instrument::GetConfiguration() const
{
    return mCore->GetConfiguration();
}

TransferStatus Instrument::SetConfiguration(uint8_t xValue)
{
    if (!mCore->IsAttached())
        return TransferStatus::NoDevice;
    // Accepts 0, which unconfigures the instrument, or its single configuration; another value
    // stalls and leaves the current one in place.
    if (xValue != 0 && xValue != kConfigurationValue)
        return TransferStatus::Stall;
    mCore->SetConfiguration(xValue);
    return TransferStatus::Completed;
}

bool Instrument::Claim()
{
    return mCore->Claim();
}

void Instrument::Release()
{
    mCore->Release();
}

// Takes a pipe number or an endpoint address. The caller always gets a transfer, never null: a
// pipe that is not known is started as pipe 0, and the outcome is read from the transfer's status.
InTransfer_ptr Instrument::StartIn(uint8_t xPipe, std::size_t xLength)
{
    const std::optional<uint8_t> pipe = PipeOf(xPipe);
    auto transfer = std::make_shared<InTransfer>(mCore, pipe.value_or(0), xLength);
    // The core receives a bare pointer; the caller's shared pointer owns the transfer, and its
    // destructor tells the core to forget it.
    mCore->Start(transfer.get());
    return transfer;
}

// The bytes themselves are ignored. Just the transfer and its outcome are simulated, so a write
// without a fault completes at once.
TransferStatus Instrument::WriteOut(uint8_t xPipe, const ByteVector& /*xData*/)
{
    if (!mCore->IsAttached())
        return TransferStatus::NoDevice;
    if (PipeOf(xPipe) != std::optional<uint8_t>(2))
        return TransferStatus::Stall;
    // Checked before counting, so a write refused by a halted pipe does not reach CountOutTransfer
    // or use up an armed fault there.
    if (mCore->IsHalted(2))
        return TransferStatus::Stall;
    const std::optional<FiredFaultType> fault = mCore->CountOutTransfer();
    if (!fault)
        return TransferStatus::Completed;
    switch (fault->kind) {
    case FaultKind::Stall:
        // The halt outlasts this transfer: later writes stall too until ClearHalt lifts it.
        mCore->SetHalted(2, true);
        return TransferStatus::Stall;
    case FaultKind::Timeout:
        return TransferStatus::Timeout;
    case FaultKind::ShortRead:
        // A short read has no counterpart when sending, so the write completes as usual.
        return TransferStatus::Completed;
    case FaultKind::Overrun:
        return TransferStatus::Overrun;
    case FaultKind::Gone:
        // The instrument leaves in the middle of the transfer, so this write already reports
        // NoDevice.
        mCore->Vanish();
        return TransferStatus::NoDevice;
    }
    return TransferStatus::Completed;
}

// Accepts the control pipe as well, since PipeOf maps it to 0; a number that names no pipe stalls.
TransferStatus Instrument::ClearHalt(uint8_t xPipe)
{
    if (!mCore->IsAttached())
        return TransferStatus::NoDevice;
    const std::optional<uint8_t> pipe = PipeOf(xPipe);
    if (!pipe)
        return TransferStatus::Stall;
    // Flushed while the pipe is still halted, so what was queued before the halt is gone by the
    // time transfers can run again.
    if (!mConfig.clearHaltKeepsQueue)
        mCore->Flush(*pipe);
    mCore->SetHalted(*pipe, false);
    return TransferStatus::Completed;
}

bool Instrument::IsAttached() const
{
    return mCore->IsAttached();
}

uint8_t Instrument::GetAddress() const
{
    return mCore->GetAddress();
}

uint64_t Instrument::GetChangeCount() const
{
    return mCore->GetChangeCount();
}

bool Instrument::WaitForChange(
    uint64_t xSeen, std::optional<std::chrono::steady_clock::time_point> xDeadline) const
{
    return mCore->WaitForChange(xSeen, xDeadline);
}

void Instrument::Wake()
{
    mCore->Wake();
}

ByteVector Instrument::GetChipId() const
{
    return mFirmware->GetChipId();
}

ByteVector Instrument::GetFlashImage() const
{
    return mFirmware->GetFlashImage();
}

void Instrument::SetFlashImage(const ByteVector& xImage)
{
    mFirmware->SetFlashImage(xImage);
}

void Instrument::RotateHead(HeadPosition xPosition)
{
    mFirmware->RotateHead(xPosition);
}

HeadPosition Instrument::GetHeadPosition() const
{
    return mFirmware->GetHeadPosition();
}

// The button stays down until ReleaseButton; the two calls set one state in the firmware.
void Instrument::PressButton()
{
    mFirmware->SetButton(true);
}

void Instrument::ReleaseButton()
{
    mFirmware->SetButton(false);
}

void Instrument::InjectEvent(uint32_t xCode, uint32_t xValue)
{
    mFirmware->InjectEvent(xCode, xValue);
}

void Instrument::SetRawStatus(std::optional<std::array<uint8_t, 2>> xStatus)
{
    mFirmware->SetRawStatus(xStatus);
}

void Instrument::SetEchoSimulatedEvents(bool xEcho)
{
    mFirmware->SetEchoSimulatedEvents(xEcho);
}

LedStateType Instrument::GetLed() const
{
    return mFirmware->GetLed();
}

void Instrument::LaySample(const BandArray& xReflectance)
{
    mFirmware->LaySample(xReflectance);
}

void Instrument::LayLight(HeadPosition xPosition, const BandArray& xLight)
{
    mFirmware->LayLight(xPosition, xLight);
}

void Instrument::LayStrip(const StripType& xStrip)
{
    mFirmware->LayStrip(xStrip);
}

void Instrument::ClearScene()
{
    mFirmware->ClearScene();
}

void Instrument::SetScanLength(uint32_t xRecords)
{
    mFirmware->SetScanLength(xRecords);
}

void Instrument::AdvanceTime(double xMilliseconds)
{
    mFirmware->AdvanceTime(xMilliseconds);
}

double Instrument::GetTemperature() const
{
    return mFirmware->GetTemperature();
}

// Arms a fault in the core. For pipe 2 it comes back from CountOutTransfer, and WriteOut then acts
// on its kind.
void Instrument::FailTransfer(
    uint32_t xCount, FaultKind xKind, TransferFilterType xFilter, std::size_t xBytesBefore)
{
    mCore->Arm(xCount, xKind, xFilter, xBytesBefore);
}

void Instrument::ClearFaults()
{
    mCore->ClearFaults();
}

uint32_t Instrument::CountTransfers(TransferFilterType xFilter) const
{
    return mCore->CountTransfers(xFilter);
}

void Instrument::SetHeldByOtherProcess(bool xHeld)
{
    mCore->SetHeldByOtherProcess(xHeld);
}

// Kept here and not in the core. InProcessDevice::Open asks for it, so a change affects later
// opens and leaves existing handles working.
void Instrument::SetAccessDenied(bool xDenied)
{
    mAccessDenied = xDenied;
}

bool Instrument::IsAccessDenied() const
{
    return mAccessDenied;
}

std::vector<RequestRecordType> Instrument::GetRequestLog() const
{
    return mFirmware->GetRequestLog();
}

std::size_t Instrument::CountRequests(uint8_t xRequest) const
{
    return mFirmware->CountRequests(xRequest);
}

void Instrument::ClearRequestLog()
{
    mFirmware->ClearRequestLog();
}

// The address matters to the host side: after plugging in again under a new one, devices and
// handles from the earlier listing report NotResponding.
void Instrument::Attach(uint8_t xAddress, std::function<void()> xOnGone)
{
    mCore->Attach(xAddress, std::move(xOnGone));
}

void Instrument::Detach()
{
    mCore->Detach();
}

} // namespace Ostrel::Simulator
