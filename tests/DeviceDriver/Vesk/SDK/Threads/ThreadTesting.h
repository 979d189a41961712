// Helpers of the thread tests: a log of what the host's device-message handlers heard, from
// whichever thread, and an operator's hand that presses, releases and turns the head of a simulated
// instrument in a fixed, irregular order.
#pragma once

#include "Simulator/Instrument.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

struct HeardType {
    int handler;
    ZENTA_DeviceMessage message;
    std::string text;
    void* userData;
};

/// What the handlers heard, in the order they heard it. Any thread.
class MessageLog {
public:
    static void Record(int xHandler, ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
    {
        std::lock_guard lock(smMutex);
        smHeard.push_back({xHandler, xMessage, xText != nullptr ? xText : "(null)", xUserData});
    }
    static std::vector<HeardType> By(int xHandler)
    {
        std::lock_guard lock(smMutex);
        std::vector<HeardType> found;
        for (const HeardType& heard : smHeard)
            if (heard.handler == xHandler)
                found.push_back(heard);
        return found;
    }
    static std::vector<ZENTA_DeviceMessage> Messages(int xHandler)
    {
        std::vector<ZENTA_DeviceMessage> messages;
        for (const HeardType& heard : By(xHandler))
            messages.push_back(heard.message);
        return messages;
    }
    static bool WaitFor(int xHandler, std::size_t xCount)
    {
        return Tests::WaitUntil([&] { return By(xHandler).size() >= xCount; });
    }
    static void Clear()
    {
        std::lock_guard lock(smMutex);
        smHeard.clear();
    }

private:
    static inline std::mutex smMutex;
    static inline std::vector<HeardType> smHeard;
};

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
