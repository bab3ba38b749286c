// The plain firmware text that sfwpack packs, made into one the programmer accepts: Intel HEX
// data records of more than 16 data bytes (as srec_cat writes with a 32-byte block size) are
// split into records of 16; what the programmer refuses is refused here first, naming the line.
#pragma once

#include <cstddef>
#include <string>

namespace sfwpack {

struct Prepared {
    bool ok = false;
    std::string text;  // the text to pack (when ok)
    std::string error; // why it is refused: "line N: ..." (when not ok)
    std::string note;  // what was changed, empty when nothing was
};

// Checks and rewrites the plain text. Line 0 is the header and must hold an "@"; lines that
// start with ":" are Intel HEX records. Each line keeps its own line break.
Prepared PreparePlainFirmware(const std::string& text);

} // namespace sfwpack
