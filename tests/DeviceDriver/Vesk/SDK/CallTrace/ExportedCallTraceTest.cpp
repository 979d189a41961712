// The call trace of the exported functions, as a real logging library beside the test executable
// receives it.
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"

#include "tests/Utilities/Fixtures/TestLoggingJournal.h"

#include "DeviceDriver/Vesk/src/SDK/CallGate.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "Utilities/Tools/LibraryThread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

// Selects the interface trace from the journal, which also receives the lines of other categories.
constexpr const char* kInterfaceCategory = "Vesk.SDK.Interface";
// Number of floats that GetSpectrum writes and the trace reads back, so a caller's buffer must
// hold 36.
constexpr uint32_t kBandCount = 36;

// Exported functions of the library's shape, with bodies of the test's choosing.
ZENTA_ResultType GetSpectrum(float* xSpectrum, int32_t xIndex, bool xFail)
{
    // The output is listed first, yet its line comes last: inputs are traced before the body runs,
    // outputs after the return value.
    return ExportedCall("ZENTA_GetSpectrum", Out("xSpectrum", xSpectrum, kBandCount), In("xIndex", xIndex))
        .Run([&] {
            // Thrown before the buffer is touched, so a failing call may pass a null pointer. Run
            // turns the exception into a result code, here ZENTA_NOT_CONNECTED.
            if (xFail)
                throw VeskException(0x3081, "No device connected", Here());
            for (uint32_t i = 0; i < kBandCount; ++i)
                xSpectrum[i] = 0.5F * static_cast<float>(i);
            return ZENTA_NO_ERROR;
        });
}

ZENTA_ResultType SetReferenceChartLine(const float* xReferenceChartLine, int32_t xLineSize)
{
    // Traces the first element only, and reads it only if the pointer is set and the size is above
    // zero.
    return ExportedCall("ZENTA_SetReferenceChartLine",
        InFirstOf("xReferenceChartLine", xReferenceChartLine, xLineSize), In("xLineSize", xLineSize))
        .Run([&] { return ZENTA_NO_ERROR; });
}

// Gives each test the journal of the logging library that the code under test writes to. The
// journal outlives a single test, so it is emptied before every one.
class ExportedCallTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // The first logger of the process looks for the logging library.
            const ::Ostrel::DeviceDriver::Vesk::Utilities::InterfaceLogger first("Vesk.SDK.Interface");
        }
        ASSERT_TRUE(::Ostrel::Utilities::Logging::Loggable::IsLoggingAvailable())
            << "the test logging library beside the test executable was not loaded";
        // RTLD_NOLOAD opens nothing new: it yields a handle only if the library is already loaded.
        // The journal found is therefore the one the loggers write to, and the logger above must
        // have been created first.
        void* library = dlopen(ZENTA_CALL_TRACE_LOGGING, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        const auto find = reinterpret_cast<TestLoggingJournalFunction>(dlsym(library, "TestLogging_Journal"));
        ASSERT_NE(find, nullptr);
        log = find();
        log->lines.clear();
    }

    // The trace lines; the exceptions' own log lines go to other categories.
    std::vector<std::string> Trace() const
    {
        // Drains the journal: the result holds the lines since the last call, so a test can
        // compare one step after another.
        std::vector<std::string> texts;
        for (const TestLoggingLine& line : log->lines) {
            if (line.category != kInterfaceCategory)
                continue;
            // Ordinary trace lines have level 2. A refused call also writes a line of level 4,
            // which is why the test of refusals reads the journal itself.
            EXPECT_EQ(line.level, 2) << line.text;
            texts.push_back(line.text);
        }
        // Allowed in a const method because the journal is reached through a pointer and is no
        // part of the fixture.
        log->lines.clear();
        return texts;
    }

    // Belongs to the logging library; the fixture only borrows it.
    TestLoggingJournal* log = nullptr;
};

TEST_F(ExportedCallTrace, OutputsAreTracedAfterTheReturnValueWithWhatTheBufferHoldsThen)
{
    std::array<float, kBandCount> spectrum {};
    EXPECT_EQ(GetSpectrum(spectrum.data(), 7, false), ZENTA_NO_ERROR);
    // Builds the text of i * 0.5 without formatting floats: i = 1 gives 0.5, i = 2 gives 1, and i
    // = 35 gives 17.5.
    std::string values = "0";
    for (uint32_t i = 1; i < kBandCount; ++i)
        values += ", " + std::to_string(i / 2) + (i % 2 == 1 ? ".5" : "");
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_GetSpectrum\"",
            "Parameter \"xIndex\" has value: 7",
            "Leaving function \"ZENTA_GetSpectrum\" with return value: 0",
            "Return parameter \"xSpectrum\" has value: " + values,
        }));

    EXPECT_EQ(GetSpectrum(nullptr, -1, true), ZENTA_NOT_CONNECTED);
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_GetSpectrum\"",
            "Parameter \"xIndex\" has value: -1",
            "Leaving function \"ZENTA_GetSpectrum\" with return value: 2",
            "Return parameter \"xSpectrum\" has value: Null pointer",
        }))
        << "a failed call traces the code it returns";
}

