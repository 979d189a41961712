// The whole instrument-access layer on the simulated instrument, through the connector this
// program is linked with: what a host does with an instrument, from opening to losing it.
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using Simulator::Bus;
using EventType = std::tuple<std::string, uint32_t, uint32_t>;

constexpr uint32_t kIntegrationTicks = 40;
constexpr uint32_t kEndOfEvents = 0xFFFFFFFF;

class InstrumentOverUsb : public ::testing::Test {
protected:
    void SetUp() override { Tests::UseConnector(); }
    void TearDown() override { Bus::Instance().UnplugAll(); }

    std::unique_ptr<LowLevelInterface> OpenPrepared(const Simulator::InstrumentConfigType& xConfig = {})
    {
        mInstrument = Bus::Instance().Plug(xConfig);
        auto lowLevel = std::make_unique<LowLevelInterface>(0);
        lowLevel->PrepareForMeasurement(ByteVector());
        return lowLevel;
    }

    Simulator::Instrument_ptr mInstrument;
};

TEST_F(InstrumentOverUsb, DecodesEveryLayoutOfItsOwnCalibrationData)
{
    for (uint16_t layout = 3; layout <= 6; ++layout) {
        SCOPED_TRACE(layout);
        Simulator::InstrumentConfigType config;
        config.layoutVersion = layout;
        config.serialNumber = std::to_string(900000 + layout);
        // Preparing checks the chip id of the calibration data against the instrument's own.
        auto lowLevel = OpenPrepared(config);
        EXPECT_EQ(lowLevel->GetValue<uint32_t>("SerialNumber"), 900000u + layout);
        lowLevel.reset();
        Bus::Instance().UnplugAll();
    }
}

TEST_F(InstrumentOverUsb, MeasuresCountedRecordsAndAScanOfSeveralChunks)
{
    auto lowLevel = OpenPrepared();
    lowLevel->SetValue<uint32_t>("MeasurementIntegrationTicks", kIntegrationTicks);
    lowLevel->SetValue<uint32_t>("MeasurementMeasureCount", 5);
    EXPECT_EQ(lowLevel->Measure()->size(), 5u);

    // An uncounted scan of 1000 records comes in three chunks of at most 448.
    mInstrument->SetScanLength(1000);
    lowLevel->SetValue<uint32_t>("MeasurementMeasureCount", 0);
    lowLevel->SetValue<bool>("MeasurementIsScanMode", true);
    EXPECT_EQ(lowLevel->Measure()->size(), 1000u);
}

TEST_F(InstrumentOverUsb, HearsButtonRotationAndLossAndLeavesNoThread)
{
    auto lowLevel = OpenPrepared();
    std::mutex mutex;
    std::vector<EventType> events;
    lowLevel->StartEventThread([&](const std::string& xSerial, uint32_t xValue, uint32_t xKind) {
        const std::lock_guard lock(mutex);
        events.emplace_back(xSerial, xValue, xKind);
    });
    const auto count = [&] {
        const std::lock_guard lock(mutex);
        return events.size();
    };
    const auto last = [&] {
        const std::lock_guard lock(mutex);
        return events.empty() ? EventType() : events.back();
    };
    // The thread clears the event pipe as it starts, which drops what waits there: click until it
    // listens, then turn the head once and wait for that, so that no click is still on its way.
    ASSERT_TRUE(Tests::WaitUntil([&] {
        mInstrument->PressButton();
        mInstrument->ReleaseButton();
        return Tests::WaitUntil([&] { return count() > 0; }, std::chrono::milliseconds(100));
    }));
    mInstrument->RotateHead(Simulator::HeadPosition::Projector); // from the white tile
    const std::string serial = mInstrument->GetSerialNumber();
    ASSERT_TRUE(Tests::WaitUntil([&] { return last() == EventType(serial, 0, 256); }));
    const std::size_t heard = count();
    mInstrument->PressButton();
    mInstrument->RotateHead(Simulator::HeadPosition::Ambient);
    ASSERT_TRUE(Tests::WaitUntil([&] { return count() == heard + 2; }));
    Bus::Instance().Unplug(mInstrument);
    ASSERT_TRUE(Tests::WaitUntil([&] { return count() == heard + 3; }));
    lowLevel.reset();

    EXPECT_EQ(events[heard], EventType(serial, 0, 1)) << "button pressed";
    EXPECT_EQ(events[heard + 1], EventType(serial, 3, 256)) << "sensor rotated to the new position";
    EXPECT_EQ(std::get<2>(events[heard + 2]), kEndOfEvents);
}

TEST_F(InstrumentOverUsb, ClosesWithoutHangingWhileTheEventThreadWaits)
{
    auto lowLevel = OpenPrepared();
    lowLevel->StartEventThread([](const std::string&, uint32_t, uint32_t) {});
    lowLevel.reset();
    // And once more with an instrument that never echoes the event meant to wake the thread.
    lowLevel = OpenPrepared();
    mInstrument->SetEchoSimulatedEvents(false);
    lowLevel->StartEventThread([](const std::string&, uint32_t, uint32_t) {});
    lowLevel.reset();
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
