#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/ByteOrder.h"
#include "Utilities/Tools/Sleep.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <list>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

using Ostrel::Utilities::Tools::ReadU32;
using Ostrel::Utilities::Tools::WriteU32;

namespace {

constexpr uint8_t kDataPipe = 1;
constexpr uint8_t kEventPipe = 3;

constexpr char kHostToDevice = 0;
constexpr char kDeviceToHost = 1;

enum Request : uint8_t {
    kMeasure = 0x80,
    kReadFlash = 0x81,
    kGetVersionString = 0x85,
    kGetFirmwareParameter = 0x86,
    kGetDeviceStatus = 0x87,
    kGetChipID = 0x8a,
    kSetIndicatorLED = 0x8d,
    kSimulateEvent = 0x8e,
    kGetInitializationParameter = 0x8f,
    kSetIndicatorLEDAdvanced = 0x92,
};

constexpr size_t kMeasurePayloadSize = 12;
constexpr size_t kVersionStringSize = 64;
constexpr size_t kFirmwareParameterSize = 24;
constexpr size_t kDeviceStatusSize = 2;
constexpr size_t kChipIdSize = 8;
constexpr size_t kEventPayloadSize = 8;
constexpr size_t kInitializationParameterSize = 16;
constexpr size_t kLedAdvancedPayloadSize = 20;

// Wire codes of the instrument's events, both on pipe 3 and in request 0x8e.
constexpr uint32_t kWireNoEvent = 0;
constexpr uint32_t kWireButtonPressed = 1;
constexpr uint32_t kWireButtonReleased = 2;
constexpr uint32_t kWireSensorRotated = 0x100;

constexpr uint32_t kFlashBaseTimeout = 2000;
// Flash arrives at no less than 40 bytes a millisecond.
constexpr uint32_t kFlashBytesPerMs = 40;

constexpr uint64_t kMeasureBaseTimeout = 2000;
// Before the tick duration is known, a tick is taken as 2 ms.
constexpr uint64_t kFallbackMsPerTick = 2;
constexpr uint64_t kMicrosecondsPerMs = 1000;
constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
// The longest the check of the first answer waits for the rest of an answer to be produced.
constexpr uint64_t kLongestWaitMs = 60000;

// A scan arrives in chunks of 448 records, each chunk with its own time-outs.
constexpr uint64_t kRecordsPerScanChunk = 448;
constexpr size_t kScanChunkBytes = kRecordsPerScanChunk * RawSampleDataType::kByteCount;

// The most bytes one transfer can carry: the platform's transfer length is a signed 32-bit number.
constexpr uint64_t kMaxTransferBytes = std::numeric_limits<int32_t>::max();

uint32_t ReadField(const ByteVector& xBytes, size_t xOffset)
{
    uint32_t value = 0;
    ReadU32(xBytes.data() + xOffset, &value, false);
    return value;
}

void WriteField(ByteVector& xBytes, size_t xOffset, uint32_t xValue)
{
    WriteU32(xValue, xBytes.data() + xOffset, false);
}

/// xFactor x xTime + 2000 ms, held at the largest time-out instead of wrapping.
uint32_t SaturatedTimeout(uint64_t xFactor, uint64_t xTime)
{
    constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (xFactor != 0 && xTime > (limit - kMeasureBaseTimeout) / xFactor)
        return static_cast<uint32_t>(limit);
    return static_cast<uint32_t>(xFactor * xTime + kMeasureBaseTimeout);
}

// The records keep the received bytes unchanged, so the bytes are copied in one block.
void CopyRecordBytes(std::vector<RawSampleDataType>& xRecords, size_t xOffset, const ByteVector& xBytes)
{
    static_assert(std::is_trivially_copyable_v<RawSampleDataType>);
    if (!xBytes.empty())
        std::memcpy(
            reinterpret_cast<unsigned char*>(xRecords.data()) + xOffset, xBytes.data(), xBytes.size());
}
} // namespace

VeskProtocol::VeskProtocol()
    : VeskProtocol(USBDevice::Create(kInstrumentVendorId, kInstrumentProductId))
{
}

VeskProtocol::VeskProtocol(std::shared_ptr<USBDevice> xDevice)
    : mDevice(std::move(xDevice))
{
}

VeskProtocol::~VeskProtocol()
{
    try {
        mDevice.reset();
    } catch (...) {
        // The transport closes the instrument on release; a failure there has nobody left to tell.
    }
}

