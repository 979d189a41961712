// A fault at every transfer of one whole run through the C interface: connect, calibrate, a
// reflectance reading with its values, a scan of a laid strip, an emission reading, and the reset
// that ends it all. The run is first made without a fault, checked against what was laid before
// the sensor, and its transfers are counted; then each transfer in turn fails with each kind of
// fault and the run is made again. Each time every call must return either the fault-free run's
// numbers or an error code, within a bound, and once the fault has passed (the instrument plugged
// in again after it vanished) the same run must succeed again with right numbers. Each sweep runs
// on an instrument that drops what it has queued when a halt is cleared, and on one that keeps it.
// The pauses the driver makes for a real instrument are not slept here.
#include "Simulator/Bus.h"
#include "Simulator/Instrument.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Tests::Faults {
namespace {

using Simulator::BandArray;
using Simulator::Bus;
using Simulator::FaultKind;
using Simulator::HeadPosition;
using Simulator::Instrument;
using Simulator::Instrument_ptr;
using Simulator::TransferFilterType;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBands = 36;
constexpr std::size_t kColourValues = 3;
constexpr std::size_t kDensityValues = 4;
constexpr uint8_t kDataPipe = 1;
constexpr uint8_t kEventPipe = 3;
constexpr uint8_t kMeasureRequest = 0x80;
constexpr uint8_t kReadFlashRequest = 0x81;

// Against what was laid before the sensor (the fault-free run).
constexpr double kReflectanceTolerance = 0.001;
constexpr double kScannedPatchTolerance = 0.002;
constexpr double kRelativeLightTolerance = 0.005;
// A run with a fault against the fault-free run: both lie within the tolerances above of the truth.
constexpr double kToleranceFactor = 2.0;
constexpr double kColourTolerance = 0.25;
constexpr double kDensityTolerance = 0.005;

// No call of the run may take longer: a time-out injected here ends at once, so only a wait that
// nothing ends could come near it.
constexpr auto kCallBound = std::chrono::seconds(10);
// A fault that lets this much of a transfer through first cuts the scan of the strip about half
// way, in its third or fourth patch.
constexpr std::size_t kRecordBytes = 274;
constexpr std::size_t kCutBytes = 80 * kRecordBytes;
// Over libusb under umockdev, where a transfer costs some milliseconds of real time, every this
// many transfers one fails; in-process each one.
constexpr uint32_t kUmockdevStep = 3;
// How long the bench waits for the library to hear a turn of the head; with a fault armed, a turn
// that is not heard soon is not heard at all.
constexpr auto kHearingBound = std::chrono::milliseconds(10000);
constexpr auto kFaultedHearingBound = std::chrono::milliseconds(300);

enum class ValueKind { None, Count, Reflectance, Scanned, Light, Colour, Density };

/// One call of the run: what it was, its result code and what it gave back.
struct CallType {
    std::string name;
    int32_t code = 0;
    ValueKind kind = ValueKind::None;
    std::vector<float> values;
    Clock::duration took {};
    std::string error; ///< "LastErrorText" after a failed call
};

using RunType = std::vector<CallType>;

BandArray Ramp(double xFirst, double xLast)
{
    BandArray bands {};
    for (std::size_t band = 0; band < kBands; ++band)
        bands[band] = xFirst + (xLast - xFirst) * static_cast<double>(band) / (kBands - 1);
    return bands;
}

BandArray Flat(double xValue)
{
    BandArray bands {};
    bands.fill(xValue);
    return bands;
}

/// A light of smooth spectral power in the instrument's units, like a display's white.
BandArray Light()
{
    BandArray light {};
    for (std::size_t band = 0; band < kBands; ++band)
        light[band] = 20.0 + 60.0 * std::exp(-std::pow((static_cast<double>(band) - 18.0) / 8.0, 2.0));
    return light;
}

const BandArray& Sample()
{
    static const BandArray smSample = Ramp(0.2, 0.8);
    return smSample;
}

const Simulator::StripType& Strip()
{
    static const Simulator::StripType smStrip = [] {
        Simulator::StripType strip;
        strip.paper = Flat(0.9);
        for (const BandArray& patch :
            {Flat(0.1), Ramp(0.7, 0.2), Flat(0.5), Ramp(0.15, 0.6), Flat(0.25), Ramp(0.8, 0.4)})
            strip.patches.push_back({7.0, patch});
        return strip;
    }();
    return smStrip;
}

std::atomic<int> smRotations {0};
std::atomic<int> smDisconnections {0};

void OnMessage(ZENTA_DeviceMessage xMessage, const char* /*xText*/)
{
    if (xMessage == ZENTA_MSG_SENSOR_ROTATED)
        ++smRotations;
    if (xMessage == ZENTA_MSG_DEVICE_DISCONNECTED)
        ++smDisconnections;
}

int32_t LastError()
{
    return std::stoi(ZENTA_GetOption("LastError"));
}

/// Makes the run's calls and keeps what each gave back.
class Runner {
public:
    Runner(Instrument& xInstrument, std::chrono::milliseconds xHearingBound)
        : mInstrument(xInstrument)
        , mHearingBound(xHearingBound)
    {
    }

