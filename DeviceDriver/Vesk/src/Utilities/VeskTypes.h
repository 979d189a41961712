// The value types that travel between the instrument, the property store and the measurement
// engine: transfer payloads, raw sensor records, the measure request, pixel and band vectors and
// the calibration matrices. Plain values: a thread may use any object it owns; sharing one object
// between threads needs the owner's own lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

namespace Ostrel::DeviceDriver::Vesk {

/// Bytes as they cross USB: transfer payloads, flash blocks, the calibration block.
using ByteVector = std::vector<uint8_t>;

/// Pixels of the instrument's line sensor.
inline constexpr std::size_t kSensorPixelCount = 128;
/// Bands of a spectrum: 380 to 730 nm in 10 nm steps.
inline constexpr std::size_t kSpectralBandCount = 36;

/// One raw sensor record exactly as the instrument sent it: 137 16-bit words, little-endian.
/// The bytes are kept unchanged, so a record can be passed on and compared byte for byte; the
/// words are decoded on access, whatever the host's byte order.
struct RawSampleDataType {
    static constexpr std::size_t kWordCount = 137;
    static constexpr std::size_t kByteCount = 2 * kWordCount;
    /// The two dark (shielded) pixels.
    static constexpr std::size_t kFirstDarkPixelWord = 2;
    static constexpr std::size_t kDarkPixelWordCount = 2;
    /// The sensor pixels are words 6 to 133: pixel k is word 6 + k.
    static constexpr std::size_t kFirstPixelWord = 6;
    /// The sensor's temperature reading.
    static constexpr std::size_t kTemperatureWord = 136;

    std::array<uint8_t, kByteCount> Bytes {};

    /// Word xIndex (0 to 136) as a little-endian value. The index is not checked.
    uint16_t GetWord(std::size_t xIndex) const
    {
        return static_cast<uint16_t>(Bytes[2 * xIndex] | (Bytes[2 * xIndex + 1] << 8));
    }

    /// Stores xValue little-endian as word xIndex (0 to 136). The index is not checked.
    void SetWord(std::size_t xIndex, uint16_t xValue)
    {
        Bytes[2 * xIndex] = static_cast<uint8_t>(xValue & 0xFF);
        Bytes[2 * xIndex + 1] = static_cast<uint8_t>(xValue >> 8);
    }

    friend bool operator==(const RawSampleDataType&, const RawSampleDataType&) = default;
};
static_assert(sizeof(RawSampleDataType) == RawSampleDataType::kByteCount);

/// The records of one measurement in the order received; shared, not copied, between the
/// protocol, the calculators and the property store. May be null.
using RawSamples_ptr = std::shared_ptr<std::vector<RawSampleDataType>>;

/// One value per sensor pixel.
using RawVector = boost::numeric::ublas::bounded_vector<double, kSensorPixelCount>;
/// One value per spectral band, 380 to 730 nm.
using SpectrumVector = boost::numeric::ublas::bounded_vector<double, kSpectralBandCount>;
/// Maps sensor pixels to spectral bands: row = pixel (0 to 127), column = band (0 to 35), row-major.
using CalibrationMatrix
    = boost::numeric::ublas::bounded_matrix<double, kSensorPixelCount, kSpectralBandCount>;
/// The stray-light correction: row and column = band, row-major.
using StraylightMatrix
    = boost::numeric::ublas::bounded_matrix<double, kSpectralBandCount, kSpectralBandCount>;

/// The settings of one measure request, in the order of the request's payload.
struct MeasureSettingsType {
    /// Illuminate the sample.
    bool IsLampOn = false;
    /// Read until the instrument ends the scan instead of a counted number of records.
    bool IsScanMode = false;
    /// High sensor gain.
    bool IsHighGain = false;
    /// LED duty that holds the lamp's temperature.
    uint8_t LedHoldTemperatureDuty = 0;
    /// Integration time in instrument ticks.
    uint32_t IntegrationTicks = 0;
    /// Number of records of a counted measurement.
    uint32_t MeasureCount = 0;

    friend bool operator==(const MeasureSettingsType&, const MeasureSettingsType&) = default;
};

/// Position of the rotating sensor head. "Projector", "Substrate", "WhiteTile" and "Ambient"
/// are its text forms.
enum class SensorPositionType : int32_t {
    Projector = 0,
    Substrate = 1,
    WhiteTile = 2,
    Ambient = 3,
};

/// The name of a head position as the options show it; null for a value outside the four.
inline const char* SensorPositionName(SensorPositionType xPosition)
{
    switch (xPosition) {
    case SensorPositionType::Projector:
        return "Projector";
    case SensorPositionType::Substrate:
        return "Substrate";
    case SensorPositionType::WhiteTile:
        return "WhiteTile";
    case SensorPositionType::Ambient:
        return "Ambient";
    }
    return nullptr;
}

/// Kind of an instrument event. NoEvent also marks a failed event read and the end of the event
/// stream; as the button state of a status reply it stands for any unknown state.
enum class DeviceEventMessageType : int32_t {
    NoEvent = -1,
    ButtonReleased = 0,
    ButtonIsPressed = 1,
    SensorRotated = 256,
};

/// One instrument event as read from the event pipe.
struct DeviceEventType {
    DeviceEventMessageType Type = DeviceEventMessageType::NoEvent;
    /// As sent by the instrument.
    uint32_t Value = 0;

    friend bool operator==(const DeviceEventType&, const DeviceEventType&) = default;
};

/// The two time-outs of a timed pipe transfer, in milliseconds.
struct USBTimeoutType {
    /// The longest pause without data.
    uint32_t noDataTimeout = 0;
    /// The longest time for the whole transfer.
    uint32_t completionTimeout = 0;
};

namespace LowLevel {

/// The reply of the firmware-parameter request, in the order of the reply.
struct FirmwareParameterType {
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    /// Microseconds per integration tick.
    uint32_t TickDuration = 0;
    uint32_t MinimalIntegrationTickCount = 0;
    uint32_t NumberOfFlashBlocks = 0;
    /// Bytes per flash block.
    uint32_t FlashBlockSize = 0;
};

/// The reply of the initialisation-parameter request, in the order of the reply.
struct InitializationParameterType {
    uint32_t LEDTemperatureRange = 0;
    uint32_t MeasuredLEDTemperature = 0;
    uint32_t DutyCycle = 0;
    uint32_t ADFeedback = 0;
};

} // namespace LowLevel

} // namespace Ostrel::DeviceDriver::Vesk
