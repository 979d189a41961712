// Hostile flash: the simulated instrument serves the input as its flash, with checksum and CRCs
// right; the driver opens it, decodes the calibration block and the user data, calibrates on the
// white tile and measures a sample with whatever was decoded. A library error is an answer; a
// crash, a sanitizer report or a hang is a finding.
//
// The notifier's header names the logging namespace relative to its own; it has to come first.
#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorReflectance.h"
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "Simulator/Bus.h"
#include "Simulator/Instrument.h"
#include "Utilities/Exceptions/TraceableException.h"
#include "fuzz/FlashInput.h"

#include <exception>

namespace {

using namespace Ostrel;
using DeviceDriver::Vesk::RawSamples_ptr;
using DeviceDriver::Vesk::HighLevel::CalculatorReflectance;
using DeviceDriver::Vesk::LowLevel::LowLevelInterface;
using Simulator::HeadPosition;

constexpr uint32_t kRecordsPerMeasurement = 3;
constexpr double kSampleReflectance = 0.4;

RawSamples_ptr Measure(LowLevelInterface& xLowLevel, bool xLampOn)
{
    xLowLevel.SetValue<bool>("MeasurementIsLampOn", xLampOn);
    xLowLevel.SetValue<uint32_t>(
        "MeasurementIntegrationTicks", xLowLevel.GetValue<uint32_t>("MinimalIntegrationTickCount"));
    xLowLevel.SetValue<uint32_t>("MeasurementMeasureCount", kRecordsPerMeasurement);
    return xLowLevel.Measure();
}

void CalibrateAndMeasure(const Simulator::Instrument_ptr& xInstrument)
{
    LowLevelInterface lowLevel(0);
    lowLevel.PrepareForMeasurement({});
    for (const char* key : {"Supplier", "OEMData"}) {
        try {
            lowLevel.GetValue<std::string>(key);
        } catch (const Utilities::Exceptions::TraceableException&) {
        }
    }
    xInstrument->RotateHead(HeadPosition::WhiteTile);
    CalculatorReflectance calculator(&lowLevel.GetProperties());
    calculator.SetWhiteReferenceSpectras(Measure(lowLevel, false), Measure(lowLevel, true));
    xInstrument->RotateHead(HeadPosition::Substrate);
    Simulator::BandArray sample;
    sample.fill(kSampleReflectance);
    xInstrument->LaySample(sample);
    calculator.GetSpectras(Measure(lowLevel, false), Measure(lowLevel, true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* xData, size_t xSize)
{
    Simulator::InstrumentConfigType config;
    config.serialNumber = Fuzz::kFlashSerialNumber;
    config.flashImage = Fuzz::FlashFromInput(xData, xSize);
    const Simulator::Instrument_ptr instrument = Simulator::Bus::Instance().Plug(config);
    try {
        CalibrateAndMeasure(instrument);
    } catch (const Utilities::Exceptions::TraceableException&) {
    } catch (const std::exception&) {
    }
    Simulator::Bus::Instance().UnplugAll();
    return 0;
}