TEST_F(ExportedCallTrace, ReferenceLineShowsItsFirstValueOnlyWhenItHasOne)
{
    // Three values, of which the calls below announce one or none, so a trace that ignored the
    // size would show.
    const float line[3] = {7.5F, 1.0F, 2.0F};
    SetReferenceChartLine(line, 1);
    SetReferenceChartLine(line, 0);
    // A null pointer is reported as such even though the size claims five values.
    SetReferenceChartLine(nullptr, 5);
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_SetReferenceChartLine\"",
            "Parameter \"xReferenceChartLine\" has value: 7.5",
            "Parameter \"xLineSize\" has value: 1",
            "Leaving function \"ZENTA_SetReferenceChartLine\" with return value: 0",
            "Enter function \"ZENTA_SetReferenceChartLine\"",
            "Parameter \"xReferenceChartLine\" has value: ",
            "Parameter \"xLineSize\" has value: 0",
            "Leaving function \"ZENTA_SetReferenceChartLine\" with return value: 0",
            "Enter function \"ZENTA_SetReferenceChartLine\"",
            "Parameter \"xReferenceChartLine\" has value: Null pointer",
            "Parameter \"xLineSize\" has value: 5",
            "Leaving function \"ZENTA_SetReferenceChartLine\" with return value: 0",
        }));
}

// Never called here; the test needs just a non-null address.
void SomeHandler(const char*, ZENTA_ResultType, const char*) { }

TEST_F(ExportedCallTrace, HandlersAndKeysOfTheLibrarysOwnFunctions)
{
    // Registering returns the handler that was set before: null the first time, then the one just
    // registered. A function pointer is printed as a truth value, hence the 1. The second call
    // also leaves no handler behind for later tests.
    ZENTA_RegisterErrorHandler(&SomeHandler);
    ZENTA_RegisterErrorHandler(nullptr);
    // The key is traced as its number, and the null pointer passed with it gets no line.
    VESK_Private(static_cast<VESK_Private_Key>(3), nullptr);
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_RegisterErrorHandler\"",
            "Parameter \"xCallback\" has value: 1",
            "Leaving function \"ZENTA_RegisterErrorHandler\" with return value: Null pointer",
            "Enter function \"ZENTA_RegisterErrorHandler\"",
            "Parameter \"xCallback\" has value: Null pointer",
            "Leaving function \"ZENTA_RegisterErrorHandler\" with return value: 1",
            "Enter function \"VESK_Private\"",
            "Parameter \"xKey\" has value: 3",
            "Leaving function \"VESK_Private\" with return value: 0",
        }));
}

TEST_F(ExportedCallTrace, UnwritableLinesAreLostAndOnlyAnUnwritableResultFailsTheCall)
{
    const char* xKey = kThrowingText;
    // Writing the input's line throws, but the body still runs and the lines around it stay
    // complete.
    const char* result = ExportedCall("ZENTA_SetOption", In("xKey", xKey)).Run([] { return "done"; });
    EXPECT_STREQ(result, "done") << "an input that cannot be traced loses its line only";
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {"Enter function \"ZENTA_SetOption\"",
            "Leaving function \"ZENTA_SetOption\" with return value: \"done\""}));

    // With Run, a result that cannot be written fails the call: the caller gets an empty text, the
    // trace shows that same text, and the error is recorded as unknown.
    EXPECT_STREQ(ExportedCall("ZENTA_GetOption").Run([] { return kThrowingText; }), "");
    EXPECT_EQ(ErrorHandler::Instance()->GetResult(), ZENTA_UNKNOWN_ERROR);
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {"Enter function \"ZENTA_GetOption\"",
            "Leaving function \"ZENTA_GetOption\" with return value: \"\""}));

    // This variant hands the body's value through unchanged, and the leaving line goes out without
    // a value.
    EXPECT_STREQ(
        ExportedCall("ZENTA_GetOption").RunClearingItself([] { return kThrowingText; }), kThrowingText)
        << "the value of an option read is returned even when its line cannot be written";
    EXPECT_EQ(Trace(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_GetOption\"", "Leaving function \"ZENTA_GetOption\""}));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

// Atomic because the last step of the test raises it from a second thread.
std::atomic<int> smErrorsHeard {0};
// A free function with a global counter, since the handler's signature has no parameter for a
// caller's own data.
void CountsErrors(const char*, ZENTA_ResultType, const char*)
{
    ++smErrorsHeard;
}
void SomeDeviceMessageHandler(ZENTA_DeviceMessage, const char*) { }

