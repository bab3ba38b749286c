// Text rules that do not follow the user's locale: letter case of the ASCII letters only and
// numbers with a "." as the decimal point, so that the window (whose toolkit switches the C
// library to the user's locale) shows and compares exactly what the command line does. The
// C library's tolower/toupper and printf("%f") would follow that locale: under tr_TR "I"
// does not lower to "i", under de_DE 39.2 prints as "39,2".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace servo {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when a and b differ at most in the letter case of ASCII letters; every other byte
// (UTF-8 included) must match exactly.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// `value` with exactly `decimals` digits after a "." (rounded as printf("%.Nf") does in the
// C locale).
std::string fixedDecimals(double value, int decimals);

// A decimal number written with an optional sign, digits and at most one ".", as a whole;
// empty on anything else.
std::optional<double> parseDecimal(std::string_view text);

} // namespace servo
