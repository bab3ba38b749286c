// Hexadecimal text: the one place the program reads and writes it. Digits are written in
// upper case unless a fixed format wants lower case (the report trace, a few pane texts);
// reading takes either case and nothing else (no sign, no "0x", no blanks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servo {

// The letters a written digit uses: "%X" or "%x".
enum class HexCase { Upper, Lower };

// Two digits of the low byte of v, as "%02X" (or "%02x") writes them.
std::string HexByte(unsigned v, HexCase letters = HexCase::Upper);
void AppendHexByte(std::string& text, unsigned v, HexCase letters = HexCase::Upper);
// `digits` upper-case digits of v, zero-filled in front ("%0NX" for a v that fits).
std::string HexNumber(std::uint32_t v, int digits);
// The bytes as pairs of digits with `separator` between them ("0A 1B 2C"); no separator
// when it is '\0'.
std::string HexBytes(const std::uint8_t* data, std::size_t n, char separator = ' ',
                     HexCase letters = HexCase::Upper);
inline std::string HexBytes(const std::vector<std::uint8_t>& data, char separator = ' ',
                            HexCase letters = HexCase::Upper) {
    return HexBytes(data.data(), data.size(), separator, letters);
}

// The value of one hexadecimal digit, or -1 for any other character.
int HexDigitValue(char c);
// The whole text as one hexadecimal number; nothing for an empty text, a character that is
// no digit, or a value above 32 bits.
std::optional<std::uint32_t> ParseHex(std::string_view text);
// Exactly two digits as one byte.
std::optional<std::uint8_t> ParseHexByte(std::string_view text);
// Pairs of digits, no separators; nothing for an odd count or a character that is no digit.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view digits);

} // namespace servo
