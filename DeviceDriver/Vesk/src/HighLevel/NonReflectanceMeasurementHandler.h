// Calibrates and measures light that does not come from the instrument's lamp: emission (kind 0,
// head at the substrate or projector port) and ambient light (kind 1, head at the ambient port).
// Every record is taken with the lamp off.
//
// Calibration models the dark signal from dark records at two integration times on the white tile,
// or, on a robot, from one record at the stored integration time (the first of two calls finds that
// time). The robot's model holds at that time only. A measurement chooses the integration time
// (automatically from one trial record, or from "IntegrationTime"), takes the dark-pixel level and
// the records, and returns their mean spectrum, scaled by the reference of the port. The records of
// the light itself are not checked for saturation.
//
// Threads: no lock of its own; the thread that calibrates and measures owns it (see
// MeasurementHandler).
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorNonReflectance.h"
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandler.h"
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class NonReflectanceMeasurementHandler : public MeasurementHandler {
public:
    /// The kinds of light.
    static constexpr int32_t kEmission = 0;
    static constexpr int32_t kAmbientLight = 1;

    /// The set "EmissionMeasurementHandler" (kind 0), "AmbientMeasurementHandler" (kind 1) or
    /// "UnknownNonReflectanceMeasurementHandler" under xParent with the settings at their defaults, and
    /// a CalculatorNonReflectance under xParent. An ambient-light calibration stays valid for 31 days.
    /// xLowLevel (not null) is the instrument.
    NonReflectanceMeasurementHandler(
        std::shared_ptr<LowLevel::LowLevelInterface> xLowLevel, Properties* xParent, int32_t xKind);

    /// Switches the handler's set and the calculator's own set.
    void SetActive(bool xActive) override;

    /// Dark calibration: on the white tile (0x2083 elsewhere) from one record at each of
    /// "CalibrationIntegrationTime1" and "CalibrationIntegrationTime2"; with "CalibrateAmbientOnRobot"
    /// exactly "yes" and no position check, from one record at "IntegrationTime". On the robot with
    /// "IntegrationTime" 0 it only finds and stores an integration time and returns with the handler
    /// not calibrated; the next call calibrates. Every time is brought to the nearest tick. Fails
    /// with 0x2082 for a saturated dark record, 0x2087 when no integration time above 0 can be found
    /// or a time it uses comes to fewer ticks than "MinimalIntegrationTickCount", 0x2089 for a time
    /// longer than a request carries and for "NumberOfDarkPixelSamples" 0, and with the calculator's
    /// and instrument's errors; the handler is then not calibrated. A refused time sends nothing.
    void Calibrate() override;

    /// The mean spectrum of one measurement. Fails with 0x2085 for a scan, 0x2081 or 0x208a without a
    /// valid calibration, 0x2081 also after a robot calibration when the integration time is not the
    /// calibration's (an automatic one is then not written to "IntegrationTime"), 0x2083 for the wrong
    /// port, 0x2082 when even the shortest integration saturates, 0x2087 when no integration time
    /// above 0 can be found or a fixed "IntegrationTime" (or a time of the automatic choice) comes
    /// to fewer ticks than "MinimalIntegrationTickCount", 0x2089 for such a time longer than a
    /// request carries and for a "NonReflBrightMeasureTime" or "NumberOfDarkPixelSamples" that is
    /// not above 0, 0x2084 for a short delivery, and with the calculator's and instrument's errors.
    /// A failure leaves the calibration. The records are divided by the time of the ticks they were
    /// taken at, which the automatic choice writes to "IntegrationTime".
    std::vector<Varlum::HvSpectrum> DoMeasurement(bool xScan) override;

    /// xCount records with the lamp off at xTicks ticks; 0x2084 unless exactly xCount arrive.
    RawSamples_ptr MeasureSamples(uint32_t xTicks, uint32_t xCount);

    /// The mean of the two dark pixels over "NumberOfDarkPixelSamples" records at the shortest
    /// integration time. Fails with 0x2089 when that number is 0.
    double GetDarkPixelLevel();

    /// The integration time in ms (not rounded to ticks) that brings the brightest pixel of one trial
    /// record near "OptimalSensorValue", between the shortest integration time and
    /// "MaxIntegrationTime". Writes no property. Fails with 0x2082 when the trial saturates even at the
    /// shortest time, and with 0x2087 when the bounds leave no time above 0; before the trial, with
    /// 0x2087 or 0x2089 as Calibrate for a "SampleStartIntegrationTime" or "MaxIntegrationTime"
    /// that comes to too few ticks or more than a request carries.
    double AdjustIntegrationTime();

private:
    /// Returns unless the calibration's dark model was taken at one integration time only and xTicks
    /// are others; then 0x2081 "Device is not calibrated".
    void CheckDarkModelHoldsAt(uint32_t xTicks) const;

    std::shared_ptr<CalculatorNonReflectance> mCalculator;
    std::shared_ptr<LowLevel::LowLevelInterface> mLowLevel;
    int32_t mKind;
    static constexpr uint32_t kDarkModelAtAnyTime = 0;
    // The ticks of the robot calibration's one dark record, or kDarkModelAtAnyTime after a
    // calibration on the white tile.
    uint32_t mSingleDarkTicks = kDarkModelAtAnyTime;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
