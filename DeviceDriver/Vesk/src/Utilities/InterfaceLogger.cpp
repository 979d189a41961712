#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"

namespace Ostrel::DeviceDriver::Vesk::Utilities {

namespace {
// Every call trace and component message.
constexpr int32_t kInterfaceLogLevel = 2;

std::string Quoted(const std::string& xName)
{
    return "\"" + xName + "\"";
}
} // namespace

InterfaceLogger::InterfaceLogger(const std::string& xCategory)
    : Loggable(xCategory)
    , mComposing(IsLoggingAvailable())
{
}

InterfaceLogger::InterfaceLogger(const std::string& xCategory, const std::string& xFunctionName)
    : Loggable(xCategory)
    , mFunctionName(xFunctionName)
    , mComposing(IsLoggingAvailable())
{
    if (!mComposing)
        return;
    try {
        WriteLine("Enter function " + Quoted(mFunctionName));
    } catch (...) {
        // A trace that cannot be written must not fail the traced call.
    }
}

InterfaceLogger::~InterfaceLogger()
{
    if (!mComposing)
        return;
    try {
        if (!mLeft && !mFunctionName.empty())
            WriteLine("Leaving function " + Quoted(mFunctionName));
        for (const auto& [name, parameter] : mKeptParameters)
            WriteLine("Return parameter " + Quoted(name) + " has value: " + parameter->ToString());
    } catch (...) {
        // A destructor must not throw; the lines not yet written are lost.
    }
}

void InterfaceLogger::AddParameter(const std::string& xName,
    const std::shared_ptr<FunctionParameterBase>& xParameter, DirectionType xDirection)
{
    if (!mComposing)
        return;
    if (xDirection == In || xDirection == InOut)
        WriteLine("Parameter " + Quoted(xName) + " has value: " + xParameter->ToString());
    if (xDirection == Out || xDirection == InOut)
        mKeptParameters[xName] = xParameter;
}

void InterfaceLogger::LeaveWithReturn(const FunctionParameterBase& xReturnValue)
{
    if (mComposing)
        WriteLine(
            "Leaving function " + Quoted(mFunctionName) + " with return value: " + xReturnValue.ToString());
    mLeft = true;
}

void InterfaceLogger::Log(const std::string& xText)
{
    WriteLine(xText);
}

void InterfaceLogger::WriteLine(const std::string& xLine) const
{
    Loggable::Log(kInterfaceLogLevel, xLine);
}

} // namespace Ostrel::DeviceDriver::Vesk::Utilities
