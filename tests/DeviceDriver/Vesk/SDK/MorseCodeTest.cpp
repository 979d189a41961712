/*
 * Runs MorseCode::Say against callbacks that record each LED pattern and each wait in one ordered
 * list, so a text's signals can be compared event by event. Small builders give the expected
 * events of a dot, a dash and the gaps, and the cases join them and also check the summed waiting
 * time. The recorder can be told to throw at a chosen LED write, which shows that nothing follows
 * a failure. The last test checks the character table itself and the lookup by character.
 */
#include "DeviceDriver/Vesk/src/SDK/MorseCode.h"
#include "DeviceDriver/Vesk/src/SDK/MorseCodeTable.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

// What the LED saw and how long the signaller waited, in order: "W:<pattern>" and "S:<ms>".
class MorseRecorder {
public:
    void Say(const std::string& xText)
    {
        MorseCode::Say(
            xText,
            [this](const std::string& xPattern) {
                // Writes are counted from 0, and only while a failure is set. The throw comes
                // before the push, so the failing write leaves no event.
                if (failAtWrite >= 0 && writes++ == failAtWrite)
                    throw std::runtime_error("LED request failed");
                events.push_back("W:" + xPattern);
            },
            [this](uint32_t xMilliseconds) {
                events.push_back("S:" + std::to_string(xMilliseconds));
                total += xMilliseconds;
            });
    }

    std::vector<std::string> events;
    uint64_t total = 0;
    int failAtWrite = -1;
    int writes = 0;
};

std::vector<std::string> Dot()
{
    // 100 ms lit and 500 ms dark, so a dot adds 600 ms; a dash adds 1000 ms.
    return {"W:100;0;0;1", "S:100", "W:0;0;0;0", "S:500"};
}

std::vector<std::string> Dash()
{
    return {"W:500;0;0;1", "S:500", "W:0;0;0;0", "S:500"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> xParts)
{
    std::vector<std::string> all;
    for (const auto& part : xParts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<std::string> kCharacterGap {"S:500"};
// Has no closing dark write and no character gap after it, so it adds exactly 1000 ms.
const std::vector<std::string> kUnknown {"W:0;1000;0;1", "S:1000"};

TEST(MorseCode, SignalsEachElementWithItsGapsAndTiming)
{
    struct Case {
        std::string text;
        std::vector<std::string> events;
        uint64_t milliseconds;
    };
    // For "A B": A takes 600 + 1000 + 500 = 2100 ms, the space has no code and takes 1000, and B
    // takes 1000 + 3 * 600 + 500 = 3300, together 6400.
    const std::vector<Case> cases {
        {"", {}, 0},
        {"E", Join({Dot(), kCharacterGap}), 1100},
        {"SOS",
            Join({Dot(), Dot(), Dot(), kCharacterGap, Dash(), Dash(), Dash(), kCharacterGap, Dot(), Dot(),
                Dot(), kCharacterGap}),
            8100},
        {"e", kUnknown, 1000},
        {"A B", Join({Dot(), Dash(), kCharacterGap, kUnknown, Dash(), Dot(), Dot(), Dot(), kCharacterGap}),
            6400},
    };
    for (const Case& c : cases) {
        MorseRecorder recorder;
        recorder.Say(c.text);
        EXPECT_EQ(recorder.events, c.events) << c.text;
        EXPECT_EQ(recorder.total, c.milliseconds) << c.text;
    }
}

TEST(MorseCode, FailedLedWriteEndsTheTextAtOnce)
{
    MorseRecorder recorder;
    // Writes 0 and 1 light and darken the first E; write 2 would light the second one.
    recorder.failAtWrite = 2;
    EXPECT_THROW(recorder.Say("EE"), std::runtime_error);
    EXPECT_EQ(recorder.events, Join({Dot(), kCharacterGap}));
}

TEST(MorseCode, TableHoldsOneDistinctCodeForEachOfItsCharacters)
{
    EXPECT_EQ(kMorseCodeTable.size(), 42u);
    std::set<char> characters;
    std::set<std::string> codes;
    for (const auto& [character, code] : kMorseCodeTable) {
        characters.insert(character);
        codes.insert(code);
        EXPECT_EQ(std::string(code).find_first_not_of("01"), std::string::npos) << character;
        EXPECT_EQ(MorseCode::Pattern(character), code);
    }
    EXPECT_EQ(characters.size(), kMorseCodeTable.size());
    EXPECT_EQ(codes.size(), kMorseCodeTable.size()) << "two characters share a code";
    for (const char without : std::string("az !/+=\"'"))
        EXPECT_EQ(MorseCode::Pattern(without), nullptr) << without;
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
