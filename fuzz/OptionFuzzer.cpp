// Hostile options: the input is lines of "key=value" (a line without "=" asks for the key's
// value), sent through the C interface to an attached simulated instrument, followed by a
// calibration on the white tile, a measurement and every reading of its first sample. The head
// stays on the tile and the handler is told to ignore its position, so that the measurement is
// reached without a turn heard in the middle. Whatever the options, every call must return a result
// code; a crash, a sanitizer report or a hang is a finding. "Reset" = "All" ends each input, so that
// the next one starts from the defaults.
//
// An input that gives some option a number above 10000 only sets its options: such a time or count
// is a long measurement that the host asked for, not a fault, and the simulated instrument would
// spend real time and memory on each of its records.
#include "Simulator/Bus.h"
#include "Simulator/Instrument.h"
#include "zenta/Zenta.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace Ostrel;

constexpr std::size_t kMaximalLines = 32;
constexpr std::size_t kBands = 36;
constexpr double kLargestMeasuredNumber = 10000;

Simulator::Instrument_ptr AttachInstrument()
{
    const Simulator::Instrument_ptr instrument = Simulator::Bus::Instance().Plug();
    instrument->RotateHead(Simulator::HeadPosition::WhiteTile);
    return instrument;
}

bool IsLargeNumber(const std::string& xValue)
{
    // The conversion takes no sign of plus; the option values may carry one.
    const char* first = xValue.data();
    const char* const last = first + xValue.size();
    if (first != last && *first == '+')
        ++first;
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc::result_out_of_range
        || (error == std::errc() && std::abs(number) > kLargestMeasuredNumber);
}

/// Sends the options; true when one of them is a large number.
bool SendOptions(std::string_view xText)
{
    bool large = false;
    std::size_t lines = 0;
    while (!xText.empty() && lines++ < kMaximalLines) {
        const std::size_t end = std::min(xText.find('\n'), xText.size());
        const std::string line(xText.substr(0, end));
        xText.remove_prefix(std::min(end + 1, xText.size()));
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            ZENTA_GetOption(line.c_str());
        else {
            const std::string value = line.substr(equals + 1);
            ZENTA_SetOption(line.substr(0, equals).c_str(), value.c_str());
            large = large || IsLargeNumber(value);
        }
    }
    return large;
}

void CalibrateMeasureAndRead()
{
    ZENTA_SetOption("IgnoreSensorPosition", "yes");
    ZENTA_Calibrate();
    ZENTA_TriggerMeasurement();
    ZENTA_GetNumberOfAvailableSamples();
    std::array<float, kBands> spectrum {};
    ZENTA_GetSpectrum(spectrum.data(), 0);
    std::array<float, 3> tristimulus {};
    ZENTA_GetTriStimulus(tristimulus.data(), 0);
    std::array<float, 4> densities {};
    int32_t autoIndex = 0;
    ZENTA_GetDensities(densities.data(), &autoIndex, 0);
    float density = 0;
    ZENTA_GetDensity(&density, 0);
    ZENTA_GetOption("LastErrorText");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* xData, size_t xSize)
{
    static const Simulator::Instrument_ptr smInstrument = AttachInstrument();
    if (!SendOptions(std::string_view(reinterpret_cast<const char*>(xData), xSize)))
        CalibrateMeasureAndRead();
    ZENTA_SetOption("Reset", "All");
    return 0;
}