int VeskProtocol::GetNumberOfDevices()
{
    return USBDevice_MacOSX::GetNumberOfDevices(kInstrumentVendorId, kInstrumentProductId);
}

void VeskProtocol::Open(int16_t xNumber)
{
    mFirstAnswerPending = false;
    mDevice->Open(xNumber);
    mFirstAnswerPending = true;
}

void VeskProtocol::CheckFirstAnswer(uint64_t xProductionMs)
{
    if (!mFirstAnswerPending)
        return;
    // An instrument answers in the order it was asked: an answer that a process before this one
    // asked for, still being produced when the opening drained the pipe, came before this one's, and
    // this one's, produced after it, then follows what was read. Once the first answer is seen to be
    // all there was, no older one is left.
    ::Ostrel::Utilities::Tools::Sleep(
        static_cast<uint32_t>(std::min<uint64_t>(xProductionMs, kLongestWaitMs)));
    const std::size_t following = mDevice->Drain(kDataPipe);
    if (following != 0)
        throw VeskException(LowLevelError::ReadFailed,
            MessageText("Device read failed on pipe 1: %1% bytes followed the first answer", following),
            Here());
    mFirstAnswerPending = false;
}

void VeskProtocol::Send(uint8_t xRequest, ByteVector& xPayload)
{
    std::lock_guard lock(mMutex);
    mDevice->DeviceIo(xRequest, 0, 0, kHostToDevice, xPayload);
}

void VeskProtocol::SendDataRequest(uint8_t xRequest, ByteVector& xPayload, const USBTimeoutType& xTimeouts)
{
    try {
        mDevice->DeviceIo(xRequest, 0, 0, kHostToDevice, xPayload);
    } catch (const VeskException&) {
        // The instrument may be producing the whole answer still.
        mDevice->RecoverPipe(kDataPipe, xTimeouts.completionTimeout);
        mFirstAnswerPending = true;
        throw;
    }
}

template <typename Transfer> void VeskProtocol::ReadAnswer(Transfer xTransfer)
{
    try {
        xTransfer();
    } catch (...) {
        // The clean-up drains until the pipe is quiet, but the rest of an answer produced more slowly
        // than that quiet, or a scan that streams on past the drain's cap, can still follow: the next
        // answer is checked as the first one after the opening is.
        mFirstAnswerPending = true;
        throw;
    }
}

template <typename Decoder> auto VeskProtocol::Query(uint8_t xRequest, size_t xLength, Decoder xDecode)
{
    ByteVector reply(xLength, 0);
    std::lock_guard lock(mMutex);
    mDevice->DeviceIo(xRequest, 0, 0, kDeviceToHost, reply);
    return xDecode(reply);
}

ByteVector VeskProtocol::ReadFlash(uint32_t xAddress, uint32_t xLength)
{
    if (xLength == 0)
        return {};
    ByteVector payload(8, 0);
    WriteField(payload, 0, xAddress);
    WriteField(payload, 4, xLength);
    const USBTimeoutType timeouts {kFlashBaseTimeout, kFlashBaseTimeout + xLength / kFlashBytesPerMs};
    ByteVector data(xLength, 0);
    std::lock_guard lock(mMutex);
    SendDataRequest(kReadFlash, payload, timeouts);
    ReadAnswer([&] { mDevice->Read(kDataPipe, data, timeouts); });
    CheckFirstAnswer(0);
    return data;
}

void VeskProtocol::SimulateEvent(const DeviceEventType& xEvent)
{
    ByteVector payload(kEventPayloadSize, 0);
    switch (xEvent.Type) {
    case DeviceEventMessageType::ButtonReleased:
        payload[0] = kWireButtonReleased;
        break;
    case DeviceEventMessageType::ButtonIsPressed:
        payload[0] = kWireButtonPressed;
        break;
    case DeviceEventMessageType::SensorRotated:
        payload[1] = kWireSensorRotated >> 8;
        break;
    case DeviceEventMessageType::NoEvent:
        break;
    default:
        // Codes the instrument may define beyond ours go out as they are.
        WriteField(payload, 0, static_cast<uint32_t>(xEvent.Type));
        break;
    }
    WriteField(payload, 4, xEvent.Value);
    Send(kSimulateEvent, payload);
}

