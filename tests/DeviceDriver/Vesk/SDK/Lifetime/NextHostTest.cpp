// A host killed at some moment of what it does (connecting, calibrating, reading, scanning, taking
// raw records through a private slot), and then the next host on the same instrument, each a
// process of its own on the shipped library in the test's umockdev test bed. The system ends a
// killed process's transfers and gives up its claim without telling the device, so the instrument
// may still hold an answer, or events, that nobody will read. The next host's first calls must
// succeed, it must hear no press that came before it, and its values must be those of a host that
// had no predecessor: on an instrument that drops its queue when a halt is cleared, and on one that
// keeps it.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Lifetime/HostProcess.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::BandArray;
using Simulator::Bus;
using Simulator::FaultKind;
using Simulator::HeadPosition;
using Simulator::Instrument_ptr;
using Simulator::TransferFilterType;
using Testing::HostProcess;
using Tests::WaitUntil;

constexpr uint8_t kDataPipe = 1;
// Long enough for the sensor to have cooled to the room whatever the host before did with the lamp.
constexpr double kCoolingMs = 1.0e9;

BandArray Ramp(double xFirst, double xLast, std::size_t xFrom)
{
    BandArray bands {};
    for (std::size_t band = 0; band < bands.size(); ++band) {
        const double at = band < xFrom
            ? 0.0
            : static_cast<double>(band - xFrom) / static_cast<double>(bands.size() - 1 - xFrom);
        bands[band] = xFirst + (xLast - xFirst) * at;
    }
    return bands;
}

/// An orange ink: dark in the blue, rising through the yellow to the red.
const BandArray& Orange()
{
    static const BandArray smOrange = Ramp(0.06, 0.85, 14);
    return smOrange;
}

const Simulator::StripType& Strip()
{
    static const Simulator::StripType smStrip = [] {
        Simulator::StripType strip;
        strip.paper.fill(0.9);
        for (const double value : {0.1, 0.5, 0.3}) {
            Simulator::PatchType patch;
            patch.reflectance.fill(value);
            strip.patches.push_back(patch);
        }
        return strip;
    }();
    return smStrip;
}

/// What an instrument is here: its values depend on nothing but the scene and the settings asked for
/// (no noise, no drift, no warming lamp), so that two hosts' values can be compared exactly.
Simulator::InstrumentConfigType Config(bool xKeepsQueue)
{
    Simulator::InstrumentConfigType config;
    config.effects.noise = false;
    config.effects.temperatureDrift = false;
    config.effects.lampWarmUp = false;
    config.clearHaltKeepsQueue = xKeepsQueue;
    return config;
}

struct NextHostCaseType {
    const char* name;
    const char* dying; ///< what the host that is killed does
    const char* next; ///< "next" or "next-private"
    bool keepsQueue;
};

// Its name, in place of its bytes, in the test's output.
[[maybe_unused]] void PrintTo(const NextHostCaseType& xCase, std::ostream* xStream)
{
    *xStream << xCase.name;
}

/// When the host that dies is killed, after it got ready: once this many transfers have reached the
/// instrument, or amid this many-th read of the data pipe.
struct MomentType {
    uint32_t transfers = 0;
    bool amidDataRead = false;
};

class NextHost : public ::testing::TestWithParam<NextHostCaseType> {
protected:
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override { Bus::Instance().UnplugAll(); }

    /// A new instrument for one pair of hosts: the head on the white tile, the orange sample laid.
    Instrument_ptr Plug() const
    {
        Instrument_ptr instrument = Bus::Instance().Plug(Config(GetParam().keepsQueue));
        instrument->RotateHead(HeadPosition::WhiteTile);
        instrument->LaySample(Orange());
        return instrument;
    }

    /// Between two hosts, with none running: the button is pressed and the sensor cools down.
    static void Between(const Instrument_ptr& xInstrument)
    {
        xInstrument->PressButton();
        xInstrument->ReleaseButton();
        xInstrument->AdvanceTime(kCoolingMs);
        xInstrument->ClearScene();
        xInstrument->LaySample(Orange());
        xInstrument->RotateHead(HeadPosition::WhiteTile);
    }

