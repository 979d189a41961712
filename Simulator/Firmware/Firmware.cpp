#include "Simulator/Firmware/Firmware.h"

#include "Simulator/Firmware/FlashImage.h"

#include <algorithm>
#include <stdexcept>

namespace Ostrel::Simulator {

namespace {

enum Request : uint8_t {
    kMeasure = 0x80,
    kReadFlash = 0x81,
    kGetVersionString = 0x85,
    kGetFirmwareParameter = 0x86,
    kGetDeviceStatus = 0x87,
    kGetChipId = 0x8A,
    kSetIndicatorLed = 0x8D,
    kSimulateEvent = 0x8E,
    kGetInitializationParameter = 0x8F,
    kSetIndicatorLedAdvanced = 0x92,
};

constexpr std::size_t kMeasurePayload = 12;
constexpr std::size_t kReadFlashPayload = 8;
constexpr std::size_t kVersionLength = 64;
constexpr std::size_t kLedPayload = 8;
constexpr std::size_t kEventPayload = 8;
constexpr std::size_t kLedAdvancedPayload = 20;
constexpr uint32_t kEventButtonPressed = 1;
constexpr uint32_t kEventButtonReleased = 2;
constexpr uint32_t kEventSensorRotated = 0x100;
constexpr uint32_t kAdvancedLedVersion = 131; // major * 100 + minor
constexpr uint32_t kLedTemperatureRange = 100;
constexpr uint32_t kAdFeedback = 512;
// The records of one measurement are made at once; beyond this the firmware refuses.
constexpr uint64_t kMaxRecordsPerMeasurement = 200000;
constexpr double kDefaultSampleReflectance = 0.5;

uint32_t U32At(const ByteVector& xBytes, std::size_t xOffset)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(xBytes[xOffset + i]) << (8 * i);
    return value;
}

void PutU32(ByteVector& xOut, uint32_t xValue)
{
    for (std::size_t i = 0; i < 4; ++i)
        xOut.push_back(static_cast<uint8_t>(xValue >> (8 * i)));
}

bool EndsWithShortPacket(std::size_t xBytes)
{
    return xBytes % kBulkPacketSize != 0;
}

ControlResultType Stall()
{
    return {TransferStatus::Stall, {}};
}

std::vector<UserDataEntryType> DefaultUserData()
{
    const std::string supplier = "Zenta";
    return {{2, {1, 0, 255}}, {3, ByteVector(supplier.begin(), supplier.end())}};
}

BandArray Flat(double xValue)
{
    BandArray values;
    values.fill(xValue);
    return values;
}

} // namespace

Firmware::Firmware(const InstrumentConfigType& xConfig, std::shared_ptr<InstrumentCore> xCore)
    : mConfig(xConfig)
    , mCore(std::move(xCore))
    , mOptics(xConfig.effects, xConfig.layoutVersion, xConfig.noiseSeed, xConfig.tickMicroseconds)
    , mChipId(xConfig.chipId.empty() ? MakeChipId(xConfig.serialNumber) : xConfig.chipId)
{
    if (xConfig.tickMicroseconds == 0)
        throw std::invalid_argument("an integration tick must last above 0 microseconds");
    if (xConfig.layoutVersion < 3 || xConfig.layoutVersion > 6)
        throw std::invalid_argument("calibration layout must be 3 to 6");
    if (xConfig.serialNumber.size() > 16)
        throw std::invalid_argument("serial number longer than 16 characters");
    if (mChipId.size() != 8)
        throw std::invalid_argument("chip id must have 8 bytes");
    if (xConfig.flashImage) {
        mFlash = *xConfig.flashImage;
        mFlash.resize(kFlashSize, kErasedByte);
    } else {
        const ByteVector block = BuildCalibrationBlock(xConfig.layoutVersion,
            xConfig.compatibilityVersion.value_or(xConfig.layoutVersion), xConfig.productionNumber, mChipId,
            xConfig.serialNumber, mOptics.GetCalibration());
        std::optional<ByteVector> userData;
        if (xConfig.writeUserData)
            userData = BuildUserDataArea(xConfig.userData.empty() ? DefaultUserData() : xConfig.userData);
        mFlash = BuildFlash(block, userData);
    }
    mScene.sample = Flat(kDefaultSampleReflectance);
}

