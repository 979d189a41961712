// The error state as a host meets it through the exported functions: recorded errors, the three error
// options, the result codes and the calls of the error handlers.
#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Utilities::Configuration::Properties;

// One handler call as the tests heard it. The texts are copied into strings, so an entry stays
// valid after the pointers passed to the handler are gone.
struct HeardType {
    std::string handler;
    std::string functionName;
    ZENTA_ResultType code;
    std::string message;
    void* userData;

    // Compares every field, so a whole gHeard can be checked against an expected list at once:
    // order, texts, codes and the user data's address.
    friend bool operator==(const HeardType&, const HeardType&) = default;
};

// Shared by all handlers and tests of the process, in call order; the fixture empties it around
// each test.
std::vector<HeardType> gHeard;
// What a handler does after it has noted the call; set by a test.
std::function<void(const std::string& xHandler)> gAction;

// Common body of the recording handlers. Both texts must be non-null, because strings are built
// from them.
void Note(const char* xHandler, const char* xFunctionName, ZENTA_ResultType xCode, const char* xMessage,
    void* xUserData)
{
    // Noted before the action runs, so a call whose action throws or calls the library again is
    // still on record, ahead of whatever that action causes.
    gHeard.push_back({xHandler, xFunctionName, xCode, xMessage, xUserData});
    // An empty std::function throws when called, hence the check.
    if (gAction)
        gAction(xHandler);
}

void HandlerA(const char* xFunction, ZENTA_ResultType xCode, const char* xMessage, void* xUserData)
{
    Note("A", xFunction, xCode, xMessage, xUserData);
}

void HandlerB(const char* xFunction, ZENTA_ResultType xCode, const char* xMessage, void* xUserData)
{
    Note("B", xFunction, xCode, xMessage, xUserData);
}

// This kind of handler receives no user data, so its entries carry null.
void Registered(const char* xFunction, ZENTA_ResultType xCode, const char* xMessage)
{
    Note("R", xFunction, xCode, xMessage, nullptr);
}

// Records nothing; its use is its address, which shows which handler a later registration
// replaced.
void OtherRegistered(const char*, ZENTA_ResultType, const char*) { }

// Reads the property without an exported call, because a successful one such as
// ZENTA_AddErrorHandler clears the very options being checked.
std::string Option(const std::string& xKey)
{
    return Properties::GetGlobalProperties()->GetValue<std::string>(xKey);
}

// The error options as one value, for comparing.
std::vector<std::string> ErrorOptions()
{
    return {Option("LastError"), Option("LastErrorText"), Option("LastErrorNumber")};
}

// The lower and the higher of the two added handlers, in the order they are called.
std::pair<ZENTA_ErrorHandlerEx, std::string> Lower()
{
    // The addresses are compared as integers, since < on pointers to unrelated functions has no
    // specified result. Which handler comes first depends on how the program was linked, so no
    // test may assume that it is A.
    const bool aFirst
        = reinterpret_cast<std::uintptr_t>(&HandlerA) < reinterpret_cast<std::uintptr_t>(&HandlerB);
    return aFirst ? std::pair {&HandlerA, std::string("A")} : std::pair {&HandlerB, std::string("B")};
}

std::pair<ZENTA_ErrorHandlerEx, std::string> Higher()
{
    // Derived from Lower() so that the two can never name the same handler: if Lower() gives A,
    // this gives B.
    return Lower().second == "A" ? std::pair {&HandlerB, std::string("B")}
                                 : std::pair {&HandlerA, std::string("A")};
}

// A failing exported call that needs no instrument.
ZENTA_ResultType FailWithNullRecord()
{
    return VESK_Private(VESK_OPEN_DEVICE, nullptr);
}

// Fails with another code than FailWithNullRecord (ZENTA_DEVICE_NOT_OPEN, not
// ZENTA_INVALID_ARGUMENT), so a test that provokes both can tell them apart.
ZENTA_ResultType FailWithInvalidSlot()
{
    VESK_OpenDeviceType record {127, true};
    return VESK_Private(VESK_OPEN_DEVICE, &record);
}

// The handlers and the error options belong to the whole process, so each test is reset on both
// sides and neither inherits nor leaves any handler.
class ErrorState : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        // Goes first: an action may hold references to locals of a test body that has already
        // ended, so it must not run again.
        gAction = nullptr;
        // Null removes all added handlers but not the registered one, which the next line takes
        // away separately.
        ZENTA_RemoveErrorHandler(nullptr);
        ZENTA_RegisterErrorHandler(nullptr);
        gHeard.clear();
    }

    // Only the addresses of these two matter, as distinct user data pointers; the values are not
    // read.
    int userDataA = 1;
    int userDataB = 2;
};

