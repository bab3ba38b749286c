// A firmware file for trying the update on a simulated servo: a header for a bootloader
// identity and a model name, two erase lines and 16 KB of Intel HEX data records (as much as
// a servo's flash holds, so the update takes seconds, as on a real link), packed
// with the firmware key of the settings file as sfwpack packs it.
#pragma once

#include "base/Settings.h"

#include <cstdint>
#include <string>

namespace servo::app {

// The plain text, lines ended by CR LF. `model` fills characters 6-13 of the header (cut
// or padded with blanks to 8).
std::string sampleFirmwareText(std::uint8_t identity1, std::uint8_t identity2,
                               const std::string& model);

// Packs the text into a firmware file at `path`. False, with the reason in `why`, when the
// settings hold no firmware key or a file cannot be written.
bool writeSampleFirmware(const std::string& path, const Settings& settings, std::uint8_t identity1,
                         std::uint8_t identity2, const std::string& model, std::string& why);

} // namespace servo::app
