/*
 * Holds the steps of an option call that do not depend on the manager type: argument checks that
 * throw, string tests that choose a path, and reads and writes of the global property set. The
 * pointer checks must pass before a key or value becomes a std::string, since building one from
 * null is undefined.
 */
#include "DeviceDriver/Vesk/src/SDK/OptionRouting.h"

#include "DeviceDriver/Vesk/src/SDK/GlobalOptions.h"

#include "DeviceDriver/Vesk/src/SDK/SDKError.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "Utilities/Tools/ThreadText.h"

namespace Ostrel::DeviceDriver::Vesk::SDK::OptionRoutingDetail {

namespace {

using ::Ostrel::DeviceDriver::Vesk::Utilities::Configuration::Properties;

constexpr const char* kResetKey = "Reset";
constexpr const char* kResetAllValue = "All";

} // namespace

std::string& ResultText()
{
    return ::Ostrel::Utilities::Tools::ThreadText::OfCallingThread();
}

void CheckKey(const char* xKey)
{
    // Null is tested first because the next test reads the first character.
    if (xKey == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xKey must not be null", Here());
    if (*xKey == '\0')
        throw VeskException(SDKError::InvalidArgument, "xKey must not be empty", Here());
}

void CheckValue(const char* xValue)
{
    if (xValue == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xValue must not be null", Here());
}

bool IsErrorOption(const std::string& xKey)
{
    return xKey == "LastError" || xKey == "LastErrorText" || xKey == "LastErrorNumber";
}

bool IsGlobal(const std::string& xKey)
{
    const std::shared_ptr<Properties> global = Properties::GetGlobalProperties();
    // Without a global set no key counts as global, so the device answers.
    return global && global->HasProperty(xKey);
}

std::string GlobalValue(const std::string& xKey)
{
    return GlobalOptions().GetValue<std::string>(xKey);
}

void SetGlobalValue(const std::string& xKey, const char* xValue)
{
    GlobalOptions().SetValue(xKey, xValue);
}

bool IsResetAll(const std::string& xKey, const std::string& xValue)
{
    // Both texts match exactly, case included.
    return xKey == kResetKey && xValue == kResetAllValue;
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK::OptionRoutingDetail
