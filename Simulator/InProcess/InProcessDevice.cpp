/*
 * Answers the USB seam's device and handle calls straight from a simulated instrument.
 * InProcessDevice matches on identifiers and opens a handle; the handle reads and sets the
 * configuration and then gives out the interface that carries the transfers. Both pass on the same
 * PluggedType, so an instrument unplugged after listing is refused at each of these steps.
 */
#include "Simulator/InProcess/InProcessDevice.h"

#include "Simulator/InProcess/InProcessInterface.h"
#include "Simulator/InProcess/InProcessResults.h"

namespace Ostrel::Simulator::InProcess {

using Platform::Usb::ResultType;

namespace {

constexpr std::size_t kVendorOffset = 8;
constexpr std::size_t kProductOffset = 10;
constexpr std::size_t kConfigurationCountOffset = 17;
constexpr std::size_t kConfigurationValueOffset = 5;

// Joins two descriptor bytes, low byte first: 0x34 followed by 0x12 gives 0x1234.
uint16_t DescriptorU16(const ByteVector& xDescriptor, std::size_t xOffset)
{
    return static_cast<uint16_t>(xDescriptor[xOffset] | xDescriptor[xOffset + 1] << 8);
}

} // namespace

// The descriptor is read through mPlugged, not xPlugged, which has been moved from by then; this
// relies on mPlugged being declared first.
InProcessDevice::InProcessDevice(PluggedType xPlugged)
    : mPlugged(std::move(xPlugged))
    , mDescriptor(mPlugged.instrument->GetDeviceDescriptor())
{
}

uint16_t InProcessDevice::GetVendorId() const
{
    return DescriptorU16(mDescriptor, kVendorOffset);
}

uint16_t InProcessDevice::GetProductId() const
{
    return DescriptorU16(mDescriptor, kProductOffset);
}

ResultType InProcessDevice::Open(std::unique_ptr<Platform::Usb::DeviceHandle>& xHandle)
{
    // Cleared first, so a refused open leaves the caller with a null handle.
    xHandle.reset();
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    if (mPlugged.instrument->IsAccessDenied())
        return ResultType::NotPermitted;
    xHandle = std::make_unique<InProcessDeviceHandle>(mPlugged);
    return ResultType::Success;
}

InProcessDeviceHandle::InProcessDeviceHandle(PluggedType xPlugged)
    : mPlugged(std::move(xPlugged))
{
}

ResultType InProcessDeviceHandle::GetConfigurationCount(uint8_t& xCount)
{
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    xCount = mPlugged.instrument->GetDeviceDescriptor()[kConfigurationCountOffset];
    return ResultType::Success;
}

ResultType InProcessDeviceHandle::GetConfigurationValue(uint8_t xIndex, uint8_t& xValue)
{
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    // Index 0 is the one configuration there is to read.
    if (xIndex != 0)
        return ResultType::BadArgument;
    xValue = mPlugged.instrument->GetConfigurationDescriptor()[kConfigurationValueOffset];
    return ResultType::Success;
}

ResultType InProcessDeviceHandle::SetConfiguration(uint8_t xValue)
{
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    // Selecting the current value again succeeds without reaching the instrument.
    if (mPlugged.instrument->GetConfiguration() == xValue)
        return ResultType::Success;
    const TransferStatus status = mPlugged.instrument->SetConfiguration(xValue);
    // No pipe is involved here, so a stall means a refused value; ToResult would call it
    // PipeStalled.
    return status == TransferStatus::Stall ? ResultType::BadArgument : ToResult(status);
}

ResultType InProcessDeviceHandle::GetFirstInterface(std::unique_ptr<Platform::Usb::Interface>& xInterface)
{
    xInterface.reset();
    if (!mPlugged.IsPresent())
        return ResultType::NotResponding;
    // An unconfigured instrument has no interface: the result is Success with a null pointer, so
    // callers must test both.
    if (mPlugged.instrument->GetConfiguration() == 0)
        return ResultType::Success;
    xInterface = std::make_unique<InProcessInterface>(mPlugged);
    return ResultType::Success;
}

} // namespace Ostrel::Simulator::InProcess