    RunType Run()
    {
        // The registered handler goes with the device manager at each "Reset" = "All".
        ZENTA_RegisterDeviceMessageHandler(OnMessage);
        Call("connect", [] { return ZENTA_IsConnected(); });
        Call("calibrate: mode", [] { return ZENTA_SetOption("MeasurementMode", "SingleReflectance"); });
        Turn(HeadPosition::WhiteTile);
        Call("calibrate", [] { return ZENTA_Calibrate(); });

        Turn(HeadPosition::Substrate);
        mInstrument.LaySample(Sample());
        Measure("read", ValueKind::Reflectance);

        Call("scan: mode", [] { return ZENTA_SetOption("MeasurementMode", "ScanningReflectance"); });
        Call("scan: recognition", [] { return ZENTA_SetOption("Recognition", "RecognitionBasic"); });
        mInstrument.LayStrip(Strip());
        Measure("scan", ValueKind::Scanned);

        mInstrument.ClearScene();
        Call("emission: mode", [] { return ZENTA_SetOption("MeasurementMode", "SingleEmission"); });
        Turn(HeadPosition::WhiteTile);
        Call("emission: calibrate", [] { return ZENTA_Calibrate(); });
        Turn(HeadPosition::Substrate);
        mInstrument.LayLight(HeadPosition::Substrate, Light());
        Measure("emission", ValueKind::Light);
        // The device goes, its LED off and its event thread ended.
        Call("reset", [] { return ZENTA_SetOption("Reset", "All"); });
        return std::move(mCalls);
    }

    /// The turns whose hearing the bench gave up waiting for.
    int unheardTurns = 0;

private:
    /// Makes one call: xBody fills in what it gives back and returns its result code.
    template <typename Body> void Call(const std::string& xName, ValueKind xKind, Body&& xBody)
    {
        CallType call;
        call.name = xName;
        call.kind = xKind;
        const Clock::time_point start = Clock::now();
        call.code = static_cast<int32_t>(xBody(call));
        call.took = Clock::now() - start;
        if (call.code != 0)
            call.error = ZENTA_GetOption("LastErrorText");
        mCalls.push_back(std::move(call));
    }

    /// A call that gives back nothing but its result code.
    template <typename Body> void Call(const std::string& xName, Body&& xBody)
    {
        Call(xName, ValueKind::None, [&](CallType&) { return xBody(); });
    }

    /// Triggers a measurement and reads every sample back, with its colour and densities.
    void Measure(const std::string& xStep, ValueKind xKind)
    {
        Call(xStep, [] { return ZENTA_TriggerMeasurement(); });
        int32_t count = 0;
        Call(xStep + ": samples", ValueKind::Count, [&](CallType& xCall) {
            count = ZENTA_GetNumberOfAvailableSamples();
            xCall.values = {static_cast<float>(count)};
            return LastError();
        });
        for (int32_t index = 0; index < count; ++index) {
            const std::string sample = xStep + ": sample " + std::to_string(index);
            Call(sample + " spectrum", xKind, [&](CallType& xCall) {
                xCall.values.assign(kBands, -1.0F);
                return ZENTA_GetSpectrum(xCall.values.data(), index);
            });
            Call(sample + " colour", ValueKind::Colour, [&](CallType& xCall) {
                xCall.values.assign(kColourValues, -1.0F);
                return ZENTA_GetTriStimulus(xCall.values.data(), index);
            });
            if (xKind == ValueKind::Light)
                continue;
            Call(sample + " densities", ValueKind::Density, [&](CallType& xCall) {
                xCall.values.assign(kDensityValues + 1, -1.0F);
                int32_t autoIndex = -1;
                const ZENTA_ResultType result = ZENTA_GetDensities(xCall.values.data(), &autoIndex, index);
                xCall.values.back() = static_cast<float>(autoIndex);
                return result;
            });
        }
    }

