// A small logging library for the logging bridge's tests. It keeps what it is told in a journal that the
// tests read back, says on unloading how many of its logger instances were never handed back, and
// aborts the process when it is called after its own static objects were destroyed.
// ZENTA_TEST_NO_RELEASE and ZENTA_TEST_NO_NEW_INSTANCE leave out one entry point each.
#include "tests/Utilities/Fixtures/TestLoggingJournal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Never destroyed, so that the report on unloading can still read it.
TestLoggingJournal& gJournal = *new TestLoggingJournal;

bool gTornDown = false;

void CheckAlive()
{
    if (gTornDown) {
        std::fputs("logging library called after its teardown\n", stderr);
        std::abort();
    }
}

// The library's own logger class. Its virtual destructor takes the first two slots of the virtual
// table, so that the log operation is the third, as the driver expects.
class TestLogger {
public:
    explicit TestLogger(std::string xCategory)
        : mCategory(std::move(xCategory))
    {
    }
    virtual ~TestLogger() = default;

    virtual void Log(int32_t xLevel, const std::string& xText)
    {
        CheckAlive();
        if (xText.find(kThrowingText) != std::string::npos)
            throw std::runtime_error("log operation failed");
        std::lock_guard<std::mutex> lock(gJournal.mutex);
        gJournal.lines.push_back({mCategory, xLevel, xText});
    }

private:
    std::string mCategory;
};

// Instances not handed back stay owned here, so that a library without a release entry point does not
// count as leaking.
std::vector<std::unique_ptr<TestLogger>>& gInstances = *new std::vector<std::unique_ptr<TestLogger>>;

// Defined last, so destroyed first: marks the start of the library's teardown at process exit.
struct Teardown {
    ~Teardown() { gTornDown = true; }
} gTeardown;

__attribute__((destructor)) void SayGoodbye()
{
    std::printf("logging library unloaded with %d live instances\n", gJournal.liveInstances);
    std::fflush(stdout);
    delete &gInstances;
    delete &gJournal;
}

} // namespace

EXPORT TestLoggingJournal* TestLogging_Journal()
{
    return &gJournal;
}

#ifndef ZENTA_TEST_NO_NEW_INSTANCE
EXPORT TestLogger* Loggable_ImplNewInstance(const std::string& xCategory)
{
    CheckAlive();
    std::lock_guard<std::mutex> lock(gJournal.mutex);
    ++gJournal.newCalls;
    if (xCategory == kThrowingCategory)
        throw std::runtime_error("no logger for this category");
    ++gJournal.liveInstances;
    gInstances.push_back(std::make_unique<TestLogger>(xCategory));
    return gInstances.back().get();
}
#endif

#ifndef ZENTA_TEST_NO_RELEASE
EXPORT void Loggable_ImplReleaseInstance(TestLogger* xInstance)
{
    CheckAlive();
    std::lock_guard<std::mutex> lock(gJournal.mutex);
    ++gJournal.releaseCalls;
    if (xInstance == nullptr) {
        ++gJournal.nullReleases;
        return;
    }
    --gJournal.liveInstances;
    std::erase_if(gInstances, [&](const auto& xOwned) { return xOwned.get() == xInstance; });
}
#endif

EXPORT void Loggable_ImplSetLogLevel(int32_t) { }
EXPORT void Loggable_ImplSetCallbackFunction(void*) { }