void VeskProtocol::SetIndicatorLEDAdvanced(
    uint32_t xTimeOn, uint32_t xTimeOff, uint32_t xRamp, int32_t xBlinks, uint32_t xFifth)
{
    ByteVector payload(kLedAdvancedPayloadSize, 0);
    WriteField(payload, 0, xTimeOn);
    WriteField(payload, 4, xTimeOff);
    WriteField(payload, 8, xRamp);
    WriteField(payload, 12, static_cast<uint32_t>(xBlinks));
    WriteField(payload, 16, xFifth);
    Send(kSetIndicatorLEDAdvanced, payload);
}

void VeskProtocol::SetIndicatorLED(uint32_t xTimeOn, uint32_t xTimeOff)
{
    ByteVector payload(8, 0);
    WriteField(payload, 0, xTimeOn);
    WriteField(payload, 4, xTimeOff);
    Send(kSetIndicatorLED, payload);
}

ChipID VeskProtocol::GetChipID()
{
    return Query(kGetChipID, kChipIdSize, [](const ByteVector& xReply) { return ChipID(xReply); });
}

InitializationParameterType VeskProtocol::GetInitializationParameter()
{
    return Query(kGetInitializationParameter, kInitializationParameterSize, [](const ByteVector& xReply) {
        InitializationParameterType parameter;
        parameter.LEDTemperatureRange = ReadField(xReply, 0);
        parameter.MeasuredLEDTemperature = ReadField(xReply, 4);
        parameter.DutyCycle = ReadField(xReply, 8);
        parameter.ADFeedback = ReadField(xReply, 12);
        return parameter;
    });
}

FirmwareParameterType VeskProtocol::GetFirmwareParameter()
{
    return Query(kGetFirmwareParameter, kFirmwareParameterSize, [this](const ByteVector& xReply) {
        FirmwareParameterType parameter;
        parameter.MajorVersion = ReadField(xReply, 0);
        parameter.MinorVersion = ReadField(xReply, 4);
        parameter.TickDuration = ReadField(xReply, 8);
        parameter.MinimalIntegrationTickCount = ReadField(xReply, 12);
        parameter.NumberOfFlashBlocks = ReadField(xReply, 16);
        parameter.FlashBlockSize = ReadField(xReply, 20);
        mTickDuration = parameter.TickDuration;
        return parameter;
    });
}

std::string VeskProtocol::GetVersionString()
{
    return Query(kGetVersionString, kVersionStringSize, [](const ByteVector& xReply) {
        // The text ends at the first zero byte, or after all 64 bytes.
        const auto end = std::find(xReply.begin(), xReply.end(), 0);
        return std::string(xReply.begin(), end);
    });
}

DeviceEventType VeskProtocol::WaitForDeviceEvent(bool xAbortFirst)
{
    DeviceEventType event {DeviceEventMessageType::NoEvent, 0};
    const USBTimeoutType timeouts {kNoTimeout, kNoTimeout};
    if (xAbortFirst)
        mDevice->Abort(kEventPipe);
    uint32_t code = kWireNoEvent;
    try {
        ByteVector record(kEventPayloadSize, 0);
        mDevice->Read(kEventPipe, record, timeouts);
        const uint32_t value = ReadField(record, 4);
        code = ReadField(record, 0);
        event.Value = value;
    } catch (...) {
        // An unplugged instrument or an aborted pipe ends the event stream; it is not an error.
        code = kWireNoEvent;
    }
    switch (code) {
    case kWireNoEvent:
        event.Type = DeviceEventMessageType::NoEvent;
        break;
    case kWireButtonPressed:
        event.Type = DeviceEventMessageType::ButtonIsPressed;
        break;
    case kWireButtonReleased:
        event.Type = DeviceEventMessageType::ButtonReleased;
        break;
    case kWireSensorRotated:
        event.Type = DeviceEventMessageType::SensorRotated;
        break;
    default:
        throw VeskException(LowLevelError::UnknownValue, MessageText("Unknown event: 0x%X", code), Here());
    }
    return event;
}

void VeskProtocol::AbortDeviceEventWait()
{
    mDevice->Abort(kEventPipe);
}