    /// Turns the head as an operator does, and waits until the library has heard of it, as a host
    /// does before it goes on: a turn heard during a calibration or measurement fails it. No turn is
    /// heard once the instrument has gone or its event thread has ended; a fault may end it, and
    /// then the wait is short.
    void Turn(HeadPosition xPosition)
    {
        if (mInstrument.GetHeadPosition() == xPosition)
            return;
        const int disconnections = smDisconnections;
        const int rotations = smRotations;
        mInstrument.RotateHead(xPosition);
        if (!WaitUntil(
                [&] {
                    return !mInstrument.IsAttached() || smDisconnections > disconnections
                        || smRotations > rotations;
                },
                mHearingBound))
            ++unheardTurns;
    }

    Instrument& mInstrument;
    const std::chrono::milliseconds mHearingBound;
    RunType mCalls;
};

double Tolerance(ValueKind xKind, float xReference)
{
    switch (xKind) {
    case ValueKind::Reflectance:
        return kToleranceFactor * kReflectanceTolerance;
    case ValueKind::Scanned:
        return kToleranceFactor * kScannedPatchTolerance;
    case ValueKind::Light:
        return kToleranceFactor * kRelativeLightTolerance * std::abs(xReference);
    case ValueKind::Colour:
        return kColourTolerance;
    case ValueKind::Density:
        return kDensityTolerance;
    case ValueKind::Count:
    case ValueKind::None:
        break;
    }
    return 0.0;
}

/// What the fault-free run laid before the sensor, checked against what it gave back.
void ExpectTruth(const RunType& xRun)
{
    std::vector<BandArray> patches;
    for (const auto& patch : Strip().patches)
        patches.push_back(patch.reflectance);
    std::size_t scanned = 0;
    for (const CallType& call : xRun) {
        ASSERT_EQ(call.code, 0) << call.name << ": " << ZENTA_GetOption("LastErrorText");
        const auto expect = [&](const BandArray& xTruth, double xTolerance, bool xRelative) {
            for (std::size_t band = 0; band < kBands; ++band)
                EXPECT_NEAR(call.values[band], xTruth[band], xTolerance * (xRelative ? xTruth[band] : 1.0))
                    << call.name << ", band " << band;
        };
        if (call.kind == ValueKind::Reflectance)
            expect(Sample(), kReflectanceTolerance, false);
        if (call.kind == ValueKind::Scanned && scanned < patches.size())
            expect(patches[scanned++], kScannedPatchTolerance, false);
        if (call.kind == ValueKind::Light)
            expect(Light(), kRelativeLightTolerance, true);
        if (call.name == "scan: samples") {
            EXPECT_EQ(call.values.at(0), static_cast<float>(patches.size()));
        }
    }
}

/// One fault of the sweep.
struct FaultType {
    FaultKind kind = FaultKind::Stall;
    TransferFilterType filter;
    uint32_t index = 0;
    std::size_t bytesBefore = 0;

