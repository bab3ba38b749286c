/*
 * Checks Settings::parse on an INI-style text. Sections are given in brackets, values are trimmed
 * of surrounding spaces, and lines starting with ';' or '#' are skipped. The typed lookups text,
 * value, byte and bytes return nothing for a missing key or for a value that does not fit.
 */
#include "base/Settings.h"

#include <gtest/gtest.h>

using servo::Settings;

// value() tells an empty value ("social=") apart from a missing key. Keys belong to their section,
// so key_fill is absent under [links]. byte() takes decimal as well as 0x hex.
TEST(Settings, ParsesSectionsKeysAndComments) {
    auto s = Settings::parse("; comment\n[links]\nsite = https://a.example/ \n# x\n"
                             "social=\n[firmware]\nkey_fill = 0x5A\nplain=90\n");
    EXPECT_EQ(s.text("links", "site"), "https://a.example/");
    ASSERT_TRUE(s.value("links", "social"));
    EXPECT_EQ(*s.value("links", "social"), "");
    EXPECT_FALSE(s.value("links", "key_fill"));
    EXPECT_EQ(s.byte("firmware", "key_fill"), 0x5A);
    EXPECT_EQ(s.byte("firmware", "plain"), 90);
}

// bytes() takes hex pairs, spaced or not ("22aa" is two bytes); an odd digit or a lone digit makes
// it fail. The third argument is the count required: four bytes given against 16 asked is refused.
TEST(Settings, RejectsMalformedBytes) {
    auto s = Settings::parse("[k]\nbig=256\nhex=0x1G\nodd=0A1\nblank=0 A\nkey=00 11 22aa\n");
    EXPECT_FALSE(s.byte("k", "big"));
    EXPECT_FALSE(s.byte("k", "hex"));
    EXPECT_FALSE(s.bytes("k", "odd"));
    EXPECT_FALSE(s.bytes("k", "blank"));
    EXPECT_FALSE(s.bytes("k", "key", 16));
    auto key = s.bytes("k", "key", 4);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, (std::vector<std::uint8_t>{0x00, 0x11, 0x22, 0xAA}));
}
