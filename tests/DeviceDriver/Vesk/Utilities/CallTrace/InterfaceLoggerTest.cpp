/*
 * Runs InterfaceLogger against a loaded logging library and compares, line by line, what that
 * library received. The fixture looks up the library's journal before each test and clears its
 * lines, because the journal outlives a single test. Loggers live in inner blocks, since their
 * destructor can still write lines and gives the library instance back; the expected lines are
 * compared only after the block has ended. Texts() checks category and level on the way, so a test
 * compares plain strings.
 */
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"

#include "tests/Utilities/Fixtures/TestLoggingJournal.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

// The lines of the call trace, as a real logging library beside the test executable receives them.

namespace Ostrel::DeviceDriver::Vesk::Utilities {
namespace {

constexpr const char* kInterfaceCategory = "Vesk.SDK.Interface";
constexpr int32_t kTraceLevel = 2;

class CallTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the log
        // pointer without checking it again.
        ASSERT_TRUE(::Ostrel::Utilities::Logging::Loggable::IsLoggingAvailable())
            << "the test logging library beside the test executable was not loaded";
        log = FindLog();
        ASSERT_NE(log, nullptr);
        log->lines.clear();
        // The count is not reset to zero, only remembered: loggers made elsewhere in the process
        // may hold instances, so tests compare against this baseline.
        instancesBefore = log->liveInstances;
    }

    // The texts of the lines, each checked to come at the trace level under xCategory.
    std::vector<std::string> Texts(const std::string& xCategory = kInterfaceCategory) const
    {
        // The checks do not stop the loop, so a line with a wrong category or level is reported
        // and its text is still returned. Lines of another category must be removed before the
        // call.
        std::vector<std::string> texts;
        for (const TestLoggingLine& line : log->lines) {
            EXPECT_EQ(line.category, xCategory) << line.text;
            EXPECT_EQ(line.level, kTraceLevel) << line.text;
            texts.push_back(line.text);
        }
        return texts;
    }

    // Points into the library's own journal; the tests change its contents but never delete it.
    TestLoggingJournal* log = nullptr;
    int instancesBefore = 0;

private:
    static TestLoggingJournal* FindLog()
    {
        // Already loaded by the logging set-up; this only finds it.
        void* library = dlopen(ZENTA_CALL_TRACE_LOGGING, RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD gives null when the library is not resident, which SetUp reports as a failed
        // assertion. The reference gained on success is not given back, so the library stays
        // loaded and the journal pointer stays valid.
        if (library == nullptr)
            return nullptr;
        const auto find = reinterpret_cast<TestLoggingJournalFunction>(dlsym(library, "TestLogging_Journal"));
        return find == nullptr ? nullptr : find();
    }
};

// An Out parameter is registered before the call fills it and written after the leaving line, so
// it shows the results. Here spectrum starts as 0, 0, 0 and reads 0.5, 0, 0.3333333 in the end; an
// In parameter is written once, on entry.
TEST_F(CallTrace, TracedCallWritesEntryInputsReturnValueAndThenOutputs)
{
    float spectrum[3] = {};
    float* xSpectrum = spectrum;
    int32_t xIndex = 2;
    {
        InterfaceLogger logger(kInterfaceCategory, "ZENTA_GetSpectrum");
        logger.AddParameter("xSpectrum", MakeFunctionParameter(xSpectrum, 3), InterfaceLogger::Out);
        logger.AddParameter("xIndex", MakeFunctionParameter(xIndex), InterfaceLogger::In);
        EXPECT_EQ(log->liveInstances, instancesBefore + 1) << "one logger instance per traced call";
        spectrum[0] = 0.5F;
        spectrum[2] = 1.0F / 3.0F;
        // LogReturnValue hands its argument back, so a traced function can log and return in one
        // expression.
        EXPECT_EQ(LogReturnValue(logger, ZENTA_NO_ERROR), ZENTA_NO_ERROR);
    }
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_GetSpectrum\"",
            "Parameter \"xIndex\" has value: 2",
            "Leaving function \"ZENTA_GetSpectrum\" with return value: 0",
            "Return parameter \"xSpectrum\" has value: 0.5, 0, 0.3333333",
        }));
    EXPECT_EQ(log->liveInstances, instancesBefore);
}