    /// Runs the next host to its end; its lines. The head goes to the substrate once it has calibrated.
    std::vector<std::string> RunNext(const Instrument_ptr& xInstrument) const
    {
        HostProcess next(ZENTA_DEAD_OR_NEXT_HOST, GetParam().next);
        std::vector<std::string> lines;
        for (std::string line = next.ReadLine(); !line.empty() && line != "end"; line = next.ReadLine()) {
            if (line == "calibrated")
                xInstrument->RotateHead(HeadPosition::Substrate);
            else
                lines.push_back(line);
        }
        EXPECT_TRUE(next.WaitForEnd());
        EXPECT_EQ(next.Ending(), "exit 0");
        return lines;
    }

    /// Starts the host that dies and kills it at xMoment after it got ready.
    void Kill(const Instrument_ptr& xInstrument, const MomentType& xMoment) const
    {
        HostProcess dying(ZENTA_DEAD_OR_NEXT_HOST, GetParam().dying);
        std::string line = dying.ReadLine();
        if (line == "calibrated") {
            xInstrument->LayStrip(Strip());
            xInstrument->RotateHead(HeadPosition::Substrate);
            line = dying.ReadLine();
        }
        ASSERT_EQ(line, "ready");
        const TransferFilterType filter
            = xMoment.amidDataRead ? TransferFilterType::Pipe(kDataPipe) : TransferFilterType::Any();
        const uint32_t start = xInstrument->CountTransfers(filter);
        // That read gets no answer, which stays queued, until the host's own time-out: long enough
        // for the kill to land in it.
        if (xMoment.amidDataRead)
            xInstrument->FailTransfer(xMoment.transfers, FaultKind::Timeout, filter);
        ASSERT_TRUE(
            WaitUntil([&] { return xInstrument->CountTransfers(filter) >= start + xMoment.transfers; }));
        dying.Kill();
        ASSERT_TRUE(dying.WaitForEnd());
        xInstrument->ClearFaults();
    }
};

TEST_P(NextHost, FindsItsFirstCallsSucceedNoPressOfBeforeAndTheValuesOfAHostWithoutPredecessor)
{
    // Amid the first reads of answers and later ones, and between transfers of its loop.
    constexpr MomentType kMoments[] = {{1, true}, {2, true}, {3, true}, {5, true}, {2, false}, {3, false},
        {5, false}, {8, false}, {13, false}};
    std::vector<std::string> reference;
    {
        const Instrument_ptr instrument = Plug();
        Between(instrument);
        reference = RunNext(instrument);
        Bus::Instance().Unplug(instrument);
    }
    ASSERT_FALSE(reference.empty());
    for (const std::string& line : reference)
        EXPECT_EQ(line.find(" 0"), line.find(' '))
            << "a call of the host without predecessor failed: " << line;
    EXPECT_EQ(reference.back(), "heard 0 presses, 0 releases, 0 disconnections");
    ASSERT_FALSE(HasFailure());

    for (const MomentType& moment : kMoments) {
        const Instrument_ptr instrument = Plug();
        Kill(instrument, moment);
        Between(instrument);
        EXPECT_EQ(RunNext(instrument), reference)
            << GetParam().name << ", killed " << (moment.amidDataRead ? "amid data read " : "after transfer ")
            << moment.transfers;
        Bus::Instance().Unplug(instrument);
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, NextHost,
    ::testing::Values(NextHostCaseType {"ConnectingOnAFlushingInstrument", "connect", "next", false},
        NextHostCaseType {"ConnectingOnAKeepingInstrument", "connect", "next", true},
        NextHostCaseType {"CalibratingOnAFlushingInstrument", "calibrate", "next", false},
        NextHostCaseType {"CalibratingOnAKeepingInstrument", "calibrate", "next", true},
        NextHostCaseType {"ReadingOnAFlushingInstrument", "read", "next", false},
        NextHostCaseType {"ReadingOnAKeepingInstrument", "read", "next", true},
        NextHostCaseType {"ScanningOnAFlushingInstrument", "scan", "next", false},
        NextHostCaseType {"ScanningOnAKeepingInstrument", "scan", "next", true},
        NextHostCaseType {"PrivateOnAFlushingInstrument", "private", "next-private", false},
        NextHostCaseType {"PrivateOnAKeepingInstrument", "private", "next-private", true}),
    [](const auto& xInfo) { return std::string(xInfo.param.name); });

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