ControlResultType Firmware::HandleVendorRequest(
    const SetupType& xSetup, const ByteVector& xData, const std::optional<FiredFaultType>& xFault)
{
    const bool deviceToHost = (xSetup.requestType & 0x80) != 0;
    {
        std::lock_guard lock(mMutex);
        mLog.push_back(RequestRecordType {
            xSetup.request, deviceToHost, xSetup.length, deviceToHost ? ByteVector {} : xData});
    }
    if (!xFault)
        return Execute(xSetup, xData);
    switch (xFault->kind) {
    case FaultKind::Stall:
        return Stall();
    case FaultKind::Timeout:
        return {TransferStatus::Timeout, {}};
    case FaultKind::Gone:
        mCore->Vanish();
        return {TransferStatus::NoDevice, {}};
    case FaultKind::ShortRead: {
        if (!deviceToHost)
            return Stall();
        ControlResultType result = Execute(xSetup, xData);
        const std::size_t keep = xFault->bytesBefore > 0 ? xFault->bytesBefore : result.data.size() / 2;
        result.data.resize(std::min(keep, result.data.size()));
        return result;
    }
    case FaultKind::Overrun: {
        ControlResultType result = Execute(xSetup, xData);
        result.status = TransferStatus::Overrun;
        result.data.resize(std::min(xFault->bytesBefore, result.data.size()));
        return result;
    }
    }
    return Stall();
}

ControlResultType Firmware::Execute(const SetupType& xSetup, const ByteVector& xData)
{
    const bool deviceToHost = (xSetup.requestType & 0x80) != 0;
    auto reply = [&](ByteVector xReply) {
        if (xReply.size() > xSetup.length)
            xReply.resize(xSetup.length);
        return ControlResultType {TransferStatus::Completed, std::move(xReply)};
    };
    auto wantsOut = [&](std::size_t xPayload) { return !deviceToHost && xData.size() >= xPayload; };

    switch (xSetup.request) {
    case kMeasure:
        return wantsOut(kMeasurePayload) ? Measure(xData) : Stall();
    case kReadFlash:
        return wantsOut(kReadFlashPayload) ? ReadFlash(xData) : Stall();
    case kGetVersionString: {
        if (!deviceToHost)
            return Stall();
        std::string text = mConfig.versionString;
        if (text.empty())
            text = "Zenta simulated instrument " + std::to_string(mConfig.majorVersion) + "."
                + std::to_string(mConfig.minorVersion);
        ByteVector out(kVersionLength, 0);
        std::copy_n(text.begin(), std::min(text.size(), kVersionLength), out.begin());
        return reply(out);
    }
    case kGetFirmwareParameter: {
        if (!deviceToHost)
            return Stall();
        ByteVector out;
        PutU32(out, mConfig.majorVersion);
        PutU32(out, mConfig.minorVersion);
        PutU32(out, mConfig.tickMicroseconds);
        PutU32(out, mConfig.minimalTicks);
        PutU32(out, kFlashBlockCount);
        PutU32(out, kFlashBlockSize);
        return reply(out);
    }
    case kGetDeviceStatus: {
        if (!deviceToHost)
            return Stall();
        std::lock_guard lock(mMutex);
        if (mRawStatus)
            return reply({(*mRawStatus)[0], (*mRawStatus)[1]});
        return reply({static_cast<uint8_t>(mScene.position), static_cast<uint8_t>(mButtonPressed ? 1 : 0)});
    }
    case kGetChipId:
        return deviceToHost ? reply(mChipId) : Stall();
    case kSetIndicatorLed: {
        if (!wantsOut(kLedPayload))
            return Stall();
        std::lock_guard lock(mMutex);
        mLed = LedStateType {U32At(xData, 0), U32At(xData, 4), 0, 0, 0, false, mLed.requests + 1};
        return {TransferStatus::Completed, {}};
    }
    case kSimulateEvent: {
        if (!wantsOut(kEventPayload))
            return Stall();
        std::lock_guard lock(mMutex);
        if (mEchoSimulatedEvents)
            QueueEventLocked(U32At(xData, 0), U32At(xData, 4));
        return {TransferStatus::Completed, {}};
    }
    case kGetInitializationParameter: {
        if (!deviceToHost)
            return Stall();
        std::lock_guard lock(mMutex);
        ByteVector out;
        PutU32(out, kLedTemperatureRange);
        PutU32(out, mOptics.GetTemperatureWord());
        PutU32(out, mLedDuty);
        PutU32(out, kAdFeedback);
        return reply(out);
    }
    case kSetIndicatorLedAdvanced: {
        if (!wantsOut(kLedAdvancedPayload) || !HasAdvancedLed())
            return Stall();
        std::lock_guard lock(mMutex);
        mLed = LedStateType {U32At(xData, 0), U32At(xData, 4), U32At(xData, 8),
            static_cast<int32_t>(U32At(xData, 12)), U32At(xData, 16), true, mLed.requests + 1};
        return {TransferStatus::Completed, {}};
    }
    default:
        return Stall();
    }
}

