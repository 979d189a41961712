// One argument (or the result) of a traced C call, turned into text for the call trace. A parameter
// points at the traced variable and reads it each time its text is made, so the trace of an output
// shows what the call left in it. The variable must outlive the parameter. A parameter belongs to the
// one call and thread that traces it.
#pragma once

#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Ostrel::DeviceDriver::Vesk::Utilities {

class FunctionParameterBase {
public:
    virtual ~FunctionParameterBase();
    /// The text of the traced variable as it is now.
    virtual std::string ToString() const = 0;
};

namespace Detail {
// The texts of the traced C types. Integers and enumerations in decimal; a null pointer of any
// kind as "Null pointer"; text between double quotation marks, unchanged; handlers as 1; the
// first xCount elements of an array joined by ", ", floats with 7 significant digits in general
// notation. No text depends on the host's locale.
std::string ParameterText(int32_t xValue, uint32_t xCount);
std::string ParameterText(ZENTA_ResultType xValue, uint32_t xCount);
std::string ParameterText(VESK_Private_Key xValue, uint32_t xCount);
std::string ParameterText(const char* xText, uint32_t xCount);
std::string ParameterText(const float* xValues, uint32_t xCount);
std::string ParameterText(const int32_t* xValues, uint32_t xCount);
std::string ParameterText(ZENTA_ErrorHandler xHandler, uint32_t xCount);
std::string ParameterText(ZENTA_ErrorHandlerEx xHandler, uint32_t xCount);
std::string ParameterText(ZENTA_DeviceMessageHandler xHandler, uint32_t xCount);
std::string ParameterText(ZENTA_DeviceMessageHandlerEx xHandler, uint32_t xCount);

template <typename T, typename... List> inline constexpr bool kIsOneOf = (std::is_same_v<T, List> || ...);

template <typename T> inline constexpr bool kIsTracedArray = kIsOneOf<T, float*, const float*, int32_t*>;

// The C interface's long is 32 bits, so int and long are one type here.
template <typename T>
inline constexpr bool kIsTracedType
    = kIsTracedArray<
          T> || kIsOneOf<T, int, int32_t, ZENTA_ResultType, VESK_Private_Key, const char*, ZENTA_ErrorHandler, ZENTA_ErrorHandlerEx, ZENTA_DeviceMessageHandler, ZENTA_DeviceMessageHandlerEx>;
} // namespace Detail

template <typename T> class FunctionParameter final : public FunctionParameterBase {
    static_assert(Detail::kIsTracedType<T>, "the call trace has no text for this type");

public:
    /// Traces xVariable. xCount is the number of elements written for an array (1 to 65535; 0
    /// writes nothing) and is ignored for every other type.
    explicit FunctionParameter(const T& xVariable, uint32_t xCount = 1)
        : mVariable(&xVariable)
        , mCount(xCount)
    {
    }

    std::string ToString() const override { return Detail::ParameterText(*mVariable, mCount); }

private:
    const T* mVariable;
    uint32_t mCount;
};

/// A new parameter that points at xVariable.
template <typename T> std::shared_ptr<FunctionParameterBase> MakeFunctionParameter(const T& xVariable)
{
    return std::make_shared<FunctionParameter<T>>(xVariable);
}

/// A new parameter that points at the array variable xVariable and writes xCount elements.
template <typename T>
std::shared_ptr<FunctionParameterBase> MakeFunctionParameter(const T& xVariable, uint32_t xCount)
{
    static_assert(Detail::kIsTracedArray<T>, "only arrays have an element count");
    return std::make_shared<FunctionParameter<T>>(xVariable, xCount);
}

} // namespace Ostrel::DeviceDriver::Vesk::Utilities