TEST_F(ErrorState, FirstCallLeavesTheClearedStatePublished)
{
    EXPECT_EQ(ZENTA_RemoveErrorHandler(nullptr), ZENTA_NO_ERROR);
    EXPECT_EQ(ErrorOptions(), (std::vector<std::string> {"0", "", "0"}));
}

TEST_F(ErrorState, FailureIsRecordedPublishedAndHeardByEveryHandlerInAddressOrder)
{
    // Added in the reverse of the expected order, so a dispatch that followed the order of adding
    // would fail the test.
    ASSERT_EQ(ZENTA_AddErrorHandler(Higher().first, &userDataB), ZENTA_NO_ERROR);
    ASSERT_EQ(ZENTA_AddErrorHandler(Lower().first, &userDataA), ZENTA_NO_ERROR);
    ZENTA_RegisterErrorHandler(&Registered);

    EXPECT_EQ(FailWithNullRecord(), ZENTA_INVALID_ARGUMENT);

    // The option text names the failing function, while the handlers below get the bare message.
    // 12293 is 0x3005 in decimal, and 13 is the result code.
    EXPECT_EQ(ErrorOptions(),
        (std::vector<std::string> {"13", "Exception in VESK_Private:\nxData must not be null", "12293"}));
    // Added handlers come first, by rising address, and the registered one last, with no user
    // data.
    EXPECT_EQ(gHeard,
        (std::vector<HeardType> {
            {Lower().second, "VESK_Private", ZENTA_INVALID_ARGUMENT, "xData must not be null", &userDataA},
            {Higher().second, "VESK_Private", ZENTA_INVALID_ARGUMENT, "xData must not be null", &userDataB},
            {"R", "VESK_Private", ZENTA_INVALID_ARGUMENT, "xData must not be null", nullptr},
        }));
}

TEST_F(ErrorState, SuccessAfterFailureClearsTheOptionsAndCallsNoHandler)
{
    ZENTA_RegisterErrorHandler(&Registered);
    ASSERT_EQ(FailWithInvalidSlot(), ZENTA_DEVICE_NOT_OPEN);
    // Drops the call caused by the failure itself, so that anything found later comes from the
    // successful call.
    gHeard.clear();

    EXPECT_EQ(ZENTA_AddErrorHandler(&HandlerA, nullptr), ZENTA_NO_ERROR);
    EXPECT_EQ(ErrorOptions(), (std::vector<std::string> {"0", "", "0"}));
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(ErrorState, NullHandlerIsRefusedWithoutRecordingAnError)
{
    ZENTA_RegisterErrorHandler(&Registered);
    // The refusal shows only in the return value: the options stay cleared and the registered
    // handler hears nothing.
    EXPECT_EQ(ZENTA_AddErrorHandler(nullptr, &userDataA), ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorOptions(), (std::vector<std::string> {"0", "", "0"}));
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(ErrorState, HandlersAreKeptOnceReplacedRemovedAndUnregistered)
{
    ZENTA_AddErrorHandler(&HandlerA, &userDataA);
    ZENTA_AddErrorHandler(&HandlerA, &userDataB);
    EXPECT_EQ(ZENTA_RegisterErrorHandler(&Registered), nullptr);
    FailWithNullRecord();
    // Two entries, not three: A is kept once although it was added twice, and R is the registered
    // handler.
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[0].userData, &userDataB) << "the second add replaces the user data";

    gHeard.clear();
    ZENTA_AddErrorHandler(&HandlerB, nullptr);
    EXPECT_EQ(ZENTA_RemoveErrorHandler(&HandlerB), ZENTA_NO_ERROR);
    EXPECT_EQ(ZENTA_RemoveErrorHandler(&HandlerB), ZENTA_NO_ERROR) << "removing it again changes nothing";
    EXPECT_EQ(ZENTA_RemoveErrorHandler(nullptr), ZENTA_NO_ERROR);
    FailWithNullRecord();
    ASSERT_EQ(gHeard.size(), 1u) << "removing all leaves the registered handler";
    EXPECT_EQ(gHeard[0].handler, "R");

    gHeard.clear();
    // Registering returns the handler it replaces, so a host can put the former one back; null
    // unregisters.
    EXPECT_EQ(ZENTA_RegisterErrorHandler(&OtherRegistered), &Registered);
    EXPECT_EQ(ZENTA_RegisterErrorHandler(nullptr), &OtherRegistered);
    FailWithNullRecord();
    EXPECT_TRUE(gHeard.empty());
}

// Every kind of exception that can end the body of an exported call.
struct CaughtCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::function<ZENTA_ResultType()> body;
    // In the order of ErrorOptions(): code, text, number.
    std::vector<std::string> options;
    std::string message;
};

