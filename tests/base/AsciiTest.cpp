#include "base/Ascii.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

TEST(Ascii, LetterCaseOfAsciiLettersOnly) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"MINI850", "mini850", true},
        {"Keep Position", "kEEP pOSITION", true},
        {"", "", true},
        {"SRV850", "SRV85", false},
        {"SRV850", "SRV851", false},
        // Letters next to the ASCII ones in the table: "@"/"`", "["/"{".
        {"@", "`", false},
        {"[", "{", false},
        // Only ASCII letters fold: the Turkish dotted and dotless i, and Latin-1 letters, do not.
        {"I", "\xC4\xB1", false},
        {"i", "\xC4\xB0", false},
        {"\xC3\x89", "\xC3\xA9", false},
        {"\xC3\x89", "\xC3\x89", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(servo::equalsIgnoringAsciiCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(servo::asciiUpper('i'), 'I');
    EXPECT_EQ(servo::asciiLower('I'), 'i');
    EXPECT_EQ(servo::asciiLower('\xC4'), '\xC4');
}

TEST(Ascii, NumbersWithAPointInEveryLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Under a locale with a decimal comma when one is installed; the C locale otherwise.
    for (const char* l : {"de_DE.UTF-8", "tr_TR.UTF-8"})
        if (std::setlocale(LC_ALL, l)) break;
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {100 * 100.0 / 255.0, 1, "39.2"},
        {255 * 100.0 / 255.0, 1, "100.0"},
        {0.25, 1, "0.2"},
        {0.35, 1, "0.3"},
        {2.5, 0, "2"},
        {-0.04, 1, "-0.0"},
        {25 * 0.1, 1, "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(servo::fixedDecimals(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(servo::parseDecimal("1.5"), 1.5);
    EXPECT_EQ(servo::parseDecimal("+1.5"), 1.5);
    EXPECT_EQ(servo::parseDecimal("-2"), -2.0);
    for (const char* bad : {"", "+", "1,5", "1.5x", "+-1", "1e3", " 1"})
        EXPECT_FALSE(servo::parseDecimal(bad)) << bad;
    std::setlocale(LC_ALL, saved.c_str());
}
