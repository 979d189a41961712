// The base of the measurement handlers, the objects that calibrate the instrument and measure for one
// kind of measurement. It owns the handler's property set ("MeasurementHandler", which a derived
// handler renames) with the calibration-age, integration-time and sensor-position settings, and
// gives the derived handlers what they share: the calibrated flag and its age, the conversion between
// milliseconds and integration ticks, the settings of a measure request, the checks on raw records
// and on the sensor head, and the mean of several spectra.
//
// The device reaches a handler only through SetActive, Calibrate, DoMeasurement, GetProperties and,
// when a calibration must be voided after it returned, SetCalibrated(false).
//
// Threads: no lock of its own. A handler is used only by the exported call that holds the call gate,
// like the property store it lives in: on the host's calling thread, or on one of the library's threads
// for a device-message handler's call that got in. Reading "SensorPosition" asks the instrument, under
// the instrument's own lock.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "Varlum/HvSpectrum.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

/// ceil(xValue) as a count: 0 for a value that is not above 0 (or not a number), at most 4294967295.
uint32_t CeilToCount(double xValue);

/// The longest integration a measure request carries: its field of ticks has 32 bits.
inline constexpr uint32_t kMaximalTicks = std::numeric_limits<uint32_t>::max();

/// How a time that is no whole number of ticks is brought to one.
enum class TickRounding {
    Up, ///< to the next whole tick
    Nearest, ///< to the nearest whole tick, half-way down
};

/// xTime milliseconds as a whole number of ticks, one tick lasting xTickDuration / 1000 ms, before
/// any limit: may lie above kMaximalTicks (infinite for an infinite time), 0 for a time that is not
/// above 0 or not a number. A time that is a whole number of ticks but for the rounding of doubles
/// (2.9 ms at 0.1 ms, or 29 * 0.1) gives exactly those ticks in either rounding.
double WholeTicks(double xTime, double xTickDuration, TickRounding xRounding);

/// The number of whole ticks that last at least xTime milliseconds: WholeTicks upwards, at most
/// 4294967295.
uint32_t TimeToTicks(double xTime, double xTickDuration);

/// The time of xTicks ticks in milliseconds, xTicks * xTickDuration / 1000 as one division of whole
/// numbers: the double nearest to the exact time, whose text reads back to the same ticks.
double TicksToTime(uint32_t xTicks, double xTickDuration);

/// xTime brought to the nearest whole number of ticks (half-way goes down, at most 4294967295), in
/// milliseconds. Anything below half a tick (or not a number) gives 0.
double RoundToTicks(double xTime, double xTickDuration);

class MeasurementHandler {
public:
    using Properties = Utilities::Configuration::Properties;

    /// Creates the set "MeasurementHandler" as a child of xParent with the settings at their defaults;
    /// the handler starts not calibrated. A parent outside the property store fails with the store's
    /// error.
    explicit MeasurementHandler(Properties* xParent);
    /// Releases the property set, which leaves its group.
    virtual ~MeasurementHandler();

    MeasurementHandler(const MeasurementHandler&) = delete;
    MeasurementHandler& operator=(const MeasurementHandler&) = delete;

    /// Switches the handler's property sets on (its measurement mode is selected) or off. May be
    /// called with the same value several times in a row.
    virtual void SetActive(bool xActive) = 0;

    /// Calibrates. The handler is not calibrated from the start of the attempt until it succeeds, so a
    /// failed calibration leaves it not calibrated.
    virtual void Calibrate() = 0;

    /// Measures (xScan: a scan across a strip) and returns the spectra. Fails with 0x2081 or 0x208a
    /// unless the handler holds a valid calibration.
    virtual std::vector<Varlum::HvSpectrum> DoMeasurement(bool xScan) = 0;

    /// The handler's property set.
    std::shared_ptr<Properties> GetProperties() const;

