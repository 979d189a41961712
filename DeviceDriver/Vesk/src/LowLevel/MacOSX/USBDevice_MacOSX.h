// The USB transport on the system's USB services (Platform/Usb): pipe n is the n-th endpoint of
// the instrument's first interface, and the services' result codes are the codes that
// GetUsbErrorText turns into the texts of the messages.
// Threads: as USBDevice. The class-level operations may be called from any thread.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/USBDevice.h"
#include "Platform/Usb/Host.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

class USBDevice_MacOSX : public USBDevice {
public:
    /// A closed transport; touches no hardware.
    USBDevice_MacOSX(int32_t xVendorId, int32_t xProductId);
    /// Closes; never throws.
    ~USBDevice_MacOSX() override;

    void Open(int16_t xDeviceIndex) override;
    void Close() override;
    void DeviceIo(
        int16_t xRequest, uint32_t xValue, uint32_t xIndex, char xDirection, ByteVector& xData) override;
    void Abort(uint8_t xPipe) override;
    void Read(uint8_t xPipe, ByteVector& xBuffer, const USBTimeoutType& xTimeouts) override;
    void ReadUnknownSize(uint8_t xPipe, std::list<ByteVector>& xChunks, std::size_t xChunkSize,
        const USBTimeoutType& xTimeouts) override;
    void Write(uint8_t xPipe, const ByteVector& xData, const USBTimeoutType& xTimeouts) override;
    std::size_t Drain(uint8_t xPipe) override;
    void RecoverPipe(uint8_t xPipe, uint32_t xWaitMs) override;

    /// The number of attached devices with these ids.
    static int GetNumberOfDevices(int32_t xVendorId, int32_t xProductId);
    /// The same count as a 16-bit number; logs it.
    static int16_t CountMatchingDevices(int32_t xVendorId, int32_t xProductId);
    /// The attached devices with these ids, in the system's order; callers ignore the result.
    static Platform::Usb::ResultType GetMatchingDevices(
        int32_t xVendorId, int32_t xProductId, std::vector<std::shared_ptr<Platform::Usb::Device>>& xDevices);
    /// Whether the system's USB services are newer than version 0x1048: only those need the
    /// configuration set and clear a stall on both ends. Asked once per process and kept.
    static bool IsOsNewerThan1048();
    /// The text of a result code of the USB services.
    static std::string GetUsbErrorText(uint32_t xResult);

private:
    void DealWithDevice(const std::shared_ptr<Platform::Usb::Device>& xDevice);
    void ConfigureDevice();
    void DealWithInterface(std::unique_ptr<Platform::Usb::Interface> xInterface);
    void ResetDataToggleBitOnDevice(int16_t xPipe);
    /// Right after the claim: the instrument may still hold, or still be producing, an answer or
    /// events that a process before this one asked for and never read (the system ends a dead
    /// process's transfers and releases its claim without telling the device). Aborts and drains
    /// the data pipe and the event pipe, so that the first request meets only its own answer.
    void EmptyPipesAtOpening();
    /// The clean-up after a failed transfer that began at xStart with xTimeouts: waits out what is
    /// left of its completion time-out, unless xResult shows the device gone.
    void RecoverAfterRead(uint8_t xPipe, Platform::Usb::ResultType xResult,
        std::chrono::steady_clock::time_point xStart, const USBTimeoutType& xTimeouts);

    /// The version of the USB services, 0 until known; shared by all objects, never reset.
    static std::atomic<int32_t> smOsVersion;

    const int32_t mVendorId;
    const int32_t mProductId;
    std::unique_ptr<Platform::Usb::DeviceHandle> mDeviceHandle;
    std::unique_ptr<Platform::Usb::Interface> mInterfaceHandle;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
