/*
 * Pins down the exact text that FunctionParameter makes of each C type in the trace: numbers,
 * strings, arrays, handlers and null pointers. TextOf builds a parameter and reads its text at
 * once, for the table of cases and the locale test. The remaining test keeps parameters alive
 * while their variables change, to show that the text is made only in ToString.
 */
#include "DeviceDriver/Vesk/src/Utilities/FunctionParameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <string>

// The texts of the traced C types.

namespace Ostrel::DeviceDriver::Vesk::Utilities {
namespace {

// Handlers with empty bodies, one for each callback signature. They are never called; only their
// non-null address matters, which the trace shows as 1.
void ErrorHandler(const char*, ZENTA_ResultType, const char*) { }
void ErrorHandlerEx(const char*, ZENTA_ResultType, const char*, void*) { }
void MessageHandler(ZENTA_DeviceMessage, const char*) { }
void MessageHandlerEx(ZENTA_DeviceMessage, const char*, void*) { }

// Most callers name T themselves, because deduction from a string literal or nullptr would not
// give the pointer type that is traced.
template <typename T> std::string TextOf(const T& xVariable, uint32_t xCount = 1)
{
    return FunctionParameter<T>(xVariable, xCount).ToString();
}

struct TextCase {
    const char* name;
    // A callable and not a finished string, so each text is made inside the loop that names the
    // case.
    std::function<std::string()> text;
    const char* expected;
};

TEST(FunctionParameter, EveryTracedTypeHasItsText)
{
    // The values sit on both sides of the switch to exponents at seven significant digits: 1234567
    // is still written in full, 12345678 becomes 1.234568e+07; 0.0001 stays plain, 0.00001 becomes
    // 1e-05.
    static const float kFloats[] = {0.5F, 1.0F / 3.0F, 12345678.0F, 0.00001F, -2.0F, 1e-4F, 1234567.0F};
    static const int32_t kLongs[] = {0, -5, 2147483647};
    const TextCase cases[] = {
        {"int zero", [] { return TextOf<int>(0); }, "0"},
        {"long negative", [] { return TextOf<int32_t>(-2147483647 - 1); }, "-2147483648"},
        {"result", [] { return TextOf(ZENTA_NO_ERROR); }, "0"},
        {"result large", [] { return TextOf(ZENTA_POSITION_AMBIENT); }, "2003"},
        {"key", [] { return TextOf(VESK_RAW_MEASURE); }, "2"},
        {"text", [] { return TextOf<const char*>("a \"%1%\" %d"); }, "\"a \"%1%\" %d\""},
        {"empty text", [] { return TextOf<const char*>(""); }, "\"\""},
        {"null text", [] { return TextOf<const char*>(nullptr); }, "Null pointer"},
        {"one float", [] { return TextOf<const float*>(kFloats); }, "0.5"},
        {"floats", [] { return TextOf<const float*>(kFloats, 7); },
            "0.5, 0.3333333, 1.234568e+07, 1e-05, -2, 0.0001, 1234567"},
        {"no floats", [] { return TextOf<const float*>(kFloats, 0); }, ""},
        {"null output floats", [] { return TextOf<float*>(nullptr, 36); }, "Null pointer"},
        {"longs", [] { return TextOf<int32_t*>(const_cast<int32_t*>(kLongs), 3); }, "0, -5, 2147483647"},
        {"null longs", [] { return TextOf<int32_t*>(nullptr); }, "Null pointer"},
        {"error handler", [] { return TextOf<ZENTA_ErrorHandler>(ErrorHandler); }, "1"},
        {"error handler ex", [] { return TextOf<ZENTA_ErrorHandlerEx>(ErrorHandlerEx); }, "1"},
        {"message handler", [] { return TextOf<ZENTA_DeviceMessageHandler>(MessageHandler); }, "1"},
        {"message handler ex", [] { return TextOf<ZENTA_DeviceMessageHandlerEx>(MessageHandlerEx); }, "1"},
        {"null handler", [] { return TextOf<ZENTA_ErrorHandler>(nullptr); }, "Null pointer"},
        {"null handler ex", [] { return TextOf<ZENTA_DeviceMessageHandlerEx>(nullptr); }, "Null pointer"},
    };
    // The left side is a std::string, so the comparison is of characters and not of pointers.
    for (const auto& c : cases)
        EXPECT_EQ(c.text(), c.expected) << c.name;
}

TEST(FunctionParameter, TextShowsTheVariableAsItIsWhenTheTextIsMade)
{
    float spectrum[3] = {1.0F, 2.0F, 3.0F};
    float* output = spectrum;
    // The parameter refers to the variable output, so both a changed element and a changed pointer
    // show in later texts. That is what lets a trace register outputs before they are filled, and
    // it means the variable must outlive the parameter.
    const auto parameter = MakeFunctionParameter(output, 3);
    spectrum[1] = 0.25F;
    EXPECT_EQ(parameter->ToString(), "1, 0.25, 3");
    output = nullptr;
    EXPECT_EQ(parameter->ToString(), "Null pointer");

    int32_t index = 2;
    const auto input = MakeFunctionParameter(index);
    index = 0;
    EXPECT_EQ(input->ToString(), "0");
}

// A host that uses a decimal comma.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: under this locale a plain stream would write 1234567 as 1.234.567
    // and 0.5 as 0,5.
    std::string do_grouping() const override { return "\3"; }
};

TEST(FunctionParameter, HostLocaleChangesNoText)
{
    // Streams take the global locale when they are constructed, so it is replaced before the texts
    // are made. The new locale owns the facet and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    const float values[] = {0.5F, 1234567.0F};
    const std::string floats = TextOf<const float*>(values, 2);
    const std::string number = TextOf<int32_t>(1234567);
    // Restored before the checks, so that neither their messages nor later tests run under the
    // comma locale.
    std::locale::global(previous);
    EXPECT_EQ(floats, "0.5, 1234567");
    EXPECT_EQ(number, "1234567");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::Utilities
