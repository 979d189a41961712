#include "Utilities/Exceptions/Location.h"

#include <gtest/gtest.h>

namespace Ostrel::Utilities::Exceptions {
namespace {

struct LocationCase {
    const char* function;
    const char* file;
    uint32_t line;
    const char* expected;
};

TEST(MakeLocationString, KeepsTheBareQualifiedNameAndTheSourcePathFromItsLastSrcFolder)
{
    const LocationCase cases[] = {
        {"virtual int Ostrel::A::B::Get(int, char) const", "/x/src/B.cpp", 12,
            "Ostrel::A::B::Get(): /src/B.cpp:12"},
        {"Ostrel::A::B::B(const std::string&)", "src/B.cpp", 7, "Ostrel::A::B::B(): src/B.cpp:7"},
        {"void Ostrel::A::C<T>::Put(T) [with T = int]", "/src/C.h", 3, "Ostrel::A::C<T>::Put(): /src/C.h:3"},
        {"static const char* Ns::X::Name", "f.cpp", 1, "Ns::X::Name(): f.cpp:1"},
        {"NoBlankNoParenthesis", "f.cpp", 1, "NoBlankNoParenthesis(): f.cpp:1"},
        {"void Ns::Functor::operator()(int)", "f.cpp", 1, "Ns::Functor::operator(): f.cpp:1"},
        {"int Ns::F(int) const::<lambda()>", "f.cpp", 1, "Ns::F(): f.cpp:1"},
        {"void F()", "/a/src/b/src/c.cpp", 1, "F(): /src/c.cpp:1"},
        {"void F()", "../../lib/c.cpp", 1, "F(): ../../lib/c.cpp:1"},
        {"void F()", "c.cpp", 0, "F(): c.cpp:0"},
        {"void F()", "c.cpp", 4294967295u, "F(): c.cpp:4294967295"},
        {" F()", "c.cpp", 5, " F(): c.cpp:5"},
    };
    for (const LocationCase& c : cases)
        EXPECT_EQ(MakeLocationString(c.function, c.file, c.line), c.expected) << c.function;
}

TEST(Here, NamesTheEnclosingFunctionAndItsLine)
{
    const uint32_t line = __LINE__ + 1;
    const std::string location = Here();
    EXPECT_EQ(location,
        "Ostrel::Utilities::Exceptions::{anonymous}::Here_NamesTheEnclosingFunctionAndItsLine_Test::"
        "TestBody(): tests/Utilities/LocationTest.cpp:"
            + std::to_string(line));
}

} // namespace
} // namespace Ostrel::Utilities::Exceptions
