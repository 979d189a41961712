// Helpers of the device and device-manager tests: error expectations, the LED as the simulated
// instrument shows it, and a measurement handler whose calibration and measurement the test scripts.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandler.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Simulator/Instrument.h"
#include "tests/DeviceDriver/Vesk/HighLevel/HandlerTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

using HighLevel::Testing::ExpectVeskError;

/// The LED pattern the instrument plays now, as "TimeOnMS;TimeOffMS;Ramp;Blinks"; the two-field
/// request shows as "TimeOnMS;TimeOffMS".
inline std::string LedShown(const Simulator::Instrument& xInstrument)
{
    const Simulator::LedStateType led = xInstrument.GetLed();
    std::string text = std::to_string(led.onMs) + ";" + std::to_string(led.offMs);
    if (led.advanced)
        text += ";" + std::to_string(led.ramp) + ";" + std::to_string(led.blinks);
    return text;
}

/// A handler that calibrates and measures as the test says: Calibrate runs OnCalibrate between
/// clearing and setting the calibrated flag; DoMeasurement checks the calibration, runs OnMeasure and
/// returns Results.
class ScriptedHandler : public HighLevel::MeasurementHandler {
public:
    explicit ScriptedHandler(Properties* xParent)
        : MeasurementHandler(xParent)
    {
    }

    void SetActive(bool xActive) override
    {
        active = xActive;
        Properties::SetEnabled(GetProperties().get(), xActive);
    }

    void Calibrate() override
    {
        SetCalibrated(false);
        if (OnCalibrate)
            OnCalibrate();
        SetCalibrated(true);
    }

    std::vector<Varlum::HvSpectrum> DoMeasurement(bool xScan) override
    {
        CheckCalibrated();
        scans.push_back(xScan);
        if (OnMeasure)
            OnMeasure();
        return Results;
    }

    std::function<void()> OnCalibrate;
    std::function<void()> OnMeasure;
    std::vector<Varlum::HvSpectrum> Results {Varlum::HvSpectrum()};
    bool active = true;
    std::vector<bool> scans;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
