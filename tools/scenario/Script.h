// Reading scenario files: one command per line, blank-separated words, double-quoted texts
// with \" \\ \r \n \* escapes, '#' comment lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servo::scenario {

struct Word {
    std::string text;
    bool quoted = false;
    // A quoted text whose last character is a star written as it is (not as \*): in pane
    // lines it stands for any line that begins with the text before the star.
    bool openEnd = false;
};

struct Line {
    int number = 0;
    std::vector<Word> words;
};

// A line whose first non-blank character is '#': skipped whole, its words are never read.
bool isComment(std::string_view line);

// Splits one line into words; an error text on a malformed line (open quote, bad escape).
std::optional<std::string> splitLine(const std::string& line, std::vector<Word>& words);

// Hex bytes from words like "03 01 01 0A" or "0301010A" (both forms may be mixed); empty on
// malformed input.
std::optional<std::vector<std::uint8_t>> parseHex(const std::vector<Word>& words, std::size_t from);

// A decimal number, or hexadecimal with 0x.
std::optional<long long> parseInt(const std::string& text);

// A number with an optional fraction (decimal, with a "."), or an integer as parseInt takes it.
std::optional<double> parseReal(const std::string& text);

// Text helpers for failure reports (hex bytes themselves: HexBytes of base/Hex.h).
// A report as hex, with its run of trailing zeros shortened: "04 91 00 00 20 (59 x 00)".
std::string reportText(const std::uint8_t* bytes, std::size_t n);
std::string quote(const std::string& s); // in double quotes, with the script's escapes
std::string quotedList(const std::vector<std::string>& lines); // "(nothing)" when empty

} // namespace servo::scenario
