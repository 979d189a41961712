// Helpers of the measurement-handler tests.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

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

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
