#include "DeviceDriver/Vesk/src/SDK/VeskPrivateManager.h"

#include <algorithm>
#include <cstring>

#include "DeviceDriver/Vesk/src/SDK/SDKError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Tools/KeptUntilUnload.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

// The instrument's reply when it has fewer chip-id bytes.
constexpr int32_t kChipIdTooSmall = 0x1043;
constexpr std::size_t kChipIdSize = sizeof(VESK_GetFirmwareDataType::chipId);

template <typename Record> Record& Checked(Record* xRecord)
{
    if (xRecord == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xData must not be null", Here());
    return *xRecord;
}

void WriteIfWanted(uint32_t* xTarget, uint32_t xValue)
{
    if (xTarget != nullptr)
        *xTarget = xValue;
}

// Read as a byte: a C host may have stored any non-zero value in it.
bool IsSet(const bool& xFlag)
{
    unsigned char raw = 0;
    std::memcpy(&raw, &xFlag, sizeof raw);
    return raw != 0;
}

} // namespace

std::shared_ptr<VeskPrivateManager> VeskPrivateManager::GetInstance()
{
    static ::Ostrel::Utilities::Tools::KeptUntilUnload<const std::shared_ptr<VeskPrivateManager>> smInstance(
        std::make_shared<VeskPrivateManager>());
    return smInstance.Get();
}

std::size_t VeskPrivateManager::SlotIndex(int32_t xDeviceNumber)
{
    if (xDeviceNumber < 0 || static_cast<std::size_t>(xDeviceNumber) >= kSlotCount)
        throw VeskException(SDKError::PrivateDevice, "Invalid device number", Here());
    return static_cast<std::size_t>(xDeviceNumber);
}

LowLevel::VeskProtocol& VeskPrivateManager::OpenSlot(int32_t xDeviceNumber)
{
    const VeskProtocol_ptr& slot = mSlots[SlotIndex(xDeviceNumber)];
    if (!slot)
        throw VeskException(SDKError::PrivateDevice, "Device not open", Here());
    return *slot;
}

ZENTA_ResultType VeskPrivateManager::OpenClose(VESK_OpenDeviceType* xRecord)
{
    const VESK_OpenDeviceType& record = Checked(xRecord);
    VeskProtocol_ptr& slot = mSlots[SlotIndex(record.deviceNumber)];
    if (!IsSet(record.open)) {
        slot.reset();
    } else if (!slot) {
        // Kept only once open, so that a failed attempt leaves nothing behind and the next open tries
        // again.
        auto protocol = std::make_shared<LowLevel::VeskProtocol>();
        protocol->Open(static_cast<int16_t>(record.deviceNumber));
        slot = std::move(protocol);
    }
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskPrivateManager::GetFirmwareData(VESK_GetFirmwareDataType* xRecord)
{
    VESK_GetFirmwareDataType& record = Checked(xRecord);
    LowLevel::VeskProtocol& protocol = OpenSlot(record.deviceNumber);

    const LowLevel::FirmwareParameterType parameters = protocol.GetFirmwareParameter();
    WriteIfWanted(record.majorVersion, parameters.MajorVersion);
    WriteIfWanted(record.minorVersion, parameters.MinorVersion);
    WriteIfWanted(record.tickDuration, parameters.TickDuration);
    WriteIfWanted(record.minimalIntegrationTickCount, parameters.MinimalIntegrationTickCount);
    WriteIfWanted(record.numberOfFlashBlocks, parameters.NumberOfFlashBlocks);
    WriteIfWanted(record.flashBlockSize, parameters.FlashBlockSize);

    const ByteVector chipId = protocol.GetChipID().GetBytes();
    if (chipId.size() < kChipIdSize)
        throw VeskException(kChipIdTooSmall, "Chip ID data too small", Here());
    std::copy_n(chipId.begin(), kChipIdSize, record.chipId);
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskPrivateManager::Measure(VESK_RawMeasureSettingsType* xRecord)
{
    VESK_RawMeasureSettingsType& record = Checked(xRecord);
    LowLevel::VeskProtocol& protocol = OpenSlot(record.deviceNumber);
    if (record.sampleCount == nullptr)
        throw VeskException(SDKError::InvalidArgument, "sampleCount must not be null", Here());
    const uint32_t capacity = *record.sampleCount;
    if (capacity > 0 && record.samples == nullptr)
        throw VeskException(SDKError::InvalidArgument, "samples must not be null", Here());
    if (std::any_of(
            record.samples, record.samples + capacity, [](const uint32_t* xBuffer) { return !xBuffer; }))
        throw VeskException(SDKError::InvalidArgument, "samples must not hold null buffers", Here());

    MeasureSettingsType settings;
    settings.IsLampOn = record.isLampOn != 0;
    settings.IsScanMode = record.isScanMode != 0;
    settings.IsHighGain = record.isHighGain != 0;
    settings.LedHoldTemperatureDuty = record.ledHoldTemperatureDuty;
    settings.IntegrationTicks = record.integrationTicks;
    settings.MeasureCount = record.measureCount;
    const RawSamples_ptr received = protocol.Measure(settings);

    const std::size_t receivedCount = received ? received->size() : 0;
    const uint32_t written = static_cast<uint32_t>(std::min<std::size_t>(receivedCount, capacity));
    for (uint32_t k = 0; k < written; ++k) {
        const RawSampleDataType& sample = (*received)[k];
        for (std::size_t word = 0; word < RawSampleDataType::kWordCount; ++word)
            record.samples[k][word] = sample.GetWord(word);
    }
    *record.sampleCount = written;
    return ZENTA_NO_ERROR;
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
