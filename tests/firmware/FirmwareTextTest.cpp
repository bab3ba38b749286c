// Firmware texts built in memory: records with their checksums, the header and erase lines,
// and packing into the bytes of a firmware file.
#include "firmware/FirmwareText.h"
#include "crypto/XAes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each expected checksum is the two's complement of the byte sum. In the first case
// 04+00+10+00+01+02+03+04 = 0x1E, and 0x100 - 0x1E = 0xE2. In the last case 10+FF+F0+00 plus
// sixteen FF bytes leaves a low byte of EF, so the checksum is 0x11.
TEST(FirmwareText, RecordsCarryTheirChecksums) {
    struct Case {
        std::uint8_t type;
        std::uint16_t address;
        Bytes data;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x0010, {1, 2, 3, 4}, ":0400100001020304E2"},
        {0, 0x0020, {0xAA, 0x55}, ":02002000AA55DF"},
        {1, 0, {}, ":00000001FF"},
        {4, 0, {0, 0}, ":020000040000FA"},
        {0, 0xFFF0, Bytes(16, 0xFF), ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(servo::HexRecord(c.type, c.address, c.data.data(), c.data.size()), c.line);
}

TEST(FirmwareText, BuilderWritesHeaderEraseAndRecordLines) {
    const std::uint8_t data[2] = {0xAA, 0x55};
    servo::FirmwareTextBuilder text;
    // The header pads the model name to eight characters, so "SRV850" gains two spaces before "@".
    // Each call appends one line ended by CR LF, and erase(0x1000) gives "$1000".
    text.header('#', 0x12, 0x34, "SRV850", "@").erase(0x1000).data(0x20, data, 2).endOfFile();
    // A second header is appended after the first rather than replacing it. A name longer than
    // eight characters is cut to "LONGMODE", and with no suffix given nothing follows it.
    text.header('@', 0xAB, 0x0C, "LONGMODELNAME");
    EXPECT_EQ(text.text(), "#1234SRV850  @\r\n$1000\r\n:02002000AA55DF\r\n:00000001FF\r\n"
                           "@AB0CLONGMODE\r\n");
}

TEST(FirmwareText, PackedTextOpensToTheSameBytes) {
    const std::string text = "@1234SRV850  \r\n:00000001FF\r\n";
    Bytes packed;
    ASSERT_TRUE(servo::PackFirmwareText(text, 0x3C, packed));
    // The test text is 15 + 13 = 28 bytes, which rounds up to two 16-byte blocks behind a 16-byte
    // leading block, so 48 bytes are expected.
    EXPECT_EQ(packed.size(), 16 + 16 * ((text.size() + 15) / 16));
    std::array<std::uint8_t, 16> key;
    key.fill(0x3C);
    Bytes plain;
    ASSERT_EQ(servo::TXAes().AESDecMem(packed.data(), packed.size(), plain, key.data()),
              servo::kDecOk);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
    // A key that differs in every byte must be caught at the leading block, as a bad header,
    // rather than yield scrambled text.
    key.fill(0x3D);
    EXPECT_EQ(servo::TXAes().AESDecMem(packed.data(), packed.size(), plain, key.data()),
              servo::kDecBadHeader);
}

} // namespace