// Starting values that no refused call returns, so a field that was never written shows: a refusal
// gives 14, an empty text, 0 and a null handler.
struct RefusedCallsType {
    int setOption = -1;
    std::string getOption = "not called";
    int32_t samples = -1;
    ZENTA_DeviceMessageHandler registered = SomeDeviceMessageHandler;
    int afterwards = -1;
};

TEST_F(ExportedCallTrace, AHandlersCallWhileAnotherThreadIsInsideIsRefusedAndTouchesNothing)
{
    ZENTA_RegisterErrorHandler(CountsErrors);
    // A null key fails with code 13. This sets the last error and its text, which the refused
    // calls must leave as they are.
    EXPECT_EQ(ZENTA_SetOption(nullptr, "x"), ZENTA_INVALID_ARGUMENT);
    const int errorsBefore = smErrorsHeard;
    // Copied into a string, so later calls cannot change what is compared.
    const std::string textBefore = ZENTA_GetOption("LastErrorText");
    log->lines.clear();

    // A host call is inside while one of the library's threads calls.
    RefusedCallsType refused;
    {
        // Keeps the gate held by the test's own thread until the block ends.
        const CallGate inside;
        ASSERT_TRUE(inside.IsHeld());
        // The join lies inside the block, so the calls have to return while the gate is held. If
        // they waited for it, both threads would wait for each other.
        std::thread([&refused] {
            // Must come before the calls: it marks this thread as one of the library's, and such a
            // thread is refused rather than made to wait.
            const ::Ostrel::Utilities::Tools::LibraryThread::Mark mark;
            refused.setOption = ZENTA_SetOption("MeasurementMode", "SingleReflectance");
            refused.getOption = ZENTA_GetOption("LastError");
            refused.samples = ZENTA_GetNumberOfAvailableSamples();
            refused.registered = ZENTA_RegisterDeviceMessageHandler(SomeDeviceMessageHandler);
        }).join();
    }
    EXPECT_EQ(refused.setOption, ZENTA_LIBRARY_BUSY);
    EXPECT_EQ(refused.getOption, "");
    EXPECT_EQ(refused.samples, 0);
    EXPECT_EQ(refused.registered, nullptr);

    // Keeps the level beside the text, because the refusal lines differ from the trace in both.
    std::vector<std::pair<int32_t, std::string>> lines;
    for (const TestLoggingLine& line : log->lines)
        if (line.category == kInterfaceCategory)
            lines.emplace_back(line.level, line.text);
    log->lines.clear();
    const std::string refusal
        = " was called from a device-message handler while another thread was inside the library";
    // A refused call still traces its inputs and its return value, with the refusal between them.
    // The order is fixed, as one thread makes all the calls.
    EXPECT_EQ(lines,
        (std::vector<std::pair<int32_t, std::string>> {
            {2, "Enter function \"ZENTA_SetOption\""},
            {2, "Parameter \"xKey\" has value: \"MeasurementMode\""},
            {2, "Parameter \"xValue\" has value: \"SingleReflectance\""},
            {4, "ZENTA_SetOption" + refusal},
            {2, "Leaving function \"ZENTA_SetOption\" with return value: 14"},
            {2, "Enter function \"ZENTA_GetOption\""},
            {2, "Parameter \"xKey\" has value: \"LastError\""},
            {4, "ZENTA_GetOption" + refusal},
            {2, "Leaving function \"ZENTA_GetOption\" with return value: \"\""},
            {2, "Enter function \"ZENTA_GetNumberOfAvailableSamples\""},
            {4, "ZENTA_GetNumberOfAvailableSamples" + refusal},
            {2, "Leaving function \"ZENTA_GetNumberOfAvailableSamples\" with return value: 0"},
            {2, "Enter function \"ZENTA_RegisterDeviceMessageHandler\""},
            {2, "Parameter \"xCallback\" has value: 1"},
            {4, "ZENTA_RegisterDeviceMessageHandler" + refusal},
            {2, "Leaving function \"ZENTA_RegisterDeviceMessageHandler\" with return value: Null pointer"},
        }));

    // The error of the host's call before is still the last one, and no error handler heard more.
    EXPECT_EQ(std::string(ZENTA_GetOption("LastError")), "13");
    EXPECT_EQ(std::string(ZENTA_GetOption("LastErrorText")), textBefore);
    // A refusal is reported by the return value and the log line alone.
    EXPECT_EQ(smErrorsHeard, errorsBefore);

    // With nobody inside, the library's thread calls as any other.
    std::thread([&refused] {
        const ::Ostrel::Utilities::Tools::LibraryThread::Mark mark;
        // The same failing call as at the start. The gate is free now, so it gets through, returns
        // its own error and reaches the handler once more.
        refused.afterwards = ZENTA_SetOption(nullptr, "x");
    }).join();
    EXPECT_EQ(refused.afterwards, ZENTA_INVALID_ARGUMENT);
    EXPECT_EQ(smErrorsHeard, errorsBefore + 1);
    // The registration outlasts the test, so it is taken back here.
    ZENTA_RegisterErrorHandler(nullptr);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
