// The instrument-access layer against the simulated instrument, through the connector this program is
// linked with: under umockdev every byte crosses real libusb.
// The notifier's header names the logging namespace relative to its own; it has to come first.
#include "DeviceDriver/Vesk/src/LowLevel/USBNotification.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocol.h"
#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using Simulator::Bus;
using Simulator::FaultKind;
using Simulator::HeadPosition;
using Simulator::InstrumentConfigType;
using Simulator::TransferFilterType;
using Tests::WaitUntil;

// The kinds as the callback reports them, not the codes the instrument sends. The last one, 2008,
// comes from the notifier, which uses the same callback type.
constexpr uint32_t kButtonReleased = 0;
constexpr uint32_t kButtonPressed = 1;
constexpr uint32_t kSensorRotated = 256;
constexpr uint32_t kEndOfStream = 0xFFFFFFFF;
constexpr uint32_t kAttached = 2008;

struct HeardEvent {
    // The serial number for events of an instrument, empty for an arrival on the bus.
    std::string text;
    uint32_t value;
    uint32_t kind;
};

// Collects events from the driver's threads. It has no condition variable; waiting is done by
// polling copies of the list. The callback points to this object, so the listener has to outlive
// whoever holds the callback.
class Listener {
public:
    DeviceEventCallback Callback()
    {
        return [this](const std::string& xText, uint32_t xValue, uint32_t xKind) {
            std::lock_guard lock(mMutex);
            mHeard.push_back({xText, xValue, xKind});
        };
    }
    std::vector<HeardEvent> Heard()
    {
        std::lock_guard lock(mMutex);
        return mHeard;
    }
    /// Waits until an event of xKind arrives behind position xFrom; gives its position.
    std::optional<size_t> WaitForKind(uint32_t xKind, size_t xFrom = 0)
    {
        // Stays empty if the wait runs out, which is why the callers assert the result before
        // using it as a position.
        std::optional<size_t> found;
        WaitUntil([&] {
            const auto heard = Heard();
            // The search includes xFrom itself. Callers that pass the position of an earlier event
            // look for a different kind, so they do not find that event again.
            for (size_t i = xFrom; i < heard.size(); ++i)
                if (heard[i].kind == xKind) {
                    found = i;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    std::mutex mMutex;
    std::vector<HeardEvent> mHeard;
};

// Linux lists one directory per thread of the process there, the calling thread included.
size_t ThreadCount()
{
    return static_cast<size_t>(std::distance(
        std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

class LowLevelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { Tests::UseConnector(); }
    // The bus is shared by all tests of the process. An instrument left plugged would be counted
    // by the next test and could take index 0, which the tests open. This also runs after a failed
    // ASSERT.
    void TearDown() override { Bus::Instance().UnplugAll(); }

    static InstrumentConfigType Config(uint16_t xLayout, const std::string& xSerialNumber)
    {
        InstrumentConfigType config;
        config.layoutVersion = xLayout;
        config.serialNumber = xSerialNumber;
        return config;
    }
};

TEST_F(LowLevelEndToEnd, EveryLayoutIsDecodedAndBelongsToItsInstrument)
{
    for (const uint16_t layout : {3, 4, 5, 6}) {
        SCOPED_TRACE(layout);
        // Serial numbers 900003 to 900006, so an instrument mistaken for that of another round
        // would be noticed.
        const auto instrument = Bus::Instance().Plug(Config(layout, "90000" + std::to_string(layout)));
        // With exactly one instrument on the bus, index 0 below can mean no other.
        ASSERT_EQ(VeskProtocol::GetNumberOfDevices(), 1);
        {
            LowLevelInterface lowLevel(0);
            lowLevel.PrepareForMeasurement(ByteVector());
            EXPECT_EQ(lowLevel.GetValue<uint16_t>("Version"), layout);
            EXPECT_EQ(lowLevel.GetValue<std::string>("ChipId"), lowLevel.GetChipIdString());
            EXPECT_EQ(lowLevel.GetValue<std::string>("SerialNumber"), instrument->GetSerialNumber());
            // The set of properties grows with the layout: layout 3 has neither of these two, 4
            // and 5 have only the first, 6 has both.
            EXPECT_EQ(lowLevel.HasProperty("StrayLightScale"), layout >= 4);
            EXPECT_EQ(lowLevel.HasProperty("ADCType"), layout >= 6);
            EXPECT_TRUE(lowLevel.HasProperty("ReflectanceMatrix"));
            EXPECT_EQ(lowLevel.GetValue<uint32_t>("MinorVersion"), 31u);
            // Only readable, whatever the text: these two have to be decoded without error in each
            // layout.
            EXPECT_NO_THROW(lowLevel.GetValue<std::string>("Supplier"));
            EXPECT_NO_THROW(lowLevel.GetValue<std::string>("OEMData"));
            instrument->RotateHead(HeadPosition::Ambient);
            EXPECT_EQ(lowLevel.GetValue<std::string>("SensorPosition"), "Ambient");

            // On time, off time and number of blinks are the first, second and fourth field and
            // are checked on the instrument's side. The -1 has to arrive with its sign; the third
            // field is not compared.
            lowLevel.SetValue<std::string>("IndicatorLED", "50;7500;3;-1");
            const auto led = instrument->GetLed();
            EXPECT_TRUE(led.advanced);
            EXPECT_EQ(led.onMs, 50u);
            EXPECT_EQ(led.offMs, 7500u);
            EXPECT_EQ(led.blinks, -1);
        }
        Bus::Instance().UnplugAll();
    }
}

TEST_F(LowLevelEndToEnd, CalibrationDataOfAnotherInstrumentAreRefused)
{
    const auto other = Bus::Instance().Plug(Config(6, "900111"));
    // Copied before the unplugging, so that the second instrument is alone on the bus and gets
    // index 0.
    const ByteVector otherFlash = other->GetFlashImage();
    Bus::Instance().UnplugAll();
    const auto instrument = Bus::Instance().Plug(Config(6, "900222"));
    // Has to be in place before the preparation, which reads the flash and compares it with the
    // instrument it came from.
    instrument->SetFlashImage(otherFlash);
    LowLevelInterface lowLevel(0);
    try {
        lowLevel.PrepareForMeasurement(ByteVector());
        FAIL();
    } catch (const VeskException& exception) {
        EXPECT_EQ(exception.GetErrorNumber(), 0x1201);
    }
}

TEST_F(LowLevelEndToEnd, CountedRecordsAndAScanOfSeveralChunks)
{
    const auto instrument = Bus::Instance().Plug(Config(6, "900300"));
    LowLevelInterface lowLevel(0);
    lowLevel.PrepareForMeasurement(ByteVector());
    lowLevel.SetValue<bool>("MeasurementIsLampOn", true);
    // The shortest integration the instrument allows.
    lowLevel.SetValue<uint32_t>(
        "MeasurementIntegrationTicks", lowLevel.GetValue<uint32_t>("MinimalIntegrationTickCount"));
    lowLevel.SetValue<uint32_t>("MeasurementMeasureCount", 5);
    const RawSamples_ptr counted = lowLevel.Measure();
    ASSERT_EQ(counted->size(), 5u);
    // The fifth and last record is looked at, as a transfer cut short would show at its end.
    EXPECT_GT(counted->at(4).GetWord(RawSampleDataType::kFirstPixelWord + 64), 0);

    instrument->SetScanLength(1000);
    lowLevel.SetValue<bool>("MeasurementIsScanMode", true);
    // In scan mode no count is asked for; the number of records follows from the scan length set
    // on the instrument.
    lowLevel.SetValue<uint32_t>("MeasurementMeasureCount", 0);
    EXPECT_EQ(lowLevel.Measure()->size(), 1000u);
    // A scan of whole chunks ends with an empty one.
    instrument->SetScanLength(896);
    EXPECT_EQ(lowLevel.Measure()->size(), 896u);
}

// A request reported as failed may still have reached the instrument, which then sends its data on
// pipe 1 all the same: the next command must read its own data, not those. Also on an instrument
// that keeps its queue when a halt is cleared.
TEST_F(LowLevelEndToEnd, DataOfAFailedRequestAreNotTakenByTheNextCommand)
{
    constexpr uint8_t kMeasureRequest = 0x80;
    constexpr uint8_t kReadFlashRequest = 0x81;
    // A pixel well inside the spectrum's words, whose value tells lamp-on records from dark ones.
    constexpr std::size_t kPixel = RawSampleDataType::kFirstPixelWord + 64;
    for (const bool keepsQueue : {false, true}) {
        SCOPED_TRACE(keepsQueue ? "keeping its queue" : "dropping its queue");
        InstrumentConfigType config = Config(6, "900301");
        config.clearHaltKeepsQueue = keepsQueue;
        const auto instrument = Bus::Instance().Plug(config);
        LowLevelInterface lowLevel(0);

        // The flash: the preparation fails, and the next one decodes the instrument's own data.
        instrument->FailTransfer(1, FaultKind::Overrun, TransferFilterType::Request(kReadFlashRequest));
        EXPECT_THROW(lowLevel.PrepareForMeasurement(ByteVector()), VeskException);
        lowLevel.PrepareForMeasurement(ByteVector());
        EXPECT_EQ(lowLevel.GetValue<std::string>("SerialNumber"), "900301");

        // A measurement: the lamp-on records of the failed one must not come back as the dark ones,
        // whether the request or the read of its answer failed.
        lowLevel.SetValue<uint32_t>(
            "MeasurementIntegrationTicks", lowLevel.GetValue<uint32_t>("MinimalIntegrationTickCount"));
        lowLevel.SetValue<uint32_t>("MeasurementMeasureCount", 5);
        lowLevel.SetValue<bool>("MeasurementIsLampOn", false);
        const uint16_t dark = lowLevel.Measure()->at(0).GetWord(kPixel);
        lowLevel.SetValue<bool>("MeasurementIsLampOn", true);
        const uint16_t bright = lowLevel.Measure()->at(0).GetWord(kPixel);
        // Makes the comparison below meaningful. With a dark value of 300, bright has to exceed
        // 1300, while records of the next measurement must stay below 500, so left-over bright
        // data cannot pass as dark.
        ASSERT_GT(bright, dark + 1000);

        struct FaultCaseType {
            FaultKind kind;
            TransferFilterType filter;
            std::size_t bytesBefore;
        };
        // The first case fails the request itself, the other three the read on pipe 1, the last of
        // them after 512 bytes have already come through.
        for (const FaultCaseType& fault :
            {FaultCaseType {FaultKind::Overrun, TransferFilterType::Request(kMeasureRequest), 0},
                FaultCaseType {FaultKind::Stall, TransferFilterType::Pipe(1), 0},
                FaultCaseType {FaultKind::Timeout, TransferFilterType::Pipe(1), 0},
                FaultCaseType {FaultKind::Overrun, TransferFilterType::Pipe(1), 512}}) {
            SCOPED_TRACE(::testing::Message()
                << "fault " << static_cast<int>(fault.kind) << " after " << fault.bytesBefore << " bytes");
            // Lamp on for the measurement that fails and off for the next one, so that stale
            // records give themselves away by their brightness.
            lowLevel.SetValue<bool>("MeasurementIsLampOn", true);
            instrument->FailTransfer(1, fault.kind, fault.filter, fault.bytesBefore);
            EXPECT_THROW(lowLevel.Measure(), VeskException);
            lowLevel.SetValue<bool>("MeasurementIsLampOn", false);
            const RawSamples_ptr next = lowLevel.Measure();
            // The full count is needed as well: left-over bytes could add records or shift their
            // borders.
            ASSERT_EQ(next->size(), 5u);
            // Each record is checked, since left-over data might fill only the first few.
            for (const RawSampleDataType& record : *next)
                EXPECT_LT(record.GetWord(kPixel), dark + 200);
        }
        // Frees index 0 for the next round's instrument. The object is still open here and is
        // closed only at the end of the round, with its instrument already gone.
        Bus::Instance().Unplug(instrument);
    }
}

TEST_F(LowLevelEndToEnd, ButtonRotationLossAndArrivalAreHeard)
{
    const auto instrument = Bus::Instance().Plug(Config(6, "900400"));
    Listener events;
    Listener arrivals;
    const USBNotification_ptr notifier = USBNotification::Create();
    notifier->SetCallback(arrivals.Callback());
    {
        LowLevelInterface lowLevel(0);
        // No preparation beforehand; the start does it.
        lowLevel.StartEventThread(events.Callback());
        // The thread's first abort drops what is queued: echo simulated events until one comes through.
        ASSERT_TRUE(WaitUntil([&] {
            // Sent again in each round of the outer wait, with 200 ms for an echo, because a
            // single event might be dropped.
            lowLevel.SetValue<std::string>("SimulateEvent", "SensorRotated");
            return WaitUntil([&] { return !events.Heard().empty(); }, std::chrono::milliseconds(200));
        }));
        // The echoes heard so far lie before this position and are not searched again.
        const size_t start = events.Heard().size();

        instrument->PressButton();
        const auto pressed = events.WaitForKind(kButtonPressed, start);
        ASSERT_TRUE(pressed);
        instrument->RotateHead(HeadPosition::Projector);
        // Searching from the press onwards also checks the order: a rotation heard before it does
        // not count.
        const auto rotated = events.WaitForKind(kSensorRotated, *pressed);
        ASSERT_TRUE(rotated);
        EXPECT_EQ(events.Heard()[*rotated].value, 0u);
        instrument->ReleaseButton();
        ASSERT_TRUE(events.WaitForKind(kButtonReleased, *rotated));
        EXPECT_EQ(events.Heard()[*pressed].text, "900400");

        // Unplugged while the object is open and its thread is listening, so the loss has to come
        // through the callback.
        Bus::Instance().Unplug(instrument);
        const auto lost = events.WaitForKind(kEndOfStream, *rotated);
        ASSERT_TRUE(lost);
        EXPECT_EQ(events.Heard()[*lost].value, 0u);
        // Nothing may follow the loss: it is the last event of the stream.
        EXPECT_EQ(*lost, events.Heard().size() - 1);
    }

    // The same instrument returns, now with no object open on it, so the arrival can only be heard
    // through the notifier.
    Bus::Instance().Plug(instrument);
    ASSERT_TRUE(arrivals.WaitForKind(kAttached));
    EXPECT_EQ(arrivals.Heard()[0].text, "");
    // The callback points to the local listener, so it is taken back before that goes out of
    // scope.
    notifier->SetCallback(nullptr);
}

TEST_F(LowLevelEndToEnd, ClosingLeavesNoThread)
{
    Bus::Instance().Plug(Config(6, "900500"));
    Listener events;
    {
        // The USB service may keep threads of its own once it has carried an event read.
        LowLevelInterface warmUp(0);
        warmUp.StartEventThread(events.Callback());
    }
    // Counted after the warm-up object is closed, so threads the USB service keeps belong to the
    // baseline and are not taken for the driver's.
    const size_t before = ThreadCount();
    {
        LowLevelInterface lowLevel(0);
        lowLevel.StartEventThread(events.Callback());
        // Proves that there was a thread to end; without it the last check could pass with nothing
        // started.
        EXPECT_GT(ThreadCount(), before);
    }
    // Polled, because an ended thread can stay listed for a moment. The count has to return to
    // exactly the earlier one.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == before; }))
        << ThreadCount() << " threads, " << before << " before";
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
