/*
 * Builds firmware text line by line in memory and encrypts it into firmware-file bytes.
 * FirmwareTextBuilder appends CR LF after each header, erase line or Intel HEX record, and
 * PackFirmwareText encrypts the finished text with the same kind of fill-byte key that
 * DecryptFirmwareFile uses.
 */
#include "firmware/FirmwareText.h"

#include "base/Hex.h"
#include "crypto/XAes.h"

#include <array>

namespace servo {

std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                      std::size_t n) {
    // Only the low byte of n is written as the count, so callers keep n within 255.
    const std::uint8_t head[4] = {static_cast<std::uint8_t>(n),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address & 0xFF), type};
    std::string text = ":" + HexBytes(head, 4, '\0') + HexBytes(data, n, '\0');
    unsigned sum = 0;
    for (const auto b : head)
        sum += b;
    for (std::size_t i = 0; i < n; ++i)
        sum += data[i];
    // The checksum is the two's complement of the byte sum: type 1, address 0, no data sums to 1,
    // giving FF and ":00000001FF".
    AppendHexByte(text, 0x100u - (sum & 0xFFu));
    return text;
}

FirmwareTextBuilder& FirmwareTextBuilder::header(char first, std::uint8_t identity1,
                                                 std::uint8_t identity2, const std::string& model,
                                                 std::string_view tail) {
    // Names longer than 8 characters are cut, and shorter ones are padded with blanks, so the tail
    // always starts at the same column.
    std::string name = model.substr(0, 8);
    name.resize(8, ' ');
    std::string text(1, first);
    AppendHexByte(text, identity1);
    AppendHexByte(text, identity2);
    text += name;
    text += tail;
    return line(text);
}

FirmwareTextBuilder& FirmwareTextBuilder::erase(std::uint16_t value) {
    return line("$" + HexNumber(value, 4));
}

FirmwareTextBuilder& FirmwareTextBuilder::record(std::uint8_t type, std::uint16_t address,
                                                 const std::uint8_t* data, std::size_t n) {
    return line(HexRecord(type, address, data, n));
}

FirmwareTextBuilder& FirmwareTextBuilder::line(std::string_view text) {
    text_ += text;
    // CR LF ends every line, the last one included; SplitFirmwareText makes no empty line from it.
    text_ += "\r\n";
    return *this;
}

bool PackFirmwareText(std::string_view text, std::uint8_t keyFill, std::vector<std::uint8_t>& out) {
    // The key is 16 copies of keyFill, so DecryptFirmwareFile with the same keyFill opens the
    // result.
    std::array<std::uint8_t, 16> key;
    key.fill(keyFill);
    TXAes aes;
    aes.SetKeyLen(static_cast<int>(key.size()));
    return aes.AESEncMem(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out,
                         key.data());
}

} // namespace servo
