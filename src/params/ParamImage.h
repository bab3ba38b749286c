// The parameter image of a servo family, the process-wide image buffer and the family
// table that ties a family code to its layout, addresses and codecs.
#pragma once

#include "base/ShellModel.h"
#include "link/LinkState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace servo {

class PanelModel;

constexpr std::size_t kImageSize = 95;    // families 850, 855, 760
constexpr std::size_t kImage438Size = 22; // family 438
constexpr std::size_t kFrame438Size = 23; // family 438 as written: 0xA9, 21 bytes, sum

// A servo's parameter block as bytes in its family's layout. Big enough for every family.
using ParamImage = std::array<std::uint8_t, kImageSize>;

// The bytes an encrypted parameter file of the family carries: the whole image, but for
// family 438 its first 21 bytes (the 22nd is never written).
constexpr std::size_t configImageLength(ServoFamily family) {
    return family == family::F438 ? kImage438Size - 1 : kImageSize;
}

using PanelDecoder = bool (*)(PanelModel& panel, std::span<const std::uint8_t> image);
using PanelEncoder = bool (*)(PanelModel& panel, std::span<std::uint8_t> image);

struct FamilyLayout {
    ServoFamily family;
    std::size_t imageLength;       // bytes read from the servo and kept in a file
    std::uint16_t readAddress;     // ServoRead address (a selector for family 438)
    std::uint16_t writeAddress;    // ServoWrite address (a selector for family 438)
    std::size_t writeLength;       // bytes sent by Write
    bool framed;                   // written as a ParamFrame
    std::optional<PanelPage> page; // parameter page, or none when never shown
    PanelDecoder decode;           // nullptr: the image is never shown
    PanelEncoder encode;           // nullptr: the image is written back unchanged
};

// The layout of a family, or nullptr for 0 and unknown codes.
const FamilyLayout* familyLayout(ServoFamily family);

// Turns the first 21 bytes of a family-438 image into the 23-byte write frame, in place:
// the bytes move up by one, byte 0 becomes 0xA9 and byte 22 the 8-bit sum of the 21
// image bytes. False (buffer untouched) when the buffer is shorter than 23 bytes.
bool BuildParamFrame(std::span<std::uint8_t> buffer);

} // namespace servo
