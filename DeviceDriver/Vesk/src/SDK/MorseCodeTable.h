// The International Morse code (ITU-R M.1677-1) of the characters that the indicator LED can signal:
// the capital letters, the digits and six punctuation marks. A pattern lists its elements in the
// order they are sent, "0" a dot and "1" a dash. A constant, safe on any thread.
#pragma once

#include <array>
#include <utility>

namespace Ostrel::DeviceDriver::Vesk::SDK {

using MorseCodeEntryType = std::pair<char, const char*>;

// clang-format off
inline constexpr auto kMorseCodeTable = std::to_array<MorseCodeEntryType>({
    {'A', "01"},     {'B', "1000"},   {'C', "1010"},   {'D', "100"},    {'E', "0"},
    {'F', "0010"},   {'G', "110"},    {'H', "0000"},   {'I', "00"},     {'J', "0111"},
    {'K', "101"},    {'L', "0100"},   {'M', "11"},     {'N', "10"},     {'O', "111"},
    {'P', "0110"},   {'Q', "1101"},   {'R', "010"},    {'S', "000"},    {'T', "1"},
    {'U', "001"},    {'V', "0001"},   {'W', "011"},    {'X', "1001"},   {'Y', "1011"},
    {'Z', "1100"},
    {'0', "11111"},  {'1', "01111"},  {'2', "00111"},  {'3', "00011"},  {'4', "00001"},
    {'5', "00000"},  {'6', "10000"},  {'7', "11000"},  {'8', "11100"},  {'9', "11110"},
    {'.', "010101"}, {',', "110011"}, {'?', "001100"}, {':', "111000"}, {'-', "100001"},
    {'@', "011010"},
});
// clang-format on

} // namespace Ostrel::DeviceDriver::Vesk::SDK
