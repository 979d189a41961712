// The device manager on simulated instruments: global defaults, lazy connection, reset, and the road of
// instrument events to the registered handler and through the message thread to the added ones.
#include "DeviceDriver/Vesk/src/SDK/VeskDeviceManager.h"

#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/DeviceTesting.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/HandlerGate.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/MessageLog.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Gate = Testing::HandlerGate;
using Heard = Testing::MessageLog;
using Simulator::Bus;
using Simulator::HeadPosition;
using Testing::ExpectVeskError;
using Testing::LedShown;
using Tests::WaitUntil;
using Utilities::Configuration::Properties;

constexpr int kRegistered = 0;
constexpr int kAddedA = 1;
constexpr int kAddedB = 2;

using Testing::HeardType;

void Registered(ZENTA_DeviceMessage xMessage, const char* xText)
{
    Heard::Record(kRegistered, xMessage, xText, nullptr);
}
void AddedA(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    Heard::Record(kAddedA, xMessage, xText, xUserData);
}
void AddedB(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    Heard::Record(kAddedB, xMessage, xText, xUserData);
}

// An added handler that holds the message thread in each call until the test lets one call pass,
// or opens the gate for good.
void GatedHandler(ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
{
    Heard::Record(kAddedA, xMessage, xText, xUserData);
    Gate::Wait();
}

std::string GlobalText(const std::string& xKey)
{
    return Properties::GetGlobalProperties()->GetValue<std::string>(xKey);
}

/// The connected device, once a simulated event has come through it. The event pipe is cleared before
/// the event thread starts, so one event is enough: a second one, sent because the first seemed slow,
/// would reach the test's handlers later. The probe's message is forgotten; no handler stays registered.
std::shared_ptr<VeskDevice> ListeningDevice(VeskDeviceManager& xManager)
{
    auto device = xManager.ActiveDevice();
    xManager.RegisterDeviceMessageHandler(Registered);
    device->SetOption("SimulateEvent", "SensorRotated");
    EXPECT_TRUE(Heard::WaitFor(kRegistered, 1));
    xManager.RegisterDeviceMessageHandler(nullptr);
    Heard::Clear();
    return device;
}

class VeskDeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        Heard::Clear();
        Gate::Close();
    }

    void TearDown() override
    {
        Gate::Open();
        VeskDeviceManager::Destroy();
        Bus::Instance().UnplugAll();
    }
};

TEST_F(VeskDeviceManagerTest, EveryNewManagerWritesTheGlobalDefaults)
{
    const struct {
        const char* key;
        const char* value;
        bool readOnly;
    } defaults[] = {
        {"SDKVersion", "1.0.1  Build 14943  ", true},
        {"SDKVersionMajor", "1", true},
        {"SDKVersionMinor", "0", true},
        {"SDKVersionRevision", "1", true},
        {"SDKVersionBuild", "14943", true},
        {"SDKVersionSuffix", "", true},
        {"Colorimetric.Illumination", "D50", false},
        {"Colorimetric.Observer", "TwoDegree", false},
        {"Colorimetric.WhiteBase", "Absolute", false},
        {"Colorimetric.DensityStandard", "DIN", false},
        {"Colorimetric.DensityFilterMode", "Auto", false},
        {"ColorSpaceDescription.Type", "CIELab", false},
        {"UseAdvancedButtonPressMode", "no", false},
        {"IndicatorLEDOpen", "50;7500;3;-1", false},
        {"IndicatorLEDCalibrated", "50;7500;3;-1", false},
        {"IndicatorLEDClose", "0;0;0;0", false},
    };
    Properties& global = *Properties::GetGlobalProperties();
    auto manager = VeskDeviceManager::Instance();
    for (const auto& entry : defaults) {
        EXPECT_EQ(GlobalText(entry.key), entry.value) << entry.key;
        if (entry.readOnly)
            ExpectVeskError([&] { global.SetValue<std::string>(entry.key, "changed"); }, 0x10001);
        else
            global.SetValue<std::string>(entry.key, "changed");
    }
    // The manager that exists keeps what the host set; a new one puts every default back.
    EXPECT_EQ(VeskDeviceManager::Instance(), manager);
    EXPECT_EQ(GlobalText("Colorimetric.Illumination"), "changed");
    manager.reset();
    VeskDeviceManager::Destroy();
    VeskDeviceManager::Instance();
    for (const auto& entry : defaults)
        EXPECT_EQ(GlobalText(entry.key), entry.value) << entry.key;
    const std::string dump = GlobalText("PropertiesDump");
    EXPECT_NE(dump.find("SDKVersion"), std::string::npos);
    ExpectVeskError(
        [] { Properties::GetGlobalProperties()->SetValue<std::string>("PropertiesDump", ""); }, 0x10001);
}