class CaughtExceptions : public ErrorState, public ::testing::WithParamInterface<CaughtCase> { };

TEST_P(CaughtExceptions, BecomeTheirCodeTextNumberAndMessage)
{
    ZENTA_RegisterErrorHandler(&Registered);
    // The name is only the text that appears in the options and the handler call; the body run
    // here is the case's own, so no calibration starts.
    const ZENTA_ResultType result = ExportedCall("ZENTA_Calibrate").Run(GetParam().body);
    EXPECT_EQ(result, ZENTA_UNKNOWN_ERROR);
    EXPECT_EQ(ErrorOptions(), GetParam().options);
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(
        gHeard[0], (HeardType {"R", "ZENTA_Calibrate", ZENTA_UNKNOWN_ERROR, GetParam().message, nullptr}));
}

// A VeskException keeps its number (0x4242 is 16962) even when no result code belongs to it; other
// exceptions get -1 and the "Unknown exception" wording. The text of bad_alloc is asked for at run
// time because it differs between standard libraries. A thrown int has no text, so its message is
// empty.
INSTANTIATE_TEST_SUITE_P(ErrorState, CaughtExceptions,
    ::testing::Values(CaughtCase {"NumberWithoutEntry",
                          []() -> ZENTA_ResultType { throw VeskException(0x4242, "odd failure", Here()); },
                          {"16", "Exception in ZENTA_Calibrate:\nodd failure", "16962"}, "odd failure"},
        CaughtCase {"StandardException", []() -> ZENTA_ResultType { throw std::bad_alloc(); },
            {"16", std::string("Unknown exception in ZENTA_Calibrate:\n") + std::bad_alloc().what(), "-1"},
            std::bad_alloc().what()},
        CaughtCase {"AnythingElse", []() -> ZENTA_ResultType { throw 42; },
            {"16", "Unknown exception in ZENTA_Calibrate", "-1"}, ""}),
    [](const ::testing::TestParamInfo<CaughtCase>& xInfo) { return xInfo.param.name; });

TEST_F(ErrorState, ValueAfterAnErrorFollowsTheResultType)
{
    // Each body below throws here, so its own return value is never reached; the declared return
    // type alone decides what the caller gets.
    const auto fail = [] { throw VeskException(0x3081, "No device connected", Here()); };
    EXPECT_EQ(ExportedCall("ZENTA_GetOption").Run([&]() -> const char* {
        fail();
        return "x";
    }),
        std::string());
    // The 5 differs from the expected 0, so a result taken from the body would be noticed.
    EXPECT_EQ(ExportedCall("ZENTA_GetNumberOfAvailableSamples").Run([&]() -> int32_t {
        fail();
        return 5;
    }),
        0);
    EXPECT_EQ(ExportedCall("ZENTA_RegisterDeviceMessageHandler").Run([&]() -> ZENTA_DeviceMessageHandler {
        fail();
        return nullptr;
    }),
        nullptr);
    EXPECT_EQ(ExportedCall("ZENTA_IsConnected").Run([&]() -> ZENTA_ResultType {
        fail();
        return ZENTA_NO_ERROR;
    }),
        ZENTA_NOT_CONNECTED);
}

TEST_F(ErrorState, HandlerThatCallsTheLibraryLeavesTheFailingCallItsOwnCodeAndRecord)
{
    ZENTA_AddErrorHandler(Lower().first, nullptr);
    ZENTA_AddErrorHandler(Higher().first, nullptr);
    ZENTA_RegisterErrorHandler(&Registered);
    // The first handler makes a successful call (which clears the last error) and a failing one of
    // another code, whose handlers it does not wait for.
    bool nested = false;
    gAction = [&](const std::string& xHandler) {
        // Acts only on the first call of the lower handler. Without the flag, the failing call
        // made inside could set off the action again and again.
        if (xHandler != Lower().second || nested)
            return;
        nested = true;
        // HandlerA is already added, so this replaces its user data and leaves the set of handlers
        // unchanged.
        EXPECT_EQ(ZENTA_AddErrorHandler(&HandlerA, nullptr), ZENTA_NO_ERROR);
        EXPECT_EQ(FailWithNullRecord(), ZENTA_INVALID_ARGUMENT);
    };

    EXPECT_EQ(FailWithInvalidSlot(), ZENTA_DEVICE_NOT_OPEN);

    // The options again describe the outer failure (12545 is 0x3101), although a success and
    // another failure were recorded in between.
    EXPECT_EQ(ErrorOptions(),
        (std::vector<std::string> {"1", "Exception in VESK_Private:\nInvalid device number", "12545"}));
    std::vector<std::string> outerHeard;
    // Entries of the nested failure carry another code and are left out, so only the outer call's
    // handlers are counted.
    for (const HeardType& heard : gHeard)
        if (heard.code == ZENTA_DEVICE_NOT_OPEN)
            outerHeard.push_back(heard.handler + ":" + heard.message);
    EXPECT_EQ(outerHeard,
        (std::vector<std::string> {Lower().second + ":Invalid device number",
            Higher().second + ":Invalid device number", "R:Invalid device number"}))
        << "every handler of the failing call hears its code and message, once";
}

