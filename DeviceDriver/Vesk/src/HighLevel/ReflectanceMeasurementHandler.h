// Calibrates the instrument for reflectance on its white tile and measures reflectance on the
// substrate: single readings (the mean spectrum of a few records) and scans across a strip of patches
// (one spectrum per record, or, with patch recognition on, one per patch found, aligned with the
// reference chart line in the correlation setting). One object serves both reflectance modes.
//
// Calibration heats the lamp, finds the integration time (automatically from the white tile, or from
// "IntegrationTime"), and hands dark and white records to its CalculatorReflectance. Every instrument
// measurement goes through LowLevelInterface::Measure after the six measure settings are written.
//
// Threads: no lock of its own; the thread that calibrates and measures owns it (see
// MeasurementHandler). The strip recognition locks itself while it works.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorReflectance.h"
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandler.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionCorrelator.h"
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class ReflectanceMeasurementHandler : public MeasurementHandler {
public:
    /// The set "ReflectanceMeasurementHandler" under xParent with the settings at their defaults and
    /// recognition off, and a CalculatorReflectance under xParent. xLowLevel (not null) is the
    /// instrument. Fails when the calculator cannot read its calibration values.
    ReflectanceMeasurementHandler(
        std::shared_ptr<LowLevel::LowLevelInterface> xLowLevel, Properties* xParent);
    ~ReflectanceMeasurementHandler() override;

    /// Switches the handler's set and those of its recognitions; the calculator's stays on.
    void SetActive(bool xActive) override;

    /// White calibration with the head on the white tile: preheating, integration time, dark and white
    /// records, white reference. Fails with 0x2083 off the white tile, 0x2086 or 0x2087 from the
    /// integration-time search (0x2087 also for a fixed "IntegrationTime" that comes to fewer ticks
    /// than "MinimalIntegrationTickCount"), 0x2089 for a fixed time longer than a request carries,
    /// 0x2082 for a saturated record, 0x2084 for a short delivery, and with the calculator's and
    /// instrument's errors; the handler is then not calibrated. A refused fixed time sends nothing.
    /// The automatic search writes the time of the ticks it chose to "IntegrationTime".
    void Calibrate() override;

    /// A single reading (the mean of "NumberOfBrightSamples" records) or, with xScan, a scan on the
    /// substrate. Fails with 0x2081 or 0x208a without a valid calibration, 0x2083 off the substrate,
    /// 0x2082 for a saturated record, 0x2084 for a short delivery, 0x2089 for more records than one
    /// request can count, 0x2102 when patch recognition finds no strip and with the chart
    /// correlation's, calculator's and instrument's errors. "MeasureCount" grows once the records are
    /// turned into spectra, also when recognition then fails.
    std::vector<Varlum::HvSpectrum> DoMeasurement(bool xScan) override;

    /// "RecognitionBasic" while patch recognition is on, else "RecognitionDisabled".
    std::string GetPatchRecognition() const;

    /// "RecognitionDisabled", "RecognitionBasic" or "RecognitionCorrelation". A step that exists stays
    /// with its settings; a step that is dropped takes its settings (and the reference line) with it.
    /// Any other name fails with 0x2089 "unknown recognition algorithm" and changes nothing.
    void SetPatchRecognition(const std::string& xName);

private:
    RawSamples_ptr Measure(bool xLampOn, bool xScan, uint32_t xTicks, uint32_t xCount);
    void PreheatLed();
    void WaitForLed();
    RawSamples_ptr MeasureDark(uint32_t xCount);
    uint16_t MeasurePeak(double xTime);
    RawSamples_ptr MeasureBright(uint32_t xCount, uint32_t xInvalid, bool xScan);
    static RawSamples_ptr RemoveInvalidSamples(RawSamples_ptr xSamples, uint32_t xCount);
    uint32_t GetSampleCount(double xTime) const;
    void AdjustIntegrationTime();

    std::shared_ptr<CalculatorReflectance> mCalculator;
    std::shared_ptr<LowLevel::LowLevelInterface> mLowLevel;
    std::shared_ptr<RecognitionBasic> mStripRecognition;
    std::shared_ptr<RecognitionCorrelator> mCorrelator;
    // The integration of dark and bright records, set by calibration; never 0 once calibrated.
    uint32_t mIntegrationTicks = 0;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