    /// A short or timed-out chunk ends a scan, so only these may give a shorter one.
    bool MayShortenScan() const
    {
        return filter.kind == TransferFilterType::Kind::Pipe && filter.pipe == kDataPipe
            && (kind == FaultKind::ShortRead || kind == FaultKind::Timeout);
    }
};

const char* KindName(FaultKind xKind)
{
    switch (xKind) {
    case FaultKind::Stall:
        return "stall";
    case FaultKind::Timeout:
        return "time-out";
    case FaultKind::ShortRead:
        return "short read";
    case FaultKind::Overrun:
        return "overrun";
    case FaultKind::Gone:
        return "unplugging";
    }
    return "?";
}

std::string Describe(const FaultType& xFault)
{
    std::ostringstream text;
    text << KindName(xFault.kind) << " at ";
    if (xFault.filter.kind == TransferFilterType::Kind::Pipe)
        text << "pipe " << unsigned {xFault.filter.pipe};
    else if (xFault.filter.request)
        text << "request 0x" << std::hex << unsigned {*xFault.filter.request} << std::dec;
    else
        text << "vendor request";
    text << " transfer " << xFault.index;
    if (xFault.bytesBefore > 0)
        text << " after " << xFault.bytesBefore << " bytes";
    return text.str();
}

/// The promise for one run against the fault-free one: each call gave back the same numbers or an
/// error code, in time. With xMustSucceed every call succeeded.
void ExpectPromise(const RunType& xRun, const RunType& xReference, const std::string& xWhat,
    bool xMayShortenScan, bool xMustSucceed)
{
    std::map<std::string, const CallType*> reference;
    for (const CallType& call : xReference)
        reference[call.name] = &call;
    for (const CallType& call : xRun) {
        EXPECT_LT(call.took, kCallBound) << xWhat << ": " << call.name;
        if (xMustSucceed) {
            EXPECT_EQ(call.code, 0) << xWhat << ": " << call.name << ": " << call.error;
        }
        // Every error is one that a host can tell apart: none comes without its number.
        EXPECT_NE(call.code, ZENTA_UNKNOWN_ERROR) << xWhat << ": " << call.name << ": " << call.error;
        if (call.code != 0 || call.kind == ValueKind::None)
            continue;
        const auto found = reference.find(call.name);
        if (found == reference.end()) {
            ADD_FAILURE() << xWhat << ": " << call.name << " succeeded beyond the fault-free run";
            continue;
        }
        const CallType& expected = *found->second;
        if (call.kind == ValueKind::Count) {
            const float count = call.values.at(0);
            const bool shorter = xMayShortenScan && call.name == "scan: samples" && count > 0
                && count < expected.values.at(0);
            if (!shorter || xMustSucceed) {
                EXPECT_EQ(count, expected.values.at(0)) << xWhat << ": " << call.name;
            }
            continue;
        }
        for (std::size_t i = 0; i < expected.values.size(); ++i)
            EXPECT_NEAR(call.values.at(i), expected.values[i], Tolerance(call.kind, expected.values[i]))
                << xWhat << ": " << call.name << ", value " << i;
    }
}

/// One sweep: the kind of fault, on an instrument that drops its queue when a halt is cleared or on
/// one that keeps it.
struct SweepType {
    FaultKind kind = FaultKind::Stall;
    bool keepsQueue = false;
};

class FaultSweep : public ::testing::TestWithParam<SweepType> {
protected:
    void SetUp() override { UseConnector(); }

    void TearDown() override
    {
        ZENTA_SetOption("Reset", "All");
        ZENTA_RegisterDeviceMessageHandler(nullptr);
        Bus::Instance().UnplugAll();
    }

    /// A new instrument with the head on the white tile, plugged in.
    static Instrument_ptr PlugInstrument()
    {
        Simulator::InstrumentConfigType config;
        config.clearHaltKeepsQueue = GetParam().keepsQueue;
        // Nor are the waits for quiet on the pipes (at each opening, after each failure) waited in
        // real time in-process.
        config.readsTimeOutAtOnce = true;
        auto instrument = std::make_shared<Instrument>(config);
        instrument->RotateHead(HeadPosition::WhiteTile);
        Bus::Instance().Plug(instrument);
        return instrument;
    }

