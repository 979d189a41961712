#include "Utilities/Logging/Loggable.h"
#include "tests/Utilities/LoggingProbe/LoggingProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>

namespace Ostrel::Utilities::Logging {
namespace {

using Probe::IsLoadedAt;
using Probe::PlaceType;
using Probe::ReadJournal;
namespace fs = std::filesystem;

class TestLoggable : public Loggable {
public:
    using Loggable::Loggable;
};

// Destroyed only after the bridge's own process-wide state, when the process ends.
std::unique_ptr<TestLoggable> gLeftAtExit;

std::string Environment(const char* xName)
{
    const char* value = std::getenv(xName);
    return value == nullptr ? std::string() : value;
}

TEST(LoggingPlace, IsTheOneThisLayoutExpects)
{
    const std::string expected = Environment("ZENTA_EXPECTED_PLACE");
    TestLoggable first("Vesk.Test.First");
    first.Log(2, "dropped unless a library was found");
    if (expected == "None") {
        EXPECT_FALSE(Loggable::IsLoggingAvailable());
        EXPECT_FALSE(IsLoadedAt(PlaceType::Frameworks));
        EXPECT_FALSE(IsLoadedAt(PlaceType::Beside));
    } else if (expected == "Frameworks" || expected == "Beside") {
        EXPECT_TRUE(Loggable::IsLoggingAvailable());
        EXPECT_EQ(IsLoadedAt(PlaceType::Frameworks), expected == "Frameworks");
        EXPECT_EQ(IsLoadedAt(PlaceType::Beside), expected == "Beside");
        EXPECT_EQ(ReadJournal().lines.size(), 1u);
    } else {
        FAIL() << "the layout names no expected place";
    }
}

TEST(LoggingPlace, ALibraryInstalledAfterTheFirstObjectIsNotNoticed)
{
    TestLoggable first("Vesk.Test.First");
    ASSERT_FALSE(Loggable::IsLoggingAvailable());
    const fs::path installed = Probe::LibraryAt(PlaceType::Beside);
    fs::create_directories(installed.parent_path());
    fs::copy_file(Environment("ZENTA_TEST_LIBRARY"), installed, fs::copy_options::overwrite_existing);
    struct Uninstall {
        fs::path folder;
        ~Uninstall() { fs::remove_all(folder); }
    } uninstall {installed.parent_path()};

    TestLoggable later("Vesk.Test.Later");
    EXPECT_FALSE(Loggable::IsLoggingAvailable());
    EXPECT_FALSE(IsLoadedAt(PlaceType::Beside));
}

TEST(LoggingBridge, EachObjectGetsItsOwnInstanceAndHandsItBack)
{
    const auto before = ReadJournal();
    {
        TestLoggable first("Vesk.Test.Same");
        TestLoggable second("Vesk.Test.Same");
        const auto during = ReadJournal();
        EXPECT_EQ(during.newCalls, before.newCalls + 2);
        EXPECT_EQ(during.liveInstances, before.liveInstances + 2);
    }
    const auto after = ReadJournal();
    EXPECT_EQ(after.releaseCalls, before.releaseCalls + 2);
    EXPECT_EQ(after.liveInstances, before.liveInstances);
}

TEST(LoggingBridge, TextsReachTheInstanceUnchanged)
{
    TestLoggable loggable("Vesk.Test.Text");
    loggable.Log(0, "100% done, %1% and %d stay as they are");
    loggable.Log(4, "");
    const auto journal = ReadJournal();
    ASSERT_GE(journal.lines.size(), 2u);
    const TestLoggingLine& text = journal.lines[journal.lines.size() - 2];
    EXPECT_EQ(text.category, "Vesk.Test.Text");
    EXPECT_EQ(text.level, 0);
    EXPECT_EQ(text.text, "100% done, %1% and %d stay as they are");
    EXPECT_EQ(journal.lines.back().level, 4);
    EXPECT_EQ(journal.lines.back().text, "");
}

TEST(LoggingBridge, AThrowingNewInstanceLeavesOnlyThatObjectWithoutOne)
{
    TestLoggable before("Vesk.Test.Before");
    const auto start = ReadJournal();
    {
        TestLoggable throwing(kThrowingCategory);
        TestLoggable after("Vesk.Test.After");
        throwing.Log(2, "lost");
        before.Log(2, "kept before");
        after.Log(2, "kept after");
    }
    const auto end = ReadJournal();
    ASSERT_EQ(end.lines.size(), start.lines.size() + 2);
    EXPECT_EQ(end.lines[end.lines.size() - 2].text, "kept before");
    EXPECT_EQ(end.lines.back().text, "kept after");
    // The object without an instance still tells the library when it goes.
    EXPECT_EQ(end.nullReleases, start.nullReleases + 1);
}

TEST(LoggingBridge, CopiesShareOneInstanceAndHandItBackOnce)
{
    const auto before = ReadJournal();
    {
        TestLoggable original("Vesk.Test.Copied");
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the case under test
        TestLoggable copy(original);
        TestLoggable assigned("Vesk.Test.Other");
        assigned = copy;
        copy.Log(2, "through the copy");
        const auto during = ReadJournal();
        EXPECT_EQ(during.liveInstances, before.liveInstances + 1) << "the replaced instance went back";
        EXPECT_EQ(during.lines.back().category, "Vesk.Test.Copied");
    }
    const auto after = ReadJournal();
    EXPECT_EQ(after.releaseCalls, before.releaseCalls + 2);
    EXPECT_EQ(after.nullReleases, before.nullReleases);
    EXPECT_EQ(after.liveInstances, before.liveInstances);
}

// The check is the library's own report on unloading, which the test's CTest entry matches: every
// instance was handed back first, and nothing called into the library afterwards.
TEST(LoggingBridge, AnObjectLeftAtExitIsHandedBackBeforeTheLibraryUnloads)
{
    gLeftAtExit = std::make_unique<TestLoggable>("Vesk.Test.LeftAtExit");
    EXPECT_EQ(ReadJournal().liveInstances, 1);
}

TEST(LoggingWithoutRelease, InstancesAreNeverHandedBack)
{
    {
        TestLoggable loggable("Vesk.Test.Kept");
        loggable.Log(2, "still logs");
    }
    const auto journal = ReadJournal();
    EXPECT_TRUE(Loggable::IsLoggingAvailable());
    EXPECT_EQ(journal.liveInstances, 1);
    EXPECT_EQ(journal.lines.size(), 1u);
}

TEST(LoggingWithoutNewInstance, EachDestroyedObjectReleasesNull)
{
    {
        TestLoggable first("Vesk.Test.First");
        TestLoggable second("Vesk.Test.Second");
        first.Log(2, "dropped");
        EXPECT_FALSE(Loggable::IsLoggingAvailable());
    }
    const auto journal = ReadJournal();
    EXPECT_EQ(journal.nullReleases, 2);
    EXPECT_EQ(journal.releaseCalls, 2);
    EXPECT_TRUE(journal.lines.empty());
}

TEST(FirstConstruction, FromTwoThreadsAtOnceSetsUpOnce)
{
    std::latch start(2);
    const auto construct = [&](const char* xCategory) {
        start.arrive_and_wait();
        TestLoggable loggable(xCategory);
        loggable.Log(2, xCategory);
    };
    std::thread first(construct, "Vesk.Test.ThreadOne");
    std::thread second(construct, "Vesk.Test.ThreadTwo");
    first.join();
    second.join();
    const auto journal = ReadJournal();
    EXPECT_EQ(journal.newCalls, 2);
    EXPECT_EQ(journal.lines.size(), 2u);
    EXPECT_EQ(journal.liveInstances, 0);
}

} // namespace
} // namespace Ostrel::Utilities::Logging