void VeskProtocol::GetDeviceStatus(SensorPositionType& xPosition, DeviceEventMessageType& xButton)
{
    Query(kGetDeviceStatus, kDeviceStatusSize, [&](const ByteVector& xReply) {
        switch (xReply[0]) {
        case 0:
            xPosition = SensorPositionType::Projector;
            break;
        case 1:
            xPosition = SensorPositionType::Substrate;
            break;
        case 2:
            xPosition = SensorPositionType::WhiteTile;
            break;
        case 3:
            xPosition = SensorPositionType::Ambient;
            break;
        default:
            throw VeskException(LowLevelError::UnknownValue,
                MessageText("Unknown sensor position: %1%", unsigned {xReply[0]}), Here());
        }
        switch (xReply[1]) {
        case 0:
            xButton = DeviceEventMessageType::ButtonReleased;
            break;
        case 1:
            xButton = DeviceEventMessageType::ButtonIsPressed;
            break;
        default:
            xButton = DeviceEventMessageType::NoEvent;
            break;
        }
        return 0;
    });
}

RawSamples_ptr VeskProtocol::Measure(const MeasureSettingsType& xSettings)
{
    ByteVector payload(kMeasurePayloadSize, 0);
    payload[0] = xSettings.IsLampOn ? 1 : 0;
    payload[1] = xSettings.IsScanMode ? 1 : 0;
    payload[2] = xSettings.IsHighGain ? 1 : 0;
    payload[3] = xSettings.LedHoldTemperatureDuty;
    WriteField(payload, 4, xSettings.IntegrationTicks);
    WriteField(payload, 8, xSettings.MeasureCount);
    return xSettings.IsScanMode ? MeasureScan(payload, xSettings) : MeasureSingle(payload, xSettings);
}

uint64_t VeskProtocol::RecordTime(uint32_t xIntegrationTicks) const
{
    const uint32_t tickDuration = mTickDuration;
    if (tickDuration == 0)
        return kFallbackMsPerTick * xIntegrationTicks;
    return uint64_t {xIntegrationTicks} * tickDuration / kMicrosecondsPerMs;
}

RawSamples_ptr VeskProtocol::MeasureSingle(const ByteVector& xPayload, const MeasureSettingsType& xSettings)
{
    const uint64_t expected = uint64_t {xSettings.MeasureCount} * RawSampleDataType::kByteCount;
    if (expected > kMaxTransferBytes)
        throw VeskException(LowLevelError::InconsistentRawData,
            MessageText("Too many records for one transfer (%1%)", xSettings.MeasureCount), Here());
    const uint64_t t = RecordTime(xSettings.IntegrationTicks);
    const USBTimeoutType timeouts {SaturatedTimeout(1, t), SaturatedTimeout(xSettings.MeasureCount, t)};

    auto samples = std::make_shared<std::vector<RawSampleDataType>>(xSettings.MeasureCount);
    ByteVector reply(expected, 0);
    ByteVector payload = xPayload;
    std::lock_guard lock(mMutex);
    SendDataRequest(kMeasure, payload, timeouts);
    ReadAnswer([&] { mDevice->Read(kDataPipe, reply, timeouts); });
    if (reply.size() != expected)
        throw VeskException(LowLevelError::InconsistentRawData,
            MessageText("Inconsistent raw data length (0x%X, 0x%X)", expected, reply.size()), Here());
    CheckFirstAnswer(t * xSettings.MeasureCount);
    CopyRecordBytes(*samples, 0, reply);
    return samples;
}

RawSamples_ptr VeskProtocol::MeasureScan(const ByteVector& xPayload, const MeasureSettingsType& xSettings)
{
    const uint64_t t = RecordTime(xSettings.IntegrationTicks);
    const USBTimeoutType timeouts {SaturatedTimeout(1, t), SaturatedTimeout(kRecordsPerScanChunk, t)};

    std::list<ByteVector> chunks;
    ByteVector payload = xPayload;
    {
        std::lock_guard lock(mMutex);
        SendDataRequest(kMeasure, payload, timeouts);
        ReadAnswer([&] { mDevice->ReadUnknownSize(kDataPipe, chunks, kScanChunkBytes, timeouts); });
        // A scan's records stream as they are taken.
        CheckFirstAnswer(t);
    }

    size_t total = 0;
    for (const auto& chunk : chunks)
        total += chunk.size();
    if (total % RawSampleDataType::kByteCount != 0)
        throw VeskException(LowLevelError::InconsistentRawData,
            MessageText("Inconsistent raw data length (0x%X)", total), Here());

    auto samples = std::make_shared<std::vector<RawSampleDataType>>(total / RawSampleDataType::kByteCount);
    size_t offset = 0;
    for (const auto& chunk : chunks) {
        CopyRecordBytes(*samples, offset, chunk);
        offset += chunk.size();
    }
    return samples;
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
