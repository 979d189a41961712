// Helpers of the measurement-handler tests.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

/// The exact time of xTicks ticks of xTickDuration µs in ms as decimal text, worked out in whole
/// numbers: "2.9" for 29 ticks of 100 µs, "1000" for 10000. This is also the text that an option holds
/// for the double nearest to that time.
inline std::string DecimalTime(uint64_t xTicks, uint64_t xTickDuration)
{
    constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
    const uint64_t microseconds = xTicks * xTickDuration;
    std::string text = std::to_string(microseconds / kMicrosecondsPerMillisecond);
    std::string fraction
        = std::to_string(kMicrosecondsPerMillisecond + microseconds % kMicrosecondsPerMillisecond).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

/// Runs xCall and expects a VeskException with xNumber and, unless empty, exactly xMessage.
template <typename Call> void ExpectVeskError(Call&& xCall, int32_t xNumber, const std::string& xMessage = "")
{
    try {
        xCall();
        ADD_FAILURE() << "expected error 0x" << std::hex << xNumber;
    } catch (const VeskException& exception) {
        EXPECT_EQ(exception.GetErrorNumber(), xNumber) << exception.what();
        if (!xMessage.empty()) {
            EXPECT_EQ(std::string(exception.what()), xMessage);
        }
    }
}

/// Runs xCall and expects a VeskException with xNumber that carries one location, its throw site's in
/// xFunction: the measurement engine throws directly and adds no location of its own on the way out.
template <typename Call> void ExpectRaisedOnlyAt(Call&& xCall, int32_t xNumber, const std::string& xFunction)
{
    try {
        xCall();
        ADD_FAILURE() << "expected error 0x" << std::hex << xNumber;
    } catch (const VeskException& exception) {
        EXPECT_EQ(exception.GetErrorNumber(), xNumber) << exception.what();
        const auto& locations = exception.GetLocations();
        ASSERT_EQ(locations.size(), 1u) << xFunction << ", then " << locations.back();
        EXPECT_NE(locations.front().find(xFunction + "(): "), std::string::npos) << locations.front();
    }
}

/// Runs xCall and expects the std::runtime_error xMessage as it was thrown below, neither located nor
/// translated into an own exception.
template <typename Call> void ExpectPassedUnchanged(Call&& xCall, const std::string& xMessage)
{
    try {
        xCall();
        ADD_FAILURE() << "expected " << xMessage;
    } catch (const std::exception& exception) {
        EXPECT_TRUE(typeid(exception) == typeid(std::runtime_error)) << typeid(exception).name();
        EXPECT_EQ(std::string(exception.what()), xMessage);
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