bool Firmware::HasAdvancedLed() const
{
    return static_cast<uint64_t>(mConfig.majorVersion) * 100 + mConfig.minorVersion >= kAdvancedLedVersion;
}

ControlResultType Firmware::Measure(const ByteVector& xData)
{
    MeasureRequestType request;
    request.lampOn = xData[0] != 0;
    request.scan = xData[1] != 0;
    request.highGain = xData[2] != 0;
    request.ledDuty = xData[3];
    request.ticks = U32At(xData, 4);
    request.count = U32At(xData, 8);

    std::lock_guard lock(mMutex);
    const uint32_t records = mOptics.CountRecords(request, mScene);
    if (records > kMaxRecordsPerMeasurement)
        return Stall();
    if (request.lampOn)
        mLedDuty = request.ledDuty;
    if (!request.scan) {
        ByteVector data = mOptics.Measure(request, mScene, 0, records);
        if (!data.empty()) {
            const bool ends = EndsWithShortPacket(data.size());
            mCore->Queue(1, std::move(data), ends);
        }
        return {TransferStatus::Completed, {}};
    }
    // A scan goes out in chunks of 448 records, each ended by a short packet; a zero-length
    // packet closes a scan whose last chunk was full.
    bool lastFull = true;
    for (uint32_t first = 0; first < records; first += kRecordsPerScanChunk) {
        const auto count
            = static_cast<uint32_t>(std::min<std::size_t>(kRecordsPerScanChunk, records - first));
        ByteVector part = mOptics.Measure(request, mScene, first, count);
        lastFull = count == kRecordsPerScanChunk;
        const bool ends = EndsWithShortPacket(part.size());
        mCore->Queue(1, std::move(part), ends);
        if (!ends && !lastFull)
            mCore->Queue(1, {}, true);
    }
    if (lastFull)
        mCore->Queue(1, {}, true);
    return {TransferStatus::Completed, {}};
}

ControlResultType Firmware::ReadFlash(const ByteVector& xData)
{
    const uint64_t address = U32At(xData, 0);
    const uint64_t length = U32At(xData, 4);
    std::lock_guard lock(mMutex);
    if (address + length > mFlash.size())
        return Stall();
    if (length > 0) {
        ByteVector bytes(mFlash.begin() + static_cast<std::ptrdiff_t>(address),
            mFlash.begin() + static_cast<std::ptrdiff_t>(address + length));
        mCore->Queue(1, std::move(bytes), EndsWithShortPacket(length));
    }
    return {TransferStatus::Completed, {}};
}