TEST_F(VeskDeviceManagerTest, UsbConnectionsCountsWithoutConnecting)
{
    VeskDeviceManager::Instance();
    EXPECT_EQ(GlobalText("UsbConnections"), "0");
    const auto instrument = Bus::Instance().Plug();
    EXPECT_EQ(GlobalText("UsbConnections"), "1");
    EXPECT_TRUE(instrument->GetRequestLog().empty());
}

TEST_F(VeskDeviceManagerTest, WithoutAnInstrumentTheDeviceIsMissing)
{
    auto manager = VeskDeviceManager::Instance();
    ExpectVeskError([&] { manager->ActiveDevice(); }, 0x3081, "No device connected");
    ExpectVeskError([&] { manager->Connect(true); }, 0x1001);
    EXPECT_EQ(manager->Connect(false), ZENTA_NOT_CONNECTED);
}

TEST_F(VeskDeviceManagerTest, AttachMessagesComeAlsoWithoutADevice)
{
    auto manager = VeskDeviceManager::Instance();
    EXPECT_EQ(manager->RegisterDeviceMessageHandler(Registered), nullptr);
    // An instrument that arrives before the notifier watches counts as attached already: plug it in
    // again until one arrival is heard.
    const auto instrument = Bus::Instance().Plug();
    ASSERT_TRUE(WaitUntil([&] {
        if (Heard::WaitFor(kRegistered, 1, std::chrono::milliseconds(200)))
            return true;
        Bus::Instance().Unplug(instrument);
        Bus::Instance().Plug(instrument);
        return false;
    }));
    EXPECT_EQ(Heard::By(kRegistered)[0].message, ZENTA_MSG_DEVICE_ATTACHED);
    EXPECT_EQ(Heard::By(kRegistered)[0].text, "");
    EXPECT_EQ(manager->RegisterDeviceMessageHandler(nullptr), Registered);
}

