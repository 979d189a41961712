// Helpers of the thread tests: the log of what the host's device-message handlers heard, and an
// operator's hand that presses, releases and turns the head of a simulated instrument in a fixed,
// irregular order.
#pragma once

#include "Simulator/Instrument.h"
#include "tests/DeviceDriver/Vesk/SDK/Device/MessageLog.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <chrono>
#include <cstdint>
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

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