// Without LogReturnValue the destructor writes a plain leaving line and then the kept parameters,
// sorted by name and not by the order in which they were added: xAutoDensityIndex comes before
// xDensities although it was added second.
TEST_F(CallTrace, KeptParametersAreWrittenInNameOrderWithTheirValuesOfThatMoment)
{
    float densities[1] = {1.5F};
    float* xDensities = densities;
    int32_t autoIndex = 3;
    int32_t* xAutoDensityIndex = &autoIndex;
    const char* xKey = "first";
    {
        InterfaceLogger logger(kInterfaceCategory, "ZENTA_GetDensities");
        logger.AddParameter("xDensities", MakeFunctionParameter(xDensities, 1), InterfaceLogger::Out);
        logger.AddParameter(
            "xAutoDensityIndex", MakeFunctionParameter(xAutoDensityIndex), InterfaceLogger::Out);
        // InOut gives two lines: "first" at once, on entry, and "second" on leaving, because the
        // parameter refers to the variable xKey and not to a copy of its value.
        logger.AddParameter("xKey", MakeFunctionParameter(xKey), InterfaceLogger::InOut);
        // A direction outside the known ones writes nothing, neither on entry nor on leaving.
        logger.AddParameter(
            "xIgnored", MakeFunctionParameter(autoIndex), static_cast<InterfaceLogger::DirectionType>(3));
        xKey = "second";
        // The same name again replaces the kept parameter.
        const int32_t replacement = 4;
        // Only one line for this name is expected, with 4 and not the 3 of the first registration.
        logger.AddParameter("xAutoDensityIndex", MakeFunctionParameter(replacement), InterfaceLogger::Out);
    }
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_GetDensities\"",
            "Parameter \"xKey\" has value: \"first\"",
            "Leaving function \"ZENTA_GetDensities\"",
            "Return parameter \"xAutoDensityIndex\" has value: 4",
            "Return parameter \"xDensities\" has value: 1.5",
            "Return parameter \"xKey\" has value: \"second\"",
        }));
}

TEST_F(CallTrace, CategoryLoggerSendsOnlyItsTextsUnchanged)
{
    {
        // Made with a category alone, the logger writes no entering or leaving line. The percent
        // signs and %1% must arrive untouched, so the text may not pass through a formatter.
        InterfaceLogger logger("Vesk.LowLevel.LowLevelInterface");
        logger.Log("50% of \"%1%\" %d done");
    }
    {
        InterfaceLogger unnamed(kInterfaceCategory, "");
        LogReturnValue<int32_t>(unnamed, 0);
    }
    EXPECT_EQ(log->lines.front().category, "Vesk.LowLevel.LowLevelInterface");
    EXPECT_EQ(log->lines.front().level, kTraceLevel);
    EXPECT_EQ(log->lines.front().text, "50% of \"%1%\" %d done");
    // Texts() expects a single category, so the line of the other category is checked by hand and
    // taken out first.
    log->lines.erase(log->lines.begin());
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {"Enter function \"\"", "Leaving function \"\" with return value: 0"}))
        << "an unnamed trace writes no plain leaving line";
}

TEST_F(CallTrace, FailingLogLosesOnlyItsLinesAndNeverTheTracedCall)
{
    // The test library's log operation throws for every text that holds this marker.
    const char* xBad = kThrowingText;
    const char* xGood = "v";
    {
        // The function name itself makes the entering line throw. The constructor must absorb
        // that, and the destructor adds no leaving line for a call whose entry was not logged.
        InterfaceLogger unwritable(kInterfaceCategory, std::string("ZENTA_") + kThrowingText);
    }
    EXPECT_TRUE(log->lines.empty());

    {
        InterfaceLogger logger(kInterfaceCategory, "ZENTA_SetOption");
        // An InOut parameter is written on entry, so the failure shows here and reaches the caller
        // as an exception.
        EXPECT_THROW(logger.AddParameter("xValue", MakeFunctionParameter(xBad), InterfaceLogger::InOut),
            std::runtime_error);
        // The return value's line fails too, so the call still counts as not left and the
        // destructor writes the plain leaving line instead.
        EXPECT_THROW(LogReturnValue(logger, xBad), std::runtime_error);
    }
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {
            "Enter function \"ZENTA_SetOption\"", "Leaving function \"ZENTA_SetOption\""}))
        << "a parameter whose line failed is not kept; a failed leaving line leaves the call not left";

    log->lines.clear();
    {
        InterfaceLogger logger(kInterfaceCategory, "ZENTA_GetDensities");
        // Registering an Out parameter writes nothing yet, so the bad text does no harm here. It
        // fails after the leaving line, at xA, which sorts before xB; xB is then skipped, and no
        // exception gets out of the block.
        logger.AddParameter("xA", MakeFunctionParameter(xBad), InterfaceLogger::Out);
        logger.AddParameter("xB", MakeFunctionParameter(xGood), InterfaceLogger::Out);
        LogReturnValue(logger, ZENTA_NO_ERROR);
    }
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {"Enter function \"ZENTA_GetDensities\"",
            "Leaving function \"ZENTA_GetDensities\" with return value: 0"}))
        << "the lines after a failing one are skipped";
    EXPECT_EQ(log->liveInstances, instancesBefore) << "the logger instances go back all the same";
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::Utilities
