/*
 * Checks that tracing costs no text when no logging library is loaded: every way of handing a
 * logger something to write is tried with a parameter that counts its ToString calls, and the
 * count must stay zero.
 */
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The call trace without a logging library; its lines are tested in CallTrace/.

namespace Ostrel::DeviceDriver::Vesk::Utilities {
namespace {

class CountingParameter final : public FunctionParameterBase {
public:
    explicit CountingParameter(int& xTexts)
        : mTexts(xTexts)
    {
    }
    std::string ToString() const override
    {
        // The method is const, yet it may count, because the counter is a reference to the test's
        // own variable.
        ++mTexts;
        return "text";
    }

private:
    int& mTexts;
};

TEST(InterfaceLogger, WithoutLoggingLibraryComposesNothingAndHandsTheResultBack)
{
    // The test means something only in an executable without the library, so it stops here
    // otherwise.
    ASSERT_FALSE(::Ostrel::Utilities::Logging::Loggable::IsLoggingAvailable());
    int texts = 0;
    {
        InterfaceLogger logger("Vesk.SDK.Interface", "ZENTA_Calibrate");
        logger.AddParameter("xIn", std::make_shared<CountingParameter>(texts), InterfaceLogger::InOut);
        logger.LeaveWithReturn(CountingParameter(texts));
        EXPECT_EQ(LogReturnValue(logger, ZENTA_NOT_CALIBRATED), ZENTA_NOT_CALIBRATED);
        logger.Log("a message");
    }
    // Read after the block, so that texts made by the logger's destructor would count too.
    EXPECT_EQ(texts, 0);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::Utilities
