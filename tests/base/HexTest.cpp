// Hexadecimal text: reading refuses anything but digits; writing matches "%02X" and "%02x".
#include "base/Hex.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// ParseHex takes a whole text of digits in either case, up to 32 bits: "FFFFFFFF" is the largest,
// and one more digit ("100000000") overflows and is refused. A prefix, a sign, a space before or
// after and a trailing newline each make the whole text fail; none of them is skipped.
TEST(Hex, ParsesWholeTextsOfDigitsOnly) {
    EXPECT_EQ(servo::ParseHex("0"), 0u);
    EXPECT_EQ(servo::ParseHex("aB"), 0xABu);
    EXPECT_EQ(servo::ParseHex("FFFFFFFF"), 0xFFFFFFFFu);
    for (const char* bad : {"", "100000000", "0x10", "-1", "+1", " 1", "1 ", "1G", "12\n"})
        EXPECT_FALSE(servo::ParseHex(bad)) << bad;
    // HexDigitValue signals a non-digit with -1 rather than an empty optional; 'x' counts as a
    // non-digit, so a "0x" prefix is never taken for digits.
    EXPECT_EQ(servo::HexDigitValue('0'), 0);
    EXPECT_EQ(servo::HexDigitValue('f'), 15);
    EXPECT_EQ(servo::HexDigitValue('F'), 15);
    for (const char bad : {'g', 'G', '-', '+', ' ', '\0', 'x'})
        EXPECT_EQ(servo::HexDigitValue(bad), -1) << bad;
    // ParseHexByte needs exactly two digits. ParseHexBytes needs an even count of digits with no
    // separators, and an empty text gives an empty vector rather than a failure.
    EXPECT_EQ(servo::ParseHexByte("7f"), 0x7F);
    EXPECT_FALSE(servo::ParseHexByte("7"));
    EXPECT_FALSE(servo::ParseHexByte("007"));
    EXPECT_EQ(servo::ParseHexBytes("00ff10"), (std::vector<std::uint8_t>{0x00, 0xFF, 0x10}));
    EXPECT_EQ(servo::ParseHexBytes(""), std::vector<std::uint8_t>{});
    EXPECT_FALSE(servo::ParseHexBytes("0ff"));
    EXPECT_FALSE(servo::ParseHexBytes("0g"));
}

// Each expected text comes from snprintf with the matching format, so HexByte and HexNumber are
// held to printf itself. 0x1AB checks the masking: HexByte gives "AB" from the low byte, while
// HexNumber with width 8 gives "000001AB".
TEST(Hex, FormatsAsPrintfDoes) {
    char expected[16];
    for (unsigned v : {0u, 9u, 0x0Au, 0xFFu, 0x1ABu}) {
        std::snprintf(expected, sizeof expected, "%02X", v & 0xFFu);
        EXPECT_EQ(servo::HexByte(v), expected);
        std::snprintf(expected, sizeof expected, "%02x", v & 0xFFu);
        EXPECT_EQ(servo::HexByte(v, servo::HexCase::Lower), expected);
        std::snprintf(expected, sizeof expected, "%08X", v);
        EXPECT_EQ(servo::HexNumber(v, 8), expected);
    }
    // As with "%04X", the width is a minimum: 0xABCDE needs five digits and none is cut.
    EXPECT_EQ(servo::HexNumber(0xABCDE, 4), "ABCDE");
    const std::vector<std::uint8_t> bytes = {0x0A, 0x1B, 0xC0};
    // HexBytes' second argument is the separator between bytes, with '\0' meaning none; an empty
    // list gives an empty text.
    EXPECT_EQ(servo::HexBytes(bytes), "0A 1B C0");
    EXPECT_EQ(servo::HexBytes(bytes, '\0'), "0A1BC0");
    EXPECT_EQ(servo::HexBytes(bytes, ' ', servo::HexCase::Lower), "0a 1b c0");
    EXPECT_EQ(servo::HexBytes({}), "");
}

} // namespace
