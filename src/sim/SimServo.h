// A simulated servo on the simulated adapter: its parameter block (95 bytes; 22 for family
// 438), the family-438 identity record, the answer it gives to a query, and its factory block.
#pragma once

#include "link/LinkState.h"
#include "sim/SimBootloader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace servo::sim {

struct SimServo {
    ServoFamily family = family::F850;
    std::vector<std::uint8_t> block;      // the parameter block as the servo keeps it
    std::array<std::uint8_t, 13> ident{}; // family 438: name, date word, version
    std::array<std::uint8_t, 4> query{};  // answer data bytes to a query, whatever its length
    std::uint8_t defaultAnswer = 0xAA;    // the answer to a restore-defaults request
    std::vector<std::uint8_t> factory;    // put back by a restore-defaults answered with 0xAA
    std::optional<SimBootloader> boot;    // its bootloader, when the world knows the patterns

    // A servo of the family with a plausible factory block: a name, a recent date and every
    // value inside its control's range. Empty for an unknown family.
    static std::optional<SimServo> make(ServoFamily family);

    // The reply data to a block transfer of servo memory. Empty when the servo refuses it.
    std::optional<std::vector<std::uint8_t>> read(std::uint16_t address, std::size_t n) const;
    // Stores written bytes; false when the servo refuses them. Family 438 takes only its
    // 23-byte write frame, whole, starting with 0xA9 and ending with the right sum.
    bool write(std::uint16_t address, const std::uint8_t* data, std::size_t n);
    // A restore-defaults request: the answer byte; 0xAA also restores the factory block.
    std::uint8_t restoreDefaults();
};

} // namespace servo::sim
