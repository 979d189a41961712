// Hostile flash: the simulated instrument serves the input as its flash, with checksum and CRCs
// right; the driver opens it, decodes the calibration block and the user data, and the reflectance
// handler calibrates on the white tile and measures a sample with whatever was decoded. A library error is an
// answer; a crash, a sanitizer report or a hang is a finding.
//
// The notifier's header names the logging namespace relative to its own; it has to come first.
#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"

#include "DeviceDriver/Vesk/src/HighLevel/ReflectanceMeasurementHandler.h"
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "Simulator/Bus.h"
#include "Simulator/Instrument.h"
#include "Utilities/Exceptions/TraceableException.h"
#include "fuzz/FlashInput.h"

#include <exception>
#include <memory>

namespace {

using namespace Ostrel;
using DeviceDriver::Vesk::HighLevel::ReflectanceMeasurementHandler;
using DeviceDriver::Vesk::LowLevel::LowLevelInterface;
using DeviceDriver::Vesk::Utilities::Configuration::Properties;
using Simulator::HeadPosition;

constexpr double kSampleReflectance = 0.4;

void CalibrateAndMeasure(const Simulator::Instrument_ptr& xInstrument)
{
    const auto lowLevel = std::make_shared<LowLevelInterface>(0);
    lowLevel->PrepareForMeasurement({});
    for (const char* key : {"Supplier", "OEMData"}) {
        try {
            lowLevel->GetValue<std::string>(key);
        } catch (const Utilities::Exceptions::TraceableException&) {
        }
    }
    Properties device(&lowLevel->GetProperties(), "VeskDevice");
    ReflectanceMeasurementHandler handler(lowLevel, &device);
    handler.SetActive(true);
    xInstrument->RotateHead(HeadPosition::WhiteTile);
    handler.Calibrate();
    xInstrument->RotateHead(HeadPosition::Substrate);
    Simulator::BandArray sample;
    sample.fill(kSampleReflectance);
    xInstrument->LaySample(sample);
    handler.DoMeasurement(false);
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
