// Making firmware texts and packing them into firmware files, all in memory: the plain text
// of a firmware file never lies in a file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servo {

// One Intel HEX record without a line break: ":", count, address, type, data, checksum.
std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                      std::size_t n);

// A firmware text built line by line; every line ends with CR LF.
class FirmwareTextBuilder {
public:
    // The header: `first` (character 1 is free), the bootloader identity as four digits,
    // `model` cut or padded with blanks to 8, then `tail`. The programmer needs an "@" in it.
    FirmwareTextBuilder& header(char first, std::uint8_t identity1, std::uint8_t identity2,
                                const std::string& model, std::string_view tail = "");
    // "$" and four digits: an erase line.
    FirmwareTextBuilder& erase(std::uint16_t value);
    FirmwareTextBuilder& record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                                std::size_t n);
    FirmwareTextBuilder& data(std::uint16_t address, const std::uint8_t* bytes, std::size_t n) {
        return record(0, address, bytes, n);
    }
    FirmwareTextBuilder& endOfFile() { return record(1, 0, nullptr, 0); }
    FirmwareTextBuilder& line(std::string_view text);

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Packs a plain firmware text into the bytes of a firmware file, with a 16-byte key of
// `keyFill` bytes. False only for a text above 2 GiB.
bool PackFirmwareText(std::string_view text, std::uint8_t keyFill, std::vector<std::uint8_t>& out);

} // namespace servo
