// What the host's device-message handlers heard, from whichever thread, in the order they heard it.
// Any thread; one log per process.
#pragma once

#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

struct HeardType {
    int handler; ///< the test's number for the handler
    ZENTA_DeviceMessage message;
    std::string text; ///< "(null)" for a null text
    void* userData;
    std::thread::id thread; ///< the thread the handler ran on
};

class MessageLog {
public:
    static void Record(int xHandler, ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData)
    {
        std::lock_guard lock(smMutex);
        smHeard.push_back(
            {xHandler, xMessage, xText != nullptr ? xText : "(null)", xUserData, std::this_thread::get_id()});
    }
    static std::vector<HeardType> All()
    {
        std::lock_guard lock(smMutex);
        return smHeard;
    }
    static std::vector<HeardType> By(int xHandler)
    {
        std::vector<HeardType> found;
        for (const HeardType& heard : All())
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
    /// True once xHandler has heard xCount messages, false when xLimit passed first.
    static bool WaitFor(
        int xHandler, std::size_t xCount, std::chrono::milliseconds xLimit = std::chrono::seconds(10))
    {
        return Tests::WaitUntil([&] { return By(xHandler).size() >= xCount; }, xLimit);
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

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
