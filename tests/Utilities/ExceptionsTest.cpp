#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace Ostrel::Utilities::Exceptions {
namespace {

std::vector<std::string> Locations(const TraceableException& xException)
{
    return {xException.GetLocations().begin(), xException.GetLocations().end()};
}

// An operation with the standard wrapper around its body; xBody raises what the test needs.
const uint32_t kWrapperLine = __LINE__ + 3;
int WrappedOperation(const std::function<int()>& xBody)
{
    return Located(HerePoint(), [&] { return xBody(); });
}
const std::string kWrapperLocation
    = "Ostrel::Utilities::Exceptions::{anonymous}::WrappedOperation(): tests/Utilities/ExceptionsTest.cpp:"
    + std::to_string(kWrapperLine);

template <typename Expected> Expected CatchFromWrapped(const std::function<int()>& xBody)
{
    try {
        WrappedOperation(xBody);
    } catch (const Expected& caught) {
        return caught;
    } catch (...) {
        ADD_FAILURE() << "wrong exception type";
    }
    ADD_FAILURE() << "nothing thrown";
    throw std::logic_error("unreachable");
}

TEST(LocationWrapper, PassesTheResultThroughOnTheNormalPath)
{
    EXPECT_EQ(WrappedOperation([] { return 42; }), 42);
    int value = 1;
    int& same = Located(HerePoint(), [&]() -> int& { return value; });
    EXPECT_EQ(&same, &value);
}

TEST(LocationWrapper, AnOwnExceptionKeepsItsTypeAndListsThrowSiteThenWrapper)
{
    const auto caught = CatchFromWrapped<OutOfRangeException>(
        []() -> int { throw OutOfRangeException("index 7", "Site(): a.cpp:3"); });
    EXPECT_STREQ(caught.what(), "index 7");
    EXPECT_EQ(Locations(caught), (std::vector<std::string> {"Site(): a.cpp:3", kWrapperLocation}));
}

TEST(LocationWrapper, EachEnclosingWrappedOperationAddsItsLocation)
{
    const auto caught = CatchFromWrapped<RuntimeException>([]() -> int {
        return WrappedOperation([]() -> int { throw RuntimeException("inner", "Site(): a.cpp:3"); });
    });
    EXPECT_EQ(Locations(caught),
        (std::vector<std::string> {"Site(): a.cpp:3", kWrapperLocation, kWrapperLocation}));
}

TEST(LocationWrapper, TranslatesStandardExceptionsOfExactlyMatchingType)
{
    const auto invalid
        = CatchFromWrapped<InvalidArgumentException>([]() -> int { throw std::invalid_argument("bad"); });
    EXPECT_STREQ(invalid.what(), "bad");
    EXPECT_EQ(Locations(invalid), (std::vector<std::string> {kWrapperLocation}));

    const auto badAlloc = CatchFromWrapped<BadAllocException>([]() -> int { throw std::bad_alloc(); });
    EXPECT_STREQ(badAlloc.what(), std::bad_alloc().what());

    struct DerivedCast : std::bad_cast {
        const char* what() const noexcept override { return "derived"; }
    };
    const auto derived = CatchFromWrapped<RuntimeException>([]() -> int { throw DerivedCast(); });
    EXPECT_EQ(std::string(derived.what()), std::string(typeid(DerivedCast).name()) + " derived");
}

TEST(LocationWrapper, ReplacesAnythingElseByUnknownException)
{
    const auto caught = CatchFromWrapped<RuntimeException>([]() -> int { throw 5; });
    EXPECT_STREQ(caught.what(), "unkown exception caught");
    EXPECT_EQ(Locations(caught), (std::vector<std::string> {kWrapperLocation}));
}

TEST(TranslateStdException, MapsEveryStandardTypeToItsOwnCounterpart)
{
    const auto check = [](const std::exception& xStandard, const std::type_info& xOwn) {
        try {
            TranslateStdException("L(): f.cpp:1", xStandard);
        } catch (const TraceableException& own) {
            EXPECT_EQ(typeid(own), xOwn) << typeid(xStandard).name();
            EXPECT_STREQ(own.what(), xStandard.what());
            EXPECT_STREQ(dynamic_cast<const std::exception&>(own).what(), xStandard.what());
            EXPECT_EQ(Locations(own), (std::vector<std::string> {"L(): f.cpp:1"}));
        }
    };
    check(std::runtime_error("m"), typeid(RuntimeException));
    check(std::overflow_error("m"), typeid(OverflowException));
    check(std::underflow_error("m"), typeid(UnderflowException));
    check(std::range_error("m"), typeid(RangeException));
    check(std::logic_error("m"), typeid(LogicException));
    check(std::domain_error("m"), typeid(DomainException));
    check(std::invalid_argument("m"), typeid(InvalidArgumentException));
    check(std::length_error("m"), typeid(LengthException));
    check(std::out_of_range("m"), typeid(OutOfRangeException));
    check(std::bad_alloc(), typeid(BadAllocException));
    check(std::bad_typeid(), typeid(BadTypeidException));
    check(std::bad_cast(), typeid(BadCastException));
}

TEST(OwnExceptions, WhatIsTheMessageExceptForTheBadTypesWhichGiveThePlatformText)
{
    EXPECT_STREQ(ResourceNotAvailableException("gone", "L(): f:1").what(), "gone");
    EXPECT_STREQ(LengthException("", "L(): f:1").what(), "");
    EXPECT_STREQ(BadCastException("dropped", "L(): f:1").what(), std::bad_cast().what());
    EXPECT_STREQ(BadTypeidException("dropped", "L(): f:1").what(), std::bad_typeid().what());
    int* null = nullptr;
    EXPECT_EQ(std::string(NullPointerException(null, "L(): f:1").what()),
        std::string("accessed null pointer (") + typeid(int).name() + ")");
}

TEST(OwnExceptions, TraceListsEachLocationOnATabbedLineAndSkipsEmptyOnes)
{
    RuntimeException exception("message", "");
    exception.AddLocation("A");
    exception.AddLocation("");
    exception.AddLocation("B");
    std::ostringstream trace;
    exception.PrintTrace(trace);
    EXPECT_EQ(trace.str(), "\tA\n\tB");
}

TEST(OwnExceptions, DetailedWhatAppendsTheTraceOnlyWhileSwitchedOn)
{
    ASSERT_FALSE(IsDetailedWhatEnabled());
    RuntimeException exception("message", "A");
    exception.AddLocation("B");
    const std::exception& standard = exception;
    SetDetailedWhatEnabled(true);
    const std::string detailed = standard.what();
    const std::string sameFromTrace = static_cast<const TraceableException&>(exception).what();
    SetDetailedWhatEnabled(false);
    EXPECT_EQ(detailed, "message\n\tA\n\tB");
    EXPECT_EQ(sameFromTrace, detailed);
    EXPECT_STREQ(standard.what(), "message");
}

} // namespace
} // namespace Ostrel::Utilities::Exceptions
