// Traces calls of the exported C functions, and logs finished texts for components that have no
// logger of their own. Every line goes out at level 2 under the logger's category:
//   Enter function "NAME"                                      on construction with a name
//   Parameter "xName" has value: TEXT                          inputs, at once
//   Leaving function "NAME" with return value: TEXT            LeaveWithReturn
//   Leaving function "NAME"                                    on destruction, if not left with a value
//   Return parameter "xName" has value: TEXT                   on destruction, outputs in name order
// Names, values and texts reach the logging library unchanged ("%" included). The texts are composed
// only while the logging library is present.
//
// A logger is a local object of one call on one thread; it is neither copied nor shared. Several
// threads may trace at once, each with its own loggers.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/FunctionParameter.h"
#include "Utilities/Logging/Loggable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::Utilities {

class InterfaceLogger : public ::Ostrel::Utilities::Logging::Loggable {
public:
    /// How a traced parameter is written. Any other value writes and keeps nothing.
    enum DirectionType : int32_t {
        /// A parameter line at once.
        In = 0,
        /// A return-parameter line when the logger is destroyed.
        Out = 1,
        /// Both, each with the value of its moment.
        InOut = 2,
    };

    /// A plain message logger of xCategory; writes nothing by itself.
    explicit InterfaceLogger(const std::string& xCategory);
    /// The trace of the call of xFunctionName; writes the entry line. Never throws for logging.
    InterfaceLogger(const std::string& xCategory, const std::string& xFunctionName);
    /// Writes the closing lines: the plain leaving line unless left with a value (and only with a
    /// function name), then one return-parameter line per kept parameter in ascending byte order of
    /// the names. Never throws: a failing line ends the closing lines.
    ~InterfaceLogger() override;

    InterfaceLogger(const InterfaceLogger&) = delete;
    InterfaceLogger& operator=(const InterfaceLogger&) = delete;

    /// Writes the parameter line of an In or InOut parameter now, then keeps an Out or InOut
    /// parameter for the closing lines, replacing one of the same name. Failures of composing or
    /// logging reach the caller; a parameter whose line failed is not kept.
    void AddParameter(const std::string& xName, const std::shared_ptr<FunctionParameterBase>& xParameter,
        DirectionType xDirection);

    /// Writes the leaving line with the return value, then marks the call as left. A failure reaches
    /// the caller and leaves the call not left, so the plain leaving line follows at destruction.
    void LeaveWithReturn(const FunctionParameterBase& xReturnValue);

    /// Sends xText unchanged at level 2. A failure of the logging library reaches the caller.
    void Log(const std::string& xText);

private:
    void WriteLine(const std::string& xLine) const;

    std::string mFunctionName;
    bool mLeft = false;
    // Decided once: without the logging library nothing is composed.
    bool mComposing;
    std::map<std::string, std::shared_ptr<FunctionParameterBase>> mKeptParameters;
};

/// Writes xValue as the return value of the traced call and hands it back, so that a function
/// traces and returns its result in one statement. A failure of the logging reaches the caller.
template <typename T> T LogReturnValue(InterfaceLogger& xLogger, const T& xValue)
{
    xLogger.LeaveWithReturn(FunctionParameter<T>(xValue));
    return xValue;
}

} // namespace Ostrel::DeviceDriver::Vesk::Utilities