void Firmware::QueueEventLocked(uint32_t xCode, uint32_t xValue)
{
    ByteVector event;
    PutU32(event, xCode);
    PutU32(event, xValue);
    mCore->Queue(3, std::move(event), true);
}

ByteVector Firmware::GetChipId() const
{
    return mChipId;
}

ByteVector Firmware::GetFlashImage() const
{
    std::lock_guard lock(mMutex);
    return mFlash;
}

void Firmware::SetFlashImage(const ByteVector& xImage)
{
    std::lock_guard lock(mMutex);
    mFlash = xImage;
    mFlash.resize(kFlashSize, kErasedByte);
}

void Firmware::RotateHead(HeadPosition xPosition)
{
    std::lock_guard lock(mMutex);
    if (mScene.position == xPosition)
        return;
    mScene.position = xPosition;
    QueueEventLocked(kEventSensorRotated, static_cast<uint32_t>(xPosition));
}

HeadPosition Firmware::GetHeadPosition() const
{
    std::lock_guard lock(mMutex);
    return mScene.position;
}

void Firmware::SetButton(bool xPressed)
{
    std::lock_guard lock(mMutex);
    if (mButtonPressed == xPressed)
        return;
    mButtonPressed = xPressed;
    QueueEventLocked(xPressed ? kEventButtonPressed : kEventButtonReleased, 0);
}

void Firmware::InjectEvent(uint32_t xCode, uint32_t xValue)
{
    std::lock_guard lock(mMutex);
    QueueEventLocked(xCode, xValue);
}

void Firmware::SetRawStatus(std::optional<std::array<uint8_t, 2>> xStatus)
{
    std::lock_guard lock(mMutex);
    mRawStatus = xStatus;
}

void Firmware::SetEchoSimulatedEvents(bool xEcho)
{
    std::lock_guard lock(mMutex);
    mEchoSimulatedEvents = xEcho;
}

LedStateType Firmware::GetLed() const
{
    std::lock_guard lock(mMutex);
    return mLed;
}

void Firmware::LaySample(const BandArray& xReflectance)
{
    std::lock_guard lock(mMutex);
    mScene.sample = xReflectance;
    mScene.strip.reset();
}

void Firmware::LayLight(HeadPosition xPosition, const BandArray& xLight)
{
    std::lock_guard lock(mMutex);
    if (xPosition != HeadPosition::WhiteTile)
        mScene.lights[static_cast<std::size_t>(xPosition)] = xLight;
}

void Firmware::LayStrip(const StripType& xStrip)
{
    std::lock_guard lock(mMutex);
    mScene.strip = xStrip;
}

void Firmware::ClearScene()
{
    std::lock_guard lock(mMutex);
    mScene.sample = Flat(kDefaultSampleReflectance);
    mScene.lights = {};
    mScene.strip.reset();
}

void Firmware::SetScanLength(uint32_t xRecords)
{
    std::lock_guard lock(mMutex);
    mScene.scanLength = xRecords;
}

void Firmware::AdvanceTime(double xMilliseconds)
{
    std::lock_guard lock(mMutex);
    mOptics.AdvanceTime(xMilliseconds);
}

double Firmware::GetTemperature() const
{
    std::lock_guard lock(mMutex);
    return mOptics.GetTemperature();
}

std::vector<RequestRecordType> Firmware::GetRequestLog() const
{
    std::lock_guard lock(mMutex);
    return mLog;
}

std::size_t Firmware::CountRequests(uint8_t xRequest) const
{
    std::lock_guard lock(mMutex);
    return static_cast<std::size_t>(std::count_if(mLog.begin(), mLog.end(),
        [&](const RequestRecordType& xRecord) { return xRecord.request == xRequest; }));
}

void Firmware::ClearRequestLog()
{
    std::lock_guard lock(mMutex);
    mLog.clear();
}

} // namespace Ostrel::Simulator
