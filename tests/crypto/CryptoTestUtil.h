// Small helpers shared by the cipher tests.
#pragma once

#include "base/Hex.h"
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
inline Bytes hex(std::string text) {
    std::erase(text, ' ');
    auto bytes = servo::ParseHexBytes(text);
    if (!bytes) throw std::invalid_argument("not hex: " + text);
    return *bytes;
}

using testfiles::pattern;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

} // namespace cryptotest
