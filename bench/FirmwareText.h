// The firmware file the benchmark updates with: a header that matches the simulated
// family-850 servo and its bootloader, one erase line per 4 KB page, and data records of
// 16 bytes each, encrypted with the firmware key.
#pragma once

#include <cstdint>
#include <string>

namespace servo::bench {

// The plain text: header, erase lines, `records` data records (at most 4096, the 64 KB the
// 16-bit record addresses reach), lines ended by CR LF.
std::string firmwareText(int records);
// The number of erase lines in firmwareText(records).
int eraseLinesFor(int records);
// Writes the text encrypted as firmware file `path`; false when it cannot be written.
bool writeFirmwareFile(const std::string& text, const std::string& path, std::uint8_t keyFill);

} // namespace servo::bench
