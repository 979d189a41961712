/*
 * Exercises Properties through its public calls: sets join a registry when constructed and leave
 * it when destroyed. A set without a parent starts a group, called a subset in the dump, and a set
 * with a parent joins the parent's group. Lookups go through the group and then the global set,
 * and disabled sets are passed over. Since the registry outlives each test, tests count subsets
 * relative to an earlier count or search the dump for their own part.
 */
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

// Sets, their registry, the lookup order and the dump. The registry is process-wide, so every test
// uses keys of its own and compares the dump only where its own sets are.

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {
namespace {

std::size_t CountOf(const std::string& xText, const std::string& xPart)
{
    std::size_t count = 0;
    // Steps on by one character and not by the length of the part, so overlapping matches count as
    // well.
    for (auto at = xText.find(xPart); at != std::string::npos; at = xText.find(xPart, at + 1))
        ++count;
    return count;
}

std::size_t SubsetCount(const std::string& xDump)
{
    // The line break and the indentation tie the match to the start of a line. The first subset is
    // matched too, because a heading line stands before it.
    return CountOf(xDump, "\n  Subset (");
}
std::size_t SubsetCount()
{
    return SubsetCount(Properties::DumpToString());
}

// One instrument's group: the low-level interface first, then two components joining it.
class PropertyGroup : public ::testing::Test {
protected:
    // The order of declaration matters twice: root must exist before the others name it as parent,
    // and the group is searched in the order in which its sets joined.
    Properties root {nullptr, "Root"};
    Properties first {&root, "First"};
    Properties second {&root, "Second"};
};

TEST_F(PropertyGroup, LookupSeesItsOwnEntryThenTheEarliestEnabledMemberOfItsGroup)
{
    first.AddProperty<int32_t>("Shared", 1, false);
    second.AddProperty<int32_t>("Shared", 2, false);

    // root has no such entry of its own, so the earliest member, first, answers with 1; second
    // finds its own 2 before the group is searched.
    EXPECT_EQ(root.GetValue<int32_t>("Shared"), 1);
    EXPECT_EQ(second.GetValue<int32_t>("Shared"), 2);

    Properties::SetEnabled(&first, false);
    EXPECT_EQ(root.GetValue<int32_t>("Shared"), 2);
    EXPECT_EQ(first.GetValue<int32_t>("Shared"), 2) << "a disabled set does not see its own entry";

    Properties::SetEnabled(&first, true);
    Properties::SetEnabled(&second, false);
    // With second disabled its own 2 is hidden even from itself, and the search ends at the 1 of
    // first.
    EXPECT_EQ(second.GetValue<int32_t>("Shared"), 1);
}

TEST_F(PropertyGroup, GlobalEntriesAreFoundFromEveryGroupWhileTheGlobalSetIsEnabled)
{
    const auto global = Properties::GetGlobalProperties();
    ASSERT_EQ(global->GetName(), "smGlobalProperties");
    // The entry stays in the global set after this test, hence a key that no other test uses.
    global->AddProperty<std::string>("GroupTest.GlobalOnly", "g", false);
    Properties otherGroup(nullptr, "OtherRoot");

    EXPECT_TRUE(second.HasProperty("GroupTest.GlobalOnly"));
    EXPECT_TRUE(otherGroup.HasProperty("GroupTest.GlobalOnly"));

    Properties::SetEnabled(global.get(), false);
    EXPECT_FALSE(second.HasProperty("GroupTest.GlobalOnly"));
    EXPECT_FALSE(otherGroup.HasProperty("GroupTest.GlobalOnly"));
    // The global set is shared by the whole process; left disabled, it would break later tests
    // such as the dump test, which expects it enabled.
    Properties::SetEnabled(global.get(), true);

    // A key that belongs to another group is not seen.
    otherGroup.AddProperty<int32_t>("GroupTest.OtherGroupOnly", 3, false);
    EXPECT_EQ(root.FindProperty("GroupTest.OtherGroupOnly"), nullptr);
    EXPECT_FALSE(root.HasProperty("GroupTest.Nowhere"));
}

TEST_F(PropertyGroup, DestroyedMemberLeavesTheLookup)
{
    // The parent is first and not root, yet root finds the entry: a parent only selects the group,
    // it does not limit who sees the new set.
    auto late = std::make_unique<Properties>(&first, "Late");
    late->AddProperty<int32_t>("GroupTest.LateOnly", 4, false);
    ASSERT_TRUE(root.HasProperty("GroupTest.LateOnly"));
    late.reset();
    EXPECT_FALSE(root.HasProperty("GroupTest.LateOnly"));
}

// The address of storage whose set has been destroyed: a set that is in no subset.
class UnregisteredSet {
public:
    UnregisteredSet()
    {
        // Built in raw storage and destroyed at once, so the address stays valid memory while the
        // registry no longer knows it.
        auto* set = new (mStorage) Properties(nullptr, "Gone");
        set->~Properties();
    }
    Properties* Get() { return std::launder(reinterpret_cast<Properties*>(mStorage)); }

private:
    alignas(Properties) unsigned char mStorage[sizeof(Properties)];
};

TEST(Properties, ParentOutsideTheRegistryIsRefusedAndRegistersNothing)
{
    UnregisteredSet outside;
    // Taken after the set has come and gone, because constructing it may itself have added an
    // emptied subset to the dump.
    const std::string before = Properties::DumpToString();

    // Reaching the line after the constructor is a failure too, so a constructor that does not
    // throw cannot pass unnoticed.
    try {
        Properties orphan(outside.Get(), "Orphan");
        ADD_FAILURE() << "constructed";
    } catch (const VeskException& error) {
        EXPECT_EQ(error.GetErrorNumber(), 0x10003);
        EXPECT_STREQ(error.what(), "Illegal parameter for constructor of Properties.");
    }
    // Unlike the constructor, SetEnabled ignores an unknown set silently; the dump must still be
    // the same afterwards.
    EXPECT_NO_THROW(Properties::SetEnabled(outside.Get(), false));
    EXPECT_EQ(Properties::DumpToString(), before);
}

// Sets are listed in the order of joining, but entries by name: Dynamic comes first although Text
// was added first. The number in brackets counts sets after Subset and entries after a set's name.
TEST(Properties, DumpListsEverySubsetSetAndEntryInOrder)
{
    Properties root(nullptr, "DumpRoot");
    Properties child(&root, "DumpChild");
    Properties::SetEnabled(&child, false);
    int getterCalls = 0;
    root.AddProperty<std::string>("Text", "a % b", false);
    root.AddProperty<double>("Number", 0.5, true);
    // A matrix has no text in the dump and shows as a dash, like an entry without a getter.
    root.AddProperty<StraylightMatrix>("Matrix", StraylightMatrix(), true);
    root.AddDynamicProperty<int32_t>(
        "Dynamic", [&] { return ++getterCalls; }, {}, false);
    // An entry of this name is listed with an empty value and its getter is not run, so a getter
    // that itself makes the dump cannot lead to endless recursion.
    root.AddDynamicProperty<std::string>(
        "PropertiesDump", [] { return std::string("never read"); }, {}, false);
    root.AddDynamicProperty<std::string>("NoGetter", {}, {}, false);

    const std::string dump = Properties::DumpToString();

    EXPECT_NE(dump.find("  Subset (2)\n"
                        "    DumpRoot: enabled (6)\n"
                        "      Dynamic: 1\n"
                        "      Matrix: -\n"
                        "      NoGetter: -\n"
                        "      Number: 0.5\n"
                        "      PropertiesDump: \n"
                        "      Text: a % b\n"
                        "    DumpChild: disabled (0)\n"),
        std::string::npos)
        << dump;
    // Searching backwards from position 0 tests whether the dump starts with this text. The number
    // in the heading must equal the subset lines counted, and the heading's spelling is part of
    // the expected output.
    EXPECT_EQ(dump.rfind("Assosciated: (" + std::to_string(SubsetCount(dump)) + ")\n  Subset (", 0), 0u)
        << dump;
    EXPECT_NE(dump.find("    smGlobalProperties: enabled ("), std::string::npos);

    Properties::DumpToString();
    // The first dump raised the counter to 1, which is the value shown above; the second raises it
    // to 2.
    EXPECT_EQ(getterCalls, 2) << "one getter call per dump";
}

TEST(Properties, EmptiedSubsetIsListedUntilAParentlessSetTakesItsPlace)
{
    // Enough polling that a subset left behind by each attempt could not go unnoticed.
    constexpr int kFailedConnectionAttempts = 50;
    auto attempt = std::make_unique<Properties>(nullptr, "LowLevelInterface");
    // Counted while the set is alive, so its subset is included whether it was new or reused.
    // Destroying the set empties the subset but leaves it listed, and the count stays the same.
    const std::size_t subsets = SubsetCount();
    attempt.reset();

    const std::string afterFailure = Properties::DumpToString();
    EXPECT_EQ(SubsetCount(), subsets);
    EXPECT_NE(afterFailure.find("  Subset (0)\n"), std::string::npos) << afterFailure;

    for (int i = 0; i < kFailedConnectionAttempts; ++i) {
        Properties lowLevel(nullptr, "LowLevelInterface");
        // device is destroyed before lowLevel, so the subset is empty again at the end of each
        // round and the next parentless set can take it. Without reuse the 50 rounds would add 50
        // subsets.
        Properties device(&lowLevel, "VeskDevice");
    }
    EXPECT_EQ(SubsetCount(), subsets);

    // A group made in a reused subset works like any other and sees nothing of its predecessors.
    Properties lowLevel(nullptr, "Reused");
    Properties device(&lowLevel, "ReusedDevice");
    lowLevel.AddProperty<int32_t>("ReuseTest.Key", 5, false);
    EXPECT_EQ(device.GetValue<int32_t>("ReuseTest.Key"), 5);
    EXPECT_EQ(SubsetCount(), subsets);
    // Two sets and a single entry: nothing of the earlier occupants is left in the reused subset.
    EXPECT_NE(Properties::DumpToString().find("  Subset (2)\n    Reused: enabled (1)\n"), std::string::npos);
}

TEST(Properties, RenamedSetShowsItsNewNameInTheDump)
{
    Properties set(nullptr, "MeasurementHandler");
    // Only the name changes; the set stays registered and enabled, and shows 0 because it has no
    // entries.
    set.SetName("ReflectanceMeasurementHandler");
    EXPECT_NE(Properties::DumpToString().find("    ReflectanceMeasurementHandler: enabled (0)\n"),
        std::string::npos);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