    /// Makes the run with xFault armed, then again once it has passed; returns the runs.
    static std::pair<RunType, RunType> RunWith(const FaultType& xFault, int& xUnheard)
    {
        const Instrument_ptr instrument = PlugInstrument();
        instrument->FailTransfer(xFault.index, xFault.kind, xFault.filter, xFault.bytesBefore);
        Runner faulted(*instrument, kFaultedHearingBound);
        RunType first = faulted.Run();
        // The run's reset has ended the device and its event thread: no news of the fault can come
        // late into the next run.
        instrument->ClearFaults();
        Bus::Instance().Plug(instrument);
        Runner again(*instrument, kHearingBound);
        RunType second = again.Run();
        xUnheard += faulted.unheardTurns + again.unheardTurns;
        Bus::Instance().UnplugAll();
        return {std::move(first), std::move(second)};
    }
};

/// The faults of one kind, for the transfers counted in the fault-free run.
std::vector<FaultType> FaultsOfKind(FaultKind xKind, const Instrument& xCounted)
{
    const bool inProcess = ConnectorName() != "umockdev";
    // The last transfer always fails too.
    const uint32_t step = inProcess ? 1 : kUmockdevStep;
    std::vector<FaultType> faults;
    for (const TransferFilterType& filter : {TransferFilterType::Request(),
             TransferFilterType::Pipe(kDataPipe), TransferFilterType::Pipe(kEventPipe)}) {
        const bool dataPipe = filter.kind == TransferFilterType::Kind::Pipe && filter.pipe == kDataPipe;
        // A short read and an overrun are faults of the data pipe.
        if (!dataPipe && (xKind == FaultKind::ShortRead || xKind == FaultKind::Overrun))
            continue;
        const uint32_t transfers = xCounted.CountTransfers(filter);
        for (uint32_t index = 1; index <= transfers; ++index) {
            if ((index - 1) % step != 0 && index != transfers)
                continue;
            faults.push_back({xKind, filter, index, 0});
            // Cut after part of the data, between two records and inside one: a scan then ends amid
            // its strip.
            if (inProcess && dataPipe && (xKind == FaultKind::ShortRead || xKind == FaultKind::Timeout))
                faults.push_back({xKind, filter, index, kCutBytes});
            if (inProcess && dataPipe && xKind == FaultKind::ShortRead)
                faults.push_back({xKind, filter, index, kCutBytes + kRecordBytes / 2});
        }
    }
    // A request that fails after the instrument took it: its data come on pipe 1 all the same.
    if (inProcess && xKind == FaultKind::Overrun)
        for (const uint8_t request : {kMeasureRequest, kReadFlashRequest}) {
            const TransferFilterType filter = TransferFilterType::Request(request);
            for (uint32_t index = 1; index <= xCounted.CountTransfers(filter); ++index)
                faults.push_back({xKind, filter, index, 0});
        }
    return faults;
}

TEST_P(FaultSweep, EveryTransferMayFailAndEveryCallStillGivesRightNumbersOrAnError)
{
    // The fault-free run: its numbers are what was laid, and its transfers are counted.
    const Instrument_ptr counted = PlugInstrument();
    Runner runner(*counted, kHearingBound);
    const RunType reference = runner.Run();
    ExpectTruth(reference);
    ASSERT_EQ(runner.unheardTurns, 0);
    ASSERT_FALSE(HasFailure());
    Bus::Instance().UnplugAll();

    const std::vector<FaultType> faults = FaultsOfKind(GetParam().kind, *counted);
    int unheard = 0;
    Clock::duration longest {};
    const Clock::time_point start = Clock::now();
    for (const FaultType& fault : faults) {
        const std::string what = Describe(fault);
        const auto [faulted, recovered] = RunWith(fault, unheard);
        for (const RunType* run : {&faulted, &recovered})
            for (const CallType& call : *run)
                longest = std::max(longest, call.took);
        ExpectPromise(faulted, reference, what, fault.MayShortenScan(), false);
        ExpectPromise(recovered, reference, what + ", then without it", false, true);
        if (HasFailure()) {
            std::cout << "first broken promise: " << what << "\n";
            for (const RunType* run : {&faulted, &recovered})
                for (const CallType& call : *run)
                    std::cout << (run == &faulted ? "  with the fault: " : "  without it: ") << call.name
                              << " -> " << call.code << " " << call.error << "\n";
            break;
        }
    }
    std::cout << ConnectorName()
              << ": transfers in the run: " << counted->CountTransfers(TransferFilterType::Request())
              << " vendor requests, " << counted->CountTransfers(TransferFilterType::Pipe(kDataPipe))
              << " on pipe 1, " << counted->CountTransfers(TransferFilterType::Pipe(kEventPipe))
              << " on pipe 3; " << KindName(GetParam().kind) << " injected " << faults.size()
              << " times; longest call "
              << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()
              << " ms; turns not heard " << unheard << "; "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
              << " ms\n";
}

/// Over real libusb a stall and an unplugging; in-process every kind; each on both instruments.
std::vector<SweepType> SweepsOverThisConnector()
{
    std::vector<FaultKind> kinds {FaultKind::Stall, FaultKind::Gone};
    if (ConnectorName() != "umockdev")
        kinds = {
            FaultKind::Stall, FaultKind::Timeout, FaultKind::ShortRead, FaultKind::Overrun, FaultKind::Gone};
    std::vector<SweepType> sweeps;
    for (const bool keepsQueue : {false, true})
        for (const FaultKind kind : kinds)
            sweeps.push_back({kind, keepsQueue});
    return sweeps;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultSweep, ::testing::ValuesIn(SweepsOverThisConnector()),
    [](const ::testing::TestParamInfo<SweepType>& xInfo) {
        std::string name = "Unknown";
        switch (xInfo.param.kind) {
        case FaultKind::Stall:
            name = "Stall";
            break;
        case FaultKind::Timeout:
            name = "Timeout";
            break;
        case FaultKind::ShortRead:
            name = "ShortRead";
            break;
        case FaultKind::Overrun:
            name = "Overrun";
            break;
        case FaultKind::Gone:
            name = "Unplugging";
            break;
        }
        return name + (xInfo.param.keepsQueue ? "OnAKeepingInstrument" : "");
    });

} // namespace
} // namespace Ostrel::Tests::Faults