TEST_F(VeskDeviceManagerTest, TheRegisteredHandlerHearsEveryEventOnTheThreadThatNoticedIt)
{
    auto manager = VeskDeviceManager::Instance();
    const auto instrument = Bus::Instance().Plug();
    const auto device = ListeningDevice(*manager);
    manager->RegisterDeviceMessageHandler(Registered);
    instrument->PressButton();
    instrument->RotateHead(HeadPosition::Ambient);
    instrument->ReleaseButton();
    ASSERT_TRUE(Heard::WaitFor(kRegistered, 3));
    const auto heard = Heard::By(kRegistered);
    const ZENTA_DeviceMessage expected[]
        = {ZENTA_MSG_BUTTON_PRESSED, ZENTA_MSG_SENSOR_ROTATED, ZENTA_MSG_BUTTON_RELEASED};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[i].message, expected[i]);
        EXPECT_EQ(heard[i].text, instrument->GetSerialNumber());
        EXPECT_NE(heard[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(device->ButtonPressed(), ZENTA_BUTTON_PRESSED);
}

TEST_F(VeskDeviceManagerTest, ALostInstrumentIsReportedAndConnectedAgainWhenItIsBack)
{
    auto manager = VeskDeviceManager::Instance();
    const auto instrument = Bus::Instance().Plug();
    const auto first = ListeningDevice(*manager);
    manager->RegisterDeviceMessageHandler(Registered);
    Bus::Instance().Unplug(instrument);
    ASSERT_TRUE(WaitUntil([] {
        for (const HeardType& heard : Heard::By(kRegistered))
            if (heard.message == ZENTA_MSG_DEVICE_DISCONNECTED)
                return true;
        return false;
    }));
    EXPECT_EQ(Heard::By(kRegistered).back().text, instrument->GetSerialNumber());
    ExpectVeskError([&] { manager->ActiveDevice(); }, 0x3081);

    Bus::Instance().Plug(instrument);
    const auto second = manager->ActiveDevice();
    EXPECT_NE(second, first);
    EXPECT_EQ(manager->ActiveDevice(), second);
}

TEST_F(VeskDeviceManagerTest, ResettingTheDeviceSwitchesItsLedOffAndTheNextCallConnectsAnew)
{
    auto manager = VeskDeviceManager::Instance();
    const auto instrument = Bus::Instance().Plug();
    auto device = manager->ActiveDevice();
    ExpectVeskError(
        [&] { device->SetOption("Reset", "zenta"); }, 0x3082, "Unsupported type for option ZENTA_RESET");
    EXPECT_EQ(device->SetOption("Reset", "Zenta"), ZENTA_NO_ERROR);
    device.reset();
    EXPECT_EQ(LedShown(*instrument), "0;0");

    const auto fresh = manager->ActiveDevice();
    EXPECT_EQ(fresh->GetOption("MeasurementMode"), "MeasurementModeUndefined");
    // The new device's group has its own "Reset".
    EXPECT_EQ(fresh->SetOption("Reset", "Zenta"), ZENTA_NO_ERROR);
}

TEST_F(VeskDeviceManagerTest, AddedHandlersHearEachMessageInAddressOrderWithTheirOwnUserData)
{
    auto manager = VeskDeviceManager::Instance();
    const auto instrument = Bus::Instance().Plug();
    const auto device = ListeningDevice(*manager);
    int dataA = 0;
    int dataB = 0;
    int dataA2 = 0;
    EXPECT_EQ(manager->AddDeviceMessageHandler(nullptr, &dataA), ZENTA_INVALID_ARGUMENT);
    manager->AddDeviceMessageHandler(AddedB, &dataB);
    manager->AddDeviceMessageHandler(AddedA, &dataA);
    manager->AddDeviceMessageHandler(AddedA, &dataA2); // one entry, the later user data
    instrument->PressButton();
    ASSERT_TRUE(Heard::WaitFor(kAddedA, 1));
    ASSERT_TRUE(Heard::WaitFor(kAddedB, 1));

    const auto heard = Heard::All();
    ASSERT_EQ(heard.size(), 2U);
    const bool aFirst = reinterpret_cast<uintptr_t>(&AddedA) < reinterpret_cast<uintptr_t>(&AddedB);
    EXPECT_EQ(heard[0].handler, aFirst ? kAddedA : kAddedB);
    EXPECT_EQ(Heard::By(kAddedA)[0].userData, &dataA2);
    EXPECT_EQ(Heard::By(kAddedB)[0].userData, &dataB);
    EXPECT_EQ(heard[0].message, ZENTA_MSG_BUTTON_PRESSED);
    EXPECT_EQ(heard[0].text, instrument->GetSerialNumber());

    manager->RemoveDeviceMessageHandler(AddedB);
    instrument->ReleaseButton();
    ASSERT_TRUE(Heard::WaitFor(kAddedA, 2));
    EXPECT_EQ(Heard::By(kAddedB).size(), 1U);
}

TEST_F(VeskDeviceManagerTest, AnInstrumentNamedLikeTheStopSignalDoesNotStopTheMessages)
{
    Simulator::InstrumentConfigType config;
    config.serialNumber = "LastVeskEver";
    const auto instrument = Bus::Instance().Plug(config);
    auto manager = VeskDeviceManager::Instance();
    const auto device = ListeningDevice(*manager);
    manager->AddDeviceMessageHandler(AddedA, nullptr);
    instrument->PressButton();
    instrument->ReleaseButton();
    ASSERT_TRUE(Heard::WaitFor(kAddedA, 2));
    EXPECT_EQ(Heard::By(kAddedA)[0].text, "LastVeskEver");
    EXPECT_EQ(Heard::By(kAddedA)[1].message, ZENTA_MSG_BUTTON_RELEASED);
}

TEST_F(VeskDeviceManagerTest, StoppingTheMessageThreadDropsWhatWaitsAndReleasesAWaitingPush)
{
    auto manager = VeskDeviceManager::Instance();
    const auto instrument = Bus::Instance().Plug();
    const auto device = ListeningDevice(*manager);
    manager->RegisterDeviceMessageHandler(Registered);
    manager->AddDeviceMessageHandler(GatedHandler, nullptr);
    // One message held in the gate, 50 waiting in the queue, and the event thread waiting for room
    // with the next: the registered handler hears each message once it is queued, the gated one once
    // the message thread has taken it, which may come later.
    constexpr std::size_t kQueued = 1 + 50;
    for (std::size_t i = 0; i < kQueued + 1; i += 2) {
        instrument->PressButton();
        instrument->ReleaseButton();
    }
    ASSERT_TRUE(Heard::WaitFor(kRegistered, kQueued));
    ASSERT_TRUE(Heard::WaitFor(kAddedA, 1));
    ASSERT_EQ(Heard::By(kAddedA).size(), 1U);

    // Each call that passes the gate before the removal gets in delivers one message more; once it is
    // in, the rest are dropped. The passes begin once the host's thread runs: on a loaded machine a new
    // thread may start only after every message has gone through the gate.
    std::atomic<bool> removing {false};
    std::atomic<bool> removed {false};
    std::thread host([&] {
        removing = true;
        manager->RemoveDeviceMessageHandler(nullptr);
        removed = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return removing.load(); }));
    while (!removed) {
        const std::size_t delivered = Heard::By(kAddedA).size();
        Gate::Pass();
        WaitUntil([&] { return removed || Heard::By(kAddedA).size() > delivered; });
    }
    host.join();
    EXPECT_LT(Heard::By(kAddedA).size(), kQueued);
    // The waiting push went through or gave up; either way the event thread goes on.
    instrument->RotateHead(HeadPosition::Ambient);
    ASSERT_TRUE(WaitUntil([] { return Heard::By(kRegistered).back().message == ZENTA_MSG_SENSOR_ROTATED; }));
}

TEST_F(VeskDeviceManagerTest, EventsWhileTheDeviceIsReplacedReachOnlyALiveDevice)
{
    auto manager = VeskDeviceManager::Instance();
    const auto instrument = Bus::Instance().Plug();
    manager->RegisterDeviceMessageHandler(Registered);
    manager->AddDeviceMessageHandler(AddedA, nullptr);
    manager->ActiveDevice();
    std::atomic<bool> done {false};
    std::thread operatorHand([&] {
        while (!done) {
            instrument->PressButton();
            instrument->RotateHead(HeadPosition::WhiteTile);
            instrument->ReleaseButton();
            instrument->RotateHead(HeadPosition::Substrate);
        }
    });
    for (int round = 0; round < 10; ++round) {
        manager->ActiveDevice()->SetOption("Reset", "Zenta");
        if (round % 3 == 0)
            manager->AddDeviceMessageHandler(AddedB, nullptr);
        else
            manager->RemoveDeviceMessageHandler(AddedB);
    }
    done = true;
    operatorHand.join();
    VeskDeviceManager::Destroy();
    EXPECT_EQ(LedShown(*instrument), "0;0");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
