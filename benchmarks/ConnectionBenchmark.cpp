// What a connection costs through the C interface, against one status request of a connected
// instrument: the opening (with the drain of what an earlier host may have left), the calibration
// data read from the flash, the firmware's parameters, the LED and the event thread, and the release
// that "Reset" = "Zenta" makes. The instrument is simulated in-process, with the driver's pauses. Both
// wait far more than they compute, so both are timed by the clock on the wall: compare their real times.
#include <benchmark/benchmark.h>

#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <stdexcept>
#include <string>

namespace {

using Ostrel::Simulator::Bus;

void Require(ZENTA_ResultType xResult, const char* xWhat)
{
    if (xResult != ZENTA_NO_ERROR)
        throw std::runtime_error(std::string(xWhat) + ": " + ZENTA_GetOption("LastErrorText"));
}

void ZentaConnectAndRelease(benchmark::State& xState)
{
    Ostrel::Tests::UseConnector();
    const auto instrument = Bus::Instance().Plug();
    for (auto _ : xState) {
        Require(ZENTA_IsConnected(), "connect");
        Require(ZENTA_SetOption("Reset", "Zenta"), "release");
    }
    ZENTA_SetOption("Reset", "All");
    Bus::Instance().UnplugAll();
}
BENCHMARK(ZentaConnectAndRelease)->Unit(benchmark::kMillisecond)->UseRealTime();

void ZentaGetSensorPosition(benchmark::State& xState)
{
    Ostrel::Tests::UseConnector();
    const auto instrument = Bus::Instance().Plug();
    Require(ZENTA_IsConnected(), "connect");
    for (auto _ : xState)
        benchmark::DoNotOptimize(ZENTA_GetSensorPosition());
    ZENTA_SetOption("Reset", "All");
    Bus::Instance().UnplugAll();
}
BENCHMARK(ZentaGetSensorPosition)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
