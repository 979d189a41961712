// A bench for the measurement handlers: a scripted transport under a real VeskProtocol and
// LowLevelInterface, whose measure requests the test answers record by record, and an instrument
// property set that holds plain calibration values (identity matrices, linearisation of identity,
// references of 1) in place of decoded flash. Records every measure request it receives.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "DeviceDriver/Vesk/src/LowLevel/USBDevice.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

using Records = std::vector<RawSampleDataType>;

/// Answers a measure request with its records.
using Responder = std::function<Records(const MeasureSettingsType&)>;

// Stands in for the USB device. A measure request is decoded and passed to respond, whose records
// are queued as bytes, and the two read methods then drain that queue as the protocol asks for
// data.
class ScriptedTransport : public LowLevel::USBDevice {
public:
    void Open(int16_t) override { }
    void Close() override { }

    // Only the status query and the measure request are acted on; any other request returns
    // without an error and leaves xData as it was.
    void DeviceIo(int16_t xRequest, uint32_t, uint32_t, char xDirection, ByteVector& xData) override
    {
        constexpr int16_t kMeasure = 0x80;
        constexpr int16_t kStatus = 0x87;
        if (xRequest == kStatus && xDirection != 0 && xData.size() >= 2) {
            xData[0] = position;
            xData[1] = 0;
        } else if (xRequest == kMeasure && xDirection == 0) {
            // The settings are unpacked from fixed offsets: four single bytes, then the ticks at 4
            // and the count at 8. The request must therefore hold at least 12 bytes.
            MeasureSettingsType settings;
            settings.IsLampOn = xData[0] != 0;
            settings.IsScanMode = xData[1] != 0;
            settings.IsHighGain = xData[2] != 0;
            settings.LedHoldTemperatureDuty = xData[3];
            settings.IntegrationTicks = Field(xData, 4);
            settings.MeasureCount = Field(xData, 8);
            // Stored before respond runs, so the request is on record even if the responder
            // throws.
            requests.push_back(settings);
            // Bytes left unread from an earlier measurement are dropped, so they cannot be taken
            // for the start of this one.
            mPipe.clear();
            // The responder alone decides how many records come back; the requested count is not
            // enforced, which lets a test deliver too few.
            for (const RawSampleDataType& record : respond(settings))
                mPipe.insert(mPipe.end(), record.Bytes.begin(), record.Bytes.end());
        }
    }

    void Abort(uint8_t) override { }

    void Read(uint8_t, ByteVector& xBuffer, const USBTimeoutType&) override
    {
        // Hands over what there is before failing: with 100 bytes queued and 256 wanted, the 100
        // are copied and removed, and then the error is thrown.
        const std::size_t received = std::min(mPipe.size(), xBuffer.size());
        std::copy_n(mPipe.begin(), received, xBuffer.begin());
        mPipe.erase(mPipe.begin(), mPipe.begin() + static_cast<std::ptrdiff_t>(received));
        if (received != xBuffer.size())
            throw VeskException(0x1005, "Device read failed on pipe 1", Here());
    }

    void ReadUnknownSize(
        uint8_t, std::list<ByteVector>& xChunks, std::size_t xChunkSize, const USBTimeoutType&) override
    {
        xChunks.clear();
        // A chunk shorter than xChunkSize marks the end. With a size of 256, 1000 queued bytes
        // give 256, 256, 256 and 232, while 512 give 256, 256 and an empty last chunk. xChunkSize
        // must be above zero, or no chunk would ever be short and the loop would not end.
        for (;;) {
            const std::size_t size = std::min(mPipe.size(), xChunkSize);
            xChunks.emplace_back(mPipe.begin(), mPipe.begin() + static_cast<std::ptrdiff_t>(size));
            mPipe.erase(mPipe.begin(), mPipe.begin() + static_cast<std::ptrdiff_t>(size));
            if (size < xChunkSize)
                return;
        }
    }

    void Write(uint8_t, const ByteVector&, const USBTimeoutType&) override { }

    static uint32_t Field(const ByteVector& xBytes, std::size_t xOffset)
    {
        // Lowest byte first: 0x10, 0x27, 0, 0 gives 0x2710 = 10000. Each byte is widened before
        // its shift, so the top one is not shifted into the sign bit of an int.
        return uint32_t {xBytes[xOffset]} | uint32_t {xBytes[xOffset + 1]} << 8
            | uint32_t {xBytes[xOffset + 2]} << 16 | uint32_t {xBytes[xOffset + 3]} << 24;
    }

    // Must be set before the first measure request, as calling an empty std::function throws
    // std::bad_function_call.
    Responder respond;
    uint8_t position = static_cast<uint8_t>(SensorPositionType::WhiteTile);
    // Grows with each measure request until TakeRequests empties it.
    std::vector<MeasureSettingsType> requests;

private:
    ByteVector mPipe;
};

/// A record whose 128 pixels all read xPixel, with dark pixels xDarkPixel and temperature word
/// xTemperature.
inline RawSampleDataType Record(uint16_t xPixel, uint16_t xDarkPixel = 0, uint16_t xTemperature = 0)
{
    RawSampleDataType record;
    for (std::size_t pixel = 0; pixel < kSensorPixelCount; ++pixel)
        record.SetWord(RawSampleDataType::kFirstPixelWord + pixel, xPixel);
    record.SetWord(RawSampleDataType::kFirstDarkPixelWord, xDarkPixel);
    record.SetWord(RawSampleDataType::kFirstDarkPixelWord + 1, xDarkPixel);
    record.SetWord(RawSampleDataType::kTemperatureWord, xTemperature);
    return record;
}

