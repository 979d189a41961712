/*
 * Checks when SmartPointer deletes its object and how it reports misuse. Counted objects add to a
 * counter owned by the test, which can therefore still be read after the object is gone. The
 * ownership tests copy, assign and clear pointers and compare that counter; the others check the
 * type, text and locations of the exceptions thrown.
 */
#include "Utilities/Tools/SmartPointer.h"

#include <gtest/gtest.h>

namespace Ostrel::Utilities::Tools {
namespace {

// Counts its own deletions so that a test sees when, and how often, the pointer deletes.
struct Counted {
    explicit Counted(int& xDeleted)
        : deleted(xDeleted)
    {
    }
    // Virtual, because a DerivedCounted is deleted through a pointer to Counted.
    virtual ~Counted() { ++deleted; }
    int& deleted;
    int value = 7;
};
struct DerivedCounted : Counted {
    using Counted::Counted;
};

TEST(SmartPointer, FromNullIsEmptyAndCopiesOfItAreEmpty)
{
    SmartPointer<Counted> empty(nullptr);
    SmartPointer<Counted> copy(empty);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_TRUE(copy.IsNull());
    EXPECT_TRUE(SmartPointer<Counted>().IsNull());
    copy = 0;
    EXPECT_TRUE(copy.IsNull());
}

TEST(SmartPointer, TheLastCopyDeletesTheObjectExactlyOnce)
{
    int deleted = 0;
    {
        SmartPointer<Counted> first(new DerivedCounted(deleted));
        {
            SmartPointer<Counted> second(first);
            // Neither assignment may change the number of owners, which is 2 here. One owner too
            // few would delete the object at the inner brace; one too many would leave the counter
            // at 0 at the end.
            second = second; // NOLINT(clang-diagnostic-self-assign-overloaded): the case under test
            second = first;
            EXPECT_EQ(second->value, 7);
        }
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ((*first).value, 7);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(SmartPointer, AssigningAnotherObjectReleasesTheOldOne)
{
    int deletedOld = 0;
    int deletedNew = 0;
    SmartPointer<Counted> holder(new Counted(deletedOld));
    SmartPointer<Counted> other(new Counted(deletedNew));
    holder = other;
    // The holder was the old object's only owner, so the assignment deletes it at once. The new
    // object then has two owners and goes only when both are cleared.
    EXPECT_EQ(deletedOld, 1);
    other = 0;
    EXPECT_EQ(deletedNew, 0);
    holder = 0;
    EXPECT_EQ(deletedNew, 1);
    EXPECT_TRUE(holder.IsNull());
}

TEST(SmartPointer, AssigningNonZeroThrowsAndKeepsTheObject)
{
    int deleted = 0;
    SmartPointer<Counted> holder(new Counted(deleted));
    try {
        holder = 3;
        FAIL() << "nothing thrown";
    } catch (const std::invalid_argument& error) {
        // The handler would also accept a derived class; comparing typeid demands exactly
        // std::invalid_argument.
        EXPECT_EQ(typeid(error), typeid(std::invalid_argument));
        EXPECT_STREQ(error.what(), "SmartPointer<T>& operator =(long) argument was != Zero");
    }
    EXPECT_FALSE(holder.IsNull());
    EXPECT_EQ(deleted, 0);
}

TEST(SmartPointer, AccessThroughEmptyThrowsNullPointerWithTwoLocationsOfTheOperator)
{
    const SmartPointer<Counted> empty;
    const auto check = [](const Exceptions::NullPointerException& xError, const char* xOperator) {
        // The text of typeid's name depends on the compiler, so the expected message is built from
        // it rather than spelled out.
        EXPECT_EQ(std::string(xError.what()),
            std::string("accessed null pointer (") + typeid(Counted).name() + ")");
        const auto& locations = xError.GetLocations();
        ASSERT_EQ(locations.size(), 2u);
        // The throw site sits in the body, whose text names T by its argument; the wrapper names it T.
        const std::string site = std::string("::") + xOperator + "(): Utilities/Tools/SmartPointer.h:";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The front location is the throw site, the back one the wrapper.
        EXPECT_EQ(locations.front().rfind("Ostrel::Utilities::Tools::SmartPointer<", 0), 0u);
        EXPECT_NE(locations.front().find(site), std::string::npos) << locations.front();
        EXPECT_EQ(locations.back().rfind("Ostrel::Utilities::Tools::SmartPointer<T>" + site, 0), 0u)
            << locations.back();
        EXPECT_NE(locations.front(), locations.back());
    };
    try {
        (void)empty->value;
        FAIL() << "nothing thrown";
    } catch (const Exceptions::NullPointerException& error) {
        check(error, "operator->");
    }
    try {
        (void)(*empty).value;
        FAIL() << "nothing thrown";
    } catch (const Exceptions::NullPointerException& error) {
        check(error, "operator*");
    }
}

} // namespace
} // namespace Ostrel::Utilities::Tools