TEST_F(ErrorState, HandlerExceptionsStayInsideAndTheOtherHandlersStillHear)
{
    ZENTA_AddErrorHandler(Lower().first, nullptr);
    ZENTA_AddErrorHandler(Higher().first, nullptr);
    ZENTA_RegisterErrorHandler(&Registered);
    gAction = [](const std::string&) { throw std::runtime_error("host handler failed"); };

    EXPECT_EQ(FailWithNullRecord(), ZENTA_INVALID_ARGUMENT);
    // Every handler throws after noting its call, so three entries show that no exception stopped
    // the dispatch.
    EXPECT_EQ(gHeard.size(), 3u);
    EXPECT_EQ(Option("LastError"), "13");
}

TEST_F(ErrorState, HandlerMayAddAndRemoveHandlersWhileItIsCalled)
{
    ZENTA_AddErrorHandler(Lower().first, nullptr);
    ZENTA_AddErrorHandler(Higher().first, nullptr);
    // The lower one removes the higher one, which is then not called in this dispatch any more, and
    // adds it back for the next.
    gAction = [](const std::string& xHandler) {
        if (xHandler != Lower().second)
            return;
        EXPECT_EQ(ZENTA_RemoveErrorHandler(Higher().first), ZENTA_NO_ERROR);
        // Registered during the dispatch, this handler is still called in it, which gives the
        // second entry below. The higher handler stays removed until the second action adds it.
        EXPECT_EQ(ZENTA_RegisterErrorHandler(&Registered), nullptr);
    };
    FailWithNullRecord();
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[0].handler, Lower().second);
    EXPECT_EQ(gHeard[1].handler, "R");

    gHeard.clear();
    gAction = [](const std::string&) {
        ZENTA_AddErrorHandler(Higher().first, nullptr);
        ZENTA_RegisterErrorHandler(nullptr);
    };
    FailWithNullRecord();
    // The lower handler adds the higher one and unregisters R, so the two entries are lower and
    // higher. The higher one adds itself again in its own call but is not called a second time.
    EXPECT_EQ(gHeard.size(), 2u) << "an added handler is heard in the same dispatch, once";
}

TEST_F(ErrorState, ResultCodesOfNumbersAtTheTableEdges)
{
    // Neighbouring numbers mark where the known ranges end: 0x10a7 still has a code, 0x10a8 falls
    // to ZENTA_UNKNOWN_ERROR, and so do 0x10005 and 0x10006. A negative number is unknown too.
    const std::vector<std::pair<int32_t, ZENTA_ResultType>> cases {
        {0, ZENTA_NO_ERROR},
        {0x1001, ZENTA_NOT_CONNECTED},
        {0x1089, ZENTA_DATA_NOT_AVAILABLE},
        {0x10a7, ZENTA_OTHER_ERROR},
        {0x10a8, ZENTA_UNKNOWN_ERROR},
        {0x208a, ZENTA_NOT_CALIBRATED},
        {0x3081, ZENTA_NOT_CONNECTED},
        {0x3101, ZENTA_DEVICE_NOT_OPEN},
        {0x10005, ZENTA_OTHER_ERROR},
        {0x10006, ZENTA_UNKNOWN_ERROR},
        {-1, ZENTA_UNKNOWN_ERROR},
    };
    for (const auto& [number, code] : cases)
        EXPECT_EQ(ErrorHandler::TranslateErrorNumber(number), code) << std::hex << number;
}

TEST_F(ErrorState, ErrorOptionsAreReadOnly)
{
    // A successful call leaves LastError at "0", so the write below is refused even though it
    // would change nothing.
    ZENTA_RemoveErrorHandler(nullptr);
    EXPECT_THROW(Properties::GetGlobalProperties()->SetValue<std::string>("LastError", "0"), VeskException);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
