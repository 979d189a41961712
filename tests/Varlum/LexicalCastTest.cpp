#include "Varlum/LexicalCast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>

using Ostrel::Varlum::lexical_cast;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(LexicalCastTest, ReadsTheLeadingNumberAndIgnoresTheRest)
{
    EXPECT_EQ(lexical_cast<double>(std::string("380nm")), 380.0);
    EXPECT_EQ(lexical_cast<uint16_t>(std::string("730nm")), 730);
    EXPECT_EQ(lexical_cast<int32_t>(std::string("36")), 36);
    EXPECT_EQ(lexical_cast<uint16_t>(std::string("  \t42")), 42);
    EXPECT_EQ(lexical_cast<uint16_t>(std::string("5x")), lexical_cast<uint16_t>(std::string("5")));
    EXPECT_EQ(lexical_cast<double>(std::string("0.25 and more")), 0.25);
}

TEST(LexicalCastTest, WritesDecimalTextOfALong)
{
    EXPECT_EQ(lexical_cast<std::string>(int32_t {6500}), "6500");
    EXPECT_EQ(lexical_cast<std::string>(int32_t {-1}), "-1");
    EXPECT_EQ(lexical_cast<std::string>(int32_t {0}), "0");
}

TEST(LexicalCastTest, FailsWithTheSourceInTheMessage)
{
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {{"", "''"}, {"nm380", "'nm380'"}, {"70000", "'70000'"}};
    for (const auto& c : cases) {
        try {
            lexical_cast<uint16_t>(c.text);
            ADD_FAILURE() << "no exception for '" << c.text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), StartsWith("lexical_cast(): fail to convert " + c.quoted + " from "));
            EXPECT_THAT(e.what(), HasSubstr(std::string(" to ") + typeid(uint16_t).name()));
        }
    }
}

namespace {

// A locale that groups thousands with "." and writes the decimal point as ",".
struct GermanStyle : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(LexicalCastTest, IgnoresTheHostLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GermanStyle));
    const double fraction = lexical_cast<double>(std::string("0.5"));
    const std::string thousands = lexical_cast<std::string>(int32_t {12345});
    std::locale::global(previous);
    EXPECT_EQ(fraction, 0.5);
    EXPECT_EQ(thousands, "12345");
}
