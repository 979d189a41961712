/*
 * Turns a text into a timed series of LED writes: each character is looked up in the code table,
 * and each element of its code becomes a lit pattern and a dark one, each followed by a wait. The
 * writer and the waiter are passed in.
 */
#include "DeviceDriver/Vesk/src/SDK/MorseCode.h"

#include <algorithm>

#include "DeviceDriver/Vesk/src/SDK/MorseCodeTable.h"
#include "Utilities/Tools/Sleep.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

// Whatever else stands in a code is signalled as a dash.
constexpr char kDot = '0';
constexpr const char* kDotPattern = "100;0;0;1";
constexpr const char* kDashPattern = "500;0;0;1";
constexpr const char* kDarkPattern = "0;0;0;0";
constexpr const char* kUnknownCharacterPattern = "0;1000;0;1";

// Keep the dot and dash waits equal to the on-times in their patterns; a shorter wait would let
// the dark pattern cut the flash short.
constexpr uint32_t kDotMilliseconds = 100;
constexpr uint32_t kDashMilliseconds = 500;
constexpr uint32_t kElementGapMilliseconds = 500;
// On top of the gap after the last element.
constexpr uint32_t kCharacterGapMilliseconds = 500;
constexpr uint32_t kUnknownCharacterMilliseconds = 1000;

} // namespace

const char* MorseCode::Pattern(char xCharacter)
{
    const auto entry = std::find_if(kMorseCodeTable.begin(), kMorseCodeTable.end(),
        [&](const MorseCodeEntryType& xEntry) { return xEntry.first == xCharacter; });
    return entry == kMorseCodeTable.end() ? nullptr : entry->second;
}

void MorseCode::Say(const std::string& xText, const LedWriter& xWriteLed, const Waiter& xWait)
{
    for (const char character : xText) {
        const char* pattern = Pattern(character);
        if (pattern == nullptr) {
            xWriteLed(kUnknownCharacterPattern);
            xWait(kUnknownCharacterMilliseconds);
            // No character gap follows: after a known character the LED is dark for 500 + 500 +
            // 1000 = 2000 ms.
            continue;
        }
        for (const char* element = pattern; *element != '\0'; ++element) {
            const bool isDot = *element == kDot;
            xWriteLed(isDot ? kDotPattern : kDashPattern);
            xWait(isDot ? kDotMilliseconds : kDashMilliseconds);
            xWriteLed(kDarkPattern);
            xWait(kElementGapMilliseconds);
        }
        // A code of "01" thus takes 100 + 500 + 500 + 500 + 500 = 2100 ms.
        xWait(kCharacterGapMilliseconds);
    }
}

void MorseCode::Say(const std::string& xText, const LedWriter& xWriteLed)
{
    Say(xText, xWriteLed, [](uint32_t xMilliseconds) { ::Ostrel::Utilities::Tools::Sleep(xMilliseconds); });
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
