// Helpers of the thread tests: the log of what the host's device-message handlers heard, an
// operator's hand that presses, releases and turns the head of a simulated instrument in a fixed,
// irregular order, and the check that a new connection measures right.
#pragma once

#include "Simulator/Instrument.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/MessageLog.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

/// The operator's hand on one instrument, starting with the button released. Each step presses or
/// releases the button or turns the head between the white tile and the substrate, as a seeded
/// generator chooses (std::minstd_rand: the same steps on every platform). Any one thread.
class OperatorHand {
public:
    OperatorHand(Simulator::Instrument& xInstrument, uint32_t xSeed)
        : mInstrument(xInstrument)
        , mRandom(xSeed)
    {
    }

    /// Makes one move and returns the message that the library owes for it.
    ZENTA_DeviceMessage Step()
    {
        if (mRandom() % 2 == 0)
            return ToggleButton();
        Turn(mInstrument.GetHeadPosition() == Simulator::HeadPosition::WhiteTile
                ? Simulator::HeadPosition::Substrate
                : Simulator::HeadPosition::WhiteTile);
        return ZENTA_MSG_SENSOR_ROTATED;
    }

    ZENTA_DeviceMessage ToggleButton()
    {
        mPressed = !mPressed;
        if (mPressed) {
            mInstrument.PressButton();
            return ZENTA_MSG_BUTTON_PRESSED;
        }
        mInstrument.ReleaseButton();
        return ZENTA_MSG_BUTTON_RELEASED;
    }

    /// Turns the head to xPosition; true when it moved, which sends the rotation event.
    bool Turn(Simulator::HeadPosition xPosition)
    {
        if (mInstrument.GetHeadPosition() == xPosition)
            return false;
        mInstrument.RotateHead(xPosition);
        return true;
    }

    bool IsPressed() const { return mPressed; }

private:
    Simulator::Instrument& mInstrument;
    std::minstd_rand mRandom;
    bool mPressed = false;
};

/// Waits for xCondition; a wait that does not end means a thread stuck inside the library, and with it
/// every later stop: nothing more can be tested in this process.
inline void AwaitOrAbort(const std::function<bool()>& xCondition, const char* xWhat)
{
    if (!Tests::WaitUntil(xCondition)) {
        std::cerr << xWhat << " did not happen within 10 s\n";
        std::abort();
    }
}

/// The witness: a registered handler that only records, as handler kWitness.
inline constexpr int kWitness = 0;
inline void Witness(ZENTA_DeviceMessage xMessage, const char* xText)
{
    MessageLog::Record(kWitness, xMessage, xText, nullptr);
}

inline bool HasHeard(int xHandler, ZENTA_DeviceMessage xMessage)
{
    const auto messages = MessageLog::Messages(xHandler);
    return std::find(messages.begin(), messages.end(), xMessage) != messages.end();
}

/// Registers the witness once the instrument's event thread listens: its first wait drops what came
/// before. Forgets the probe's messages.
inline void ListenWithTheWitness()
{
    ZENTA_RegisterDeviceMessageHandler(Witness);
    MessageLog::Clear();
    ASSERT_TRUE(Tests::WaitUntil([] {
        ZENTA_SetOption("SimulateEvent", "SensorRotated");
        return Tests::WaitUntil(
            [] { return HasHeard(kWitness, ZENTA_MSG_SENSOR_ROTATED); }, std::chrono::milliseconds(200));
    }));
    MessageLog::Clear();
}

/// Turns the head and waits until the witness has heard of it: a turn heard during a calibration or
/// measurement fails it.
inline void Turn(Simulator::Instrument& xInstrument, Simulator::HeadPosition xPosition)
{
    if (xInstrument.GetHeadPosition() == xPosition)
        return;
    const auto rotations = [] {
        const auto messages = MessageLog::Messages(kWitness);
        return std::count(messages.begin(), messages.end(), ZENTA_MSG_SENSOR_ROTATED);
    };
    const auto before = rotations();
    xInstrument.RotateHead(xPosition);
    ASSERT_TRUE(Tests::WaitUntil([&] { return rotations() > before; }));
}

/// The connected instrument calibrates in "SingleReflectance" and reads a flat 50 % sample as what it
/// is. Registers the witness.
inline void ExpectItCalibratesAndMeasuresRight(Simulator::Instrument& xInstrument)
{
    constexpr std::size_t kBands = 36;
    ListenWithTheWitness();
    ASSERT_EQ(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), ZENTA_NO_ERROR);
    Turn(xInstrument, Simulator::HeadPosition::WhiteTile);
    ASSERT_EQ(ZENTA_Calibrate(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    Turn(xInstrument, Simulator::HeadPosition::Substrate);
    Simulator::BandArray sample {};
    sample.fill(0.5);
    xInstrument.LaySample(sample);
    ASSERT_EQ(ZENTA_TriggerMeasurement(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    std::array<float, kBands> spectrum {};
    ASSERT_EQ(ZENTA_GetSpectrum(spectrum.data(), 0), ZENTA_NO_ERROR);
    for (std::size_t band = 0; band < kBands; ++band)
        EXPECT_NEAR(spectrum[band], 0.5F, 0.001F) << "band " << band;
}

/// The next call connects a new, uncalibrated device, which calibrates and measures right.
inline void ExpectANewConnectionThatMeasuresRight(Simulator::Instrument& xInstrument)
{
    ASSERT_EQ(ZENTA_IsConnected(), ZENTA_NO_ERROR) << ZENTA_GetOption("LastErrorText");
    EXPECT_EQ(std::string(ZENTA_GetOption("MeasurementMode")), "MeasurementModeUndefined");
    ExpectItCalibratesAndMeasuresRight(xInstrument);
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
