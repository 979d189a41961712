// One simulated instrument as listed by the in-process Host, and its opened handle. The device
// stands for the instrument as it was plugged in when listed: once it is unplugged (even if it is
// plugged in again, under a new address) every operation reports NotResponding.
// Threads: as Platform/Usb/Device.h and DeviceHandle.h promise.
#pragma once

#include "Platform/Usb/Device.h"
#include "Platform/Usb/DeviceHandle.h"
#include "Simulator/Instrument.h"

namespace Ostrel::Simulator::InProcess {

/// The instrument together with the address it had when listed.
struct PluggedType {
    Instrument_ptr instrument;
    uint8_t address = 0;

    bool IsPresent() const { return instrument->IsAttached() && instrument->GetAddress() == address; }
};

class InProcessDevice : public Platform::Usb::Device {
public:
    explicit InProcessDevice(PluggedType xPlugged);
    uint16_t GetVendorId() const override;
    uint16_t GetProductId() const override;
    Platform::Usb::ResultType Open(std::unique_ptr<Platform::Usb::DeviceHandle>& xHandle) override;

private:
    const PluggedType mPlugged;
    const ByteVector mDescriptor;
};

class InProcessDeviceHandle : public Platform::Usb::DeviceHandle {
public:
    explicit InProcessDeviceHandle(PluggedType xPlugged);
    Platform::Usb::ResultType GetConfigurationCount(uint8_t& xCount) override;
    Platform::Usb::ResultType GetConfigurationValue(uint8_t xIndex, uint8_t& xValue) override;
    Platform::Usb::ResultType SetConfiguration(uint8_t xValue) override;
    Platform::Usb::ResultType GetFirstInterface(
        std::unique_ptr<Platform::Usb::Interface>& xInterface) override;

private:
    const PluggedType mPlugged;
};

} // namespace Ostrel::Simulator::InProcess
