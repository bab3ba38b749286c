// Reading scenario files: one command per line, blank-separated words, double-quoted texts
// with \" \\ \r \n escapes, '#' comment lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace servo::scenario {

struct Word {
    std::string text;
    bool quoted = false;
};

struct Line {
    int number = 0;
    std::vector<Word> words;
};

// Splits one line into words; an error text on a malformed line (open quote, bad escape).
std::optional<std::string> splitLine(const std::string& line, std::vector<Word>& words);

// Hex bytes from words like "03 01 01 0A" or "0301010A"; empty on malformed input.
std::optional<std::vector<std::uint8_t>> parseHex(const std::vector<Word>& words, std::size_t from);

// A decimal number, or hexadecimal with 0x.
std::optional<long long> parseInt(const std::string& text);

} // namespace servo::scenario
