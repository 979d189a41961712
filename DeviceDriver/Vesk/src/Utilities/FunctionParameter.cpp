#include "DeviceDriver/Vesk/src/Utilities/FunctionParameter.h"

#include <array>
#include <charconv>

namespace Ostrel::DeviceDriver::Vesk::Utilities {

static_assert(
    sizeof(ZENTA_ResultType) == 4 && sizeof(VESK_Private_Key) == 4 && sizeof(ZENTA_DeviceMessage) == 4,
    "the C enumerations are 32 bits wide");

FunctionParameterBase::~FunctionParameterBase() = default;

namespace Detail {

namespace {

constexpr const char* kNullPointer = "Null pointer";
constexpr const char* kSeparator = ", ";
// A host's float shows as the C format %.7g shows it.
constexpr int kFloatDigits = 7;

// Room for any int32_t and for a double with 7 significant digits and its exponent.
using NumberBuffer = std::array<char, 32>;

std::string DecimalText(int32_t xValue)
{
    NumberBuffer buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), xValue);
    return std::string(buffer.data(), result.ptr);
}

std::string FloatText(float xValue)
{
    NumberBuffer buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
        static_cast<double>(xValue), std::chars_format::general, kFloatDigits);
    return std::string(buffer.data(), result.ptr);
}

template <typename Element, typename Format>
std::string ArrayText(const Element* xValues, uint32_t xCount, Format xFormat)
{
    if (xValues == nullptr)
        return kNullPointer;
    std::string text;
    for (uint32_t i = 0; i < xCount; ++i) {
        if (i > 0)
            text += kSeparator;
        text += xFormat(xValues[i]);
    }
    return text;
}

// The address itself says nothing to a reader of the trace.
template <typename Handler> std::string HandlerText(Handler xHandler)
{
    return xHandler == nullptr ? kNullPointer : "1";
}

} // namespace

std::string ParameterText(int32_t xValue, uint32_t)
{
    return DecimalText(xValue);
}

std::string ParameterText(ZENTA_ResultType xValue, uint32_t)
{
    return DecimalText(xValue);
}

std::string ParameterText(VESK_Private_Key xValue, uint32_t)
{
    return DecimalText(xValue);
}

std::string ParameterText(const char* xText, uint32_t)
{
    if (xText == nullptr)
        return kNullPointer;
    return std::string("\"") + xText + "\"";
}

std::string ParameterText(const float* xValues, uint32_t xCount)
{
    return ArrayText(xValues, xCount, FloatText);
}

std::string ParameterText(const int32_t* xValues, uint32_t xCount)
{
    return ArrayText(xValues, xCount, DecimalText);
}

std::string ParameterText(ZENTA_ErrorHandler xHandler, uint32_t)
{
    return HandlerText(xHandler);
}

std::string ParameterText(ZENTA_ErrorHandlerEx xHandler, uint32_t)
{
    return HandlerText(xHandler);
}

std::string ParameterText(ZENTA_DeviceMessageHandler xHandler, uint32_t)
{
    return HandlerText(xHandler);
}

std::string ParameterText(ZENTA_DeviceMessageHandlerEx xHandler, uint32_t)
{
    return HandlerText(xHandler);
}

} // namespace Detail

} // namespace Ostrel::DeviceDriver::Vesk::Utilities