    /// True: calibrated now, "CalibrationTime" the present second and "MeasureCount" 0. False: not
    /// calibrated, "CalibrationTime" 0 and "MeasureCount" kept. Does not fail but for the clock and
    /// allocation.
    void SetCalibrated(bool xCalibrated);

protected:
    /// The LED duty of a lamp-off request, and the count of a request for one record.
    static constexpr uint16_t kLampOffDuty = 0;
    static constexpr uint32_t kOneRecord = 1;

    /// Writes the six settings of the next measure request, in the order the instrument's set takes
    /// them; high gain is always off. The property store's errors pass through.
    void SetMeasureSettings(bool xLampOn, bool xScan, uint16_t xLedDuty, uint32_t xTicks, uint32_t xCount);

    /// The text of 0x2081, also for a calibration that does not hold for what a measurement asks.
    static constexpr const char* kNotCalibratedMessage = "Device is not calibrated";

    /// Fails with 0x2081 "Device is not calibrated" when not calibrated, and with 0x208a "Calibration
    /// expired" once "CalibrationLifeTime" seconds have passed since "CalibrationTime".
    void CheckCalibrated() const;

    /// Returns when xTicks, the integration that a fixed integration time asks for, is at least
    /// "MinimalIntegrationTickCount" and above 0. Otherwise 0x2087 "Integration time less than minimal
    /// integration time". The property store's errors pass through.
    void CheckIntegrationTicks(uint32_t xTicks) const;

    /// The ticks of xTime, the value of the time setting xKey, brought to whole ticks by xRounding and
    /// refused before anything is measured with it: 0x2089 "<xKey> must be at most <longest> ms" when
    /// they do not fit a request (see kMaximalTicks), 0x2087 as CheckIntegrationTicks when they lie
    /// below the instrument's shortest integration.
    uint32_t IntegrationTicks(const char* xKey, double xTime, TickRounding xRounding) const;

    /// Seconds since the last calibration, or -1 when not calibrated.
    int32_t GetTimeSinceLastCalibration() const;
    /// Seconds of validity left (1 to "CalibrationLifeTime"), or -1 when not calibrated, expired, or
    /// the clock was set back before the calibration.
    int32_t GetTimeUntilCalibrationExpire() const;

    /// Returns when "IgnoreSensorPosition" is exactly "yes" or the head is at xExpected. Otherwise
    /// 0x2083 "Sensor has wrong position. Must be "<name>"", or 0x2088 for a position that the head
    /// does not have. Reading the position asks the instrument; its errors pass through.
    void CheckSensorPosition(SensorPositionType xExpected) const;

    /// xSamples unchanged, or 0x2082 "Sensor of device is saturated" when a pixel of a record lies
    /// above "SaturationLimit" (a pixel at the limit is not saturated). A null pointer has no pixels.
    RawSamples_ptr CheckIfSaturated(RawSamples_ptr xSamples) const;

    /// xSamples unchanged when it holds exactly xCount records; 0x2084 otherwise (also for null).
    static RawSamples_ptr CheckNumberOfSamples(RawSamples_ptr xSamples, uint32_t xCount);

    /// One spectrum of the per-band means in single precision, with default measure conditions. The
    /// mean of no spectra is a spectrum of NaN: the handlers never ask for it.
    static std::vector<Varlum::HvSpectrum> AverageSpectra(const std::vector<Varlum::HvSpectrum>& xSpectra);

    /// Raises "MeasureCount" by one (a measurement got as far as its records).
    void CountMeasurement();

    /// The time base, on the instrument's present "TickDuration"; see the free functions.
    /// TickLength is one integration tick in milliseconds, "TickDuration" / 1000. NearestTicks is
    /// the count that RoundIntegrationTime gives the time of.
    double TickLength() const;
    double RoundIntegrationTime(double xTime) const;
    double TicksToTime(uint32_t xTicks) const;
    uint32_t TimeToTicks(double xTime) const;
    uint32_t NearestTicks(double xTime) const;

    /// The highest of the 128 pixel words of xRecord.
    static uint16_t HighestPixel(const RawSampleDataType& xRecord);

private:
    std::shared_ptr<Properties> mProperties;
    bool mCalibrated = false;
};

using MeasurementHandler_ptr = std::shared_ptr<MeasurementHandler>;

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