// Joins the scripted transport to the real protocol and interface and fills the instrument's set
// with neutral values, so that results can be worked out by hand from the records a test supplies.
class HandlerBench : public ::testing::Test {
protected:
    using Properties = Utilities::Configuration::Properties;

    // A tick of 0.1 ms, the shortest integration 20 ticks (2 ms).
    static constexpr uint32_t kTickDuration = 100;
    static constexpr uint32_t kMinimalTicks = 20;
    // The four sensor levels rise from here to the saturation limit, so a test can place a pixel
    // value clearly between two of them.
    static constexpr uint16_t kMinimalSensorValue = 20000;
    static constexpr uint16_t kOptimalSensorValue = 32000;
    static constexpr uint16_t kMaximalSensorValue = 44000;
    static constexpr uint16_t kSaturationLimit = 60000;

    HandlerBench()
        : transport(std::make_shared<ScriptedTransport>())
        , lowLevel(std::make_shared<LowLevel::LowLevelInterface>(
              std::make_shared<LowLevel::VeskProtocol>(transport), 0))
    {
        Properties& instrument = lowLevel->GetProperties();
        instrument.AddProperty<bool>("MeasurementIsLampOn", false, false);
        instrument.AddProperty<bool>("MeasurementIsScanMode", false, false);
        instrument.AddProperty<bool>("MeasurementIsHighGain", false, false);
        instrument.AddProperty<uint16_t>("MeasurementLedHoldTemperatureDuty", 0, false);
        instrument.AddProperty<uint32_t>("MeasurementIntegrationTicks", 0, false);
        instrument.AddProperty<uint32_t>("MeasurementMeasureCount", 0, false);
        instrument.AddProperty<uint32_t>("TickDuration", kTickDuration, true);
        instrument.AddProperty<uint32_t>("MinimalIntegrationTickCount", kMinimalTicks, true);
        instrument.AddProperty<uint16_t>("MinimalSensorValue", kMinimalSensorValue, true);
        instrument.AddProperty<uint16_t>("OptimalSensorValue", kOptimalSensorValue, true);
        instrument.AddProperty<uint16_t>("MaximalSensorValue", kMaximalSensorValue, true);
        instrument.AddProperty<uint16_t>("SaturationLimit", kSaturationLimit, true);
        instrument.AddProperty<uint16_t>("LedHoldTemperatureDuty", 77, true);
        instrument.AddProperty<uint16_t>("InvalidSampleTime", 25, true);
        instrument.AddProperty<float>("CalibrationIntegrationTime", 10.0f, true);
        instrument.AddProperty<uint32_t>("LedPreheatTime", 50, true);
        instrument.AddProperty<uint32_t>("LedWaitTime", 0, true);
        instrument.AddProperty<uint32_t>("CalibrationScanTime", 100, true);
        // The cubic 0, 0, 1, 0 returns its input, so a pixel of 20000 stays 20000.
        instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0.0f, 0.0f, 1.0f, 0.0f}, true);
        CalibrationMatrix bands(kSensorPixelCount, kSpectralBandCount);
        // Has to come before the loop, which writes only the diagonal. Band j then takes pixel j
        // alone, and the pixels from kSpectralBandCount on add nothing to any band.
        bands.clear();
        for (std::size_t band = 0; band < kSpectralBandCount; ++band)
            bands(band, band) = 1.0;
        StraylightMatrix identity(kSpectralBandCount, kSpectralBandCount);
        identity.clear();
        for (std::size_t band = 0; band < kSpectralBandCount; ++band)
            identity(band, band) = 1.0;
        instrument.AddProperty<CalibrationMatrix>("ReflectanceMatrix", bands, true);
        instrument.AddProperty<CalibrationMatrix>("EmissionMatrix", bands, true);
        instrument.AddProperty<StraylightMatrix>("StrayLightMatrix", identity, true);
        // A reference of 1 in every band changes nothing, whether a value is multiplied or divided
        // by it.
        for (const char* reference :
            {"ReflectanceReference", "EmissionReference", "WindowReference", "AmbientReference"})
            instrument.AddProperty<std::vector<float>>(
                reference, std::vector<float>(kSpectralBandCount, 1.0f), true);
        // The lambda is stored in the set of this same interface, so it captures a plain pointer;
        // a captured shared_ptr would let the interface keep itself alive.
        LowLevel::LowLevelInterface* instrumentObject = lowLevel.get();
        instrument.AddDynamicProperty<std::string>(
            "SensorPosition", [instrumentObject] { return instrumentObject->GetSensorPosition(); }, {},
            false);
    }

    // Changes only what the transport answers to status queries from now on; nothing is sent.
    void SetPosition(SensorPositionType xPosition) { transport->position = static_cast<uint8_t>(xPosition); }

    /// The requests since the last call.
    std::vector<MeasureSettingsType> TakeRequests()
    {
        std::vector<MeasureSettingsType> taken;
        // The swap hands the list over without copying and leaves the transport an empty one, so a
        // call after calibration also discards the calibration's requests.
        taken.swap(transport->requests);
        return taken;
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The interface is made from the transport, and device takes the address of the
    // interface's set, so device comes last and goes first. The transport is shared, which lets a
    // test change the script while the protocol uses it.
    std::shared_ptr<ScriptedTransport> transport;
    std::shared_ptr<LowLevel::LowLevelInterface> lowLevel;
    // The device's set, the parent of the handlers, as the device makes it.
    Properties device {&lowLevel->GetProperties(), "VeskDevice"};
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
