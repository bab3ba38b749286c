// Small helpers shared by the cipher tests.
#pragma once

#include "common/TestFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace cryptotest {

using Bytes = std::vector<std::uint8_t>;

// Hex digits (blanks ignored) to bytes.
inline Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    if (digits.size() % 2) throw std::invalid_argument("odd hex");
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

using testfiles::pattern;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

} // namespace cryptotest
