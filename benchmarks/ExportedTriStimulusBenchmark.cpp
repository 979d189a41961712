// CIELab of a measured sample through the C interface, with no logging library present: the call
// frame, the error state and the device's colour path on top of the spectrum-to-Lab arithmetic that
// PlainLoop108MultiplyAddsThreePow measures. The instrument is simulated in-process.
#include <benchmark/benchmark.h>

#include "Simulator/Bus.h"
#include "Simulator/Instrument.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <array>
#include <atomic>
#include <stdexcept>

namespace {

using Ostrel::Simulator::BandArray;
using Ostrel::Simulator::Bus;
using Ostrel::Simulator::HeadPosition;

constexpr float kGrey = 0.5F;

std::atomic<int> smRotations {0};

void OnMessage(ZENTA_DeviceMessage xMessage, const char*)
{
    if (xMessage == ZENTA_MSG_SENSOR_ROTATED)
        ++smRotations;
}

/// Turns the head and waits until the library has heard of it, since a turn heard during a
/// calibration or measurement fails it.
void Turn(Ostrel::Simulator::Instrument& xInstrument, HeadPosition xPosition)
{
    if (xInstrument.GetHeadPosition() == xPosition)
        return;
    const int before = smRotations;
    xInstrument.RotateHead(xPosition);
    if (!Ostrel::Tests::WaitUntil([&] { return smRotations > before; }))
        throw std::runtime_error("the head turn was not heard");
}

void Require(ZENTA_ResultType xResult, const char* xWhat)
{
    if (xResult != ZENTA_NO_ERROR)
        throw std::runtime_error(std::string(xWhat) + ": " + ZENTA_GetOption("LastErrorText"));
}

/// Calibrates the simulated instrument and measures a flat grey once.
void MeasureGrey()
{
    Ostrel::Tests::UseConnector();
    const auto instrument = Bus::Instance().Plug();
    Require(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), "mode");
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    // The instrument's event thread drops what came before its first wait: repeat until one is heard.
    if (!Ostrel::Tests::WaitUntil([] {
            ZENTA_SetOption("SimulateEvent", "SensorRotated");
            return Ostrel::Tests::WaitUntil([] { return smRotations > 0; }, std::chrono::milliseconds(200));
        }))
        throw std::runtime_error("no device message arrives");
    Turn(*instrument, HeadPosition::WhiteTile);
    // A simulated event still on its way fails a calibration as a head turn: calibrate again.
    constexpr int kCalibrationTries = 5;
    ZENTA_ResultType calibration = ZENTA_Calibrate();
    for (int attempt = 1; attempt < kCalibrationTries && calibration != ZENTA_NO_ERROR; ++attempt)
        calibration = ZENTA_Calibrate();
    Require(calibration, "calibration");
    Turn(*instrument, HeadPosition::Substrate);
    BandArray grey {};
    grey.fill(kGrey);
    instrument->LaySample(grey);
    Require(ZENTA_TriggerMeasurement(), "measurement");
}

void ZentaGetTriStimulus(benchmark::State& xState)
{
    MeasureGrey();
    std::array<float, 3> lab {};
    // The first call builds the weight factors; every measured call finds them in the cache.
    Require(ZENTA_GetTriStimulus(lab.data(), 0), "first Lab");
    for (auto _ : xState) {
        benchmark::DoNotOptimize(ZENTA_GetTriStimulus(lab.data(), 0));
        benchmark::DoNotOptimize(lab.data());
    }
    ZENTA_RegisterDeviceMessageHandler(nullptr);
    ZENTA_SetOption("Reset", "All");
    Bus::Instance().UnplugAll();
}
BENCHMARK(ZentaGetTriStimulus);

} // namespace
