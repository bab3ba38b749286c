/*
 * Writes numbers and bytes as hexadecimal digits through two fixed digit tables, and reads them
 * back through std::from_chars in base 16, so every parser takes either letter case and nothing
 * more. HexByte and HexBytes are built on AppendHexByte, and ParseHexBytes is built on
 * ParseHexByte, which in turn relies on ParseHex.
 */
#include "base/Hex.h"

#include <charconv>

namespace servo {
namespace {

constexpr char kUpper[] = "0123456789ABCDEF";
constexpr char kLower[] = "0123456789abcdef";

} // namespace

// Only the low eight bits of v are used: 0x1A5 gives "A5".
void AppendHexByte(std::string& text, unsigned v, HexCase letters) {
    const char* digits = letters == HexCase::Upper ? kUpper : kLower;
    text += digits[(v >> 4) & 0xFu];
    text += digits[v & 0xFu];
}

std::string HexByte(unsigned v, HexCase letters) {
    std::string text;
    AppendHexByte(text, v, letters);
    return text;
}

std::string HexNumber(std::uint32_t v, int digits) {
    // Eight characters hold any 32-bit value in hexadecimal, FFFFFFFF being the longest.
    char buffer[8];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // std::to_chars writes lower-case letters, so they are raised here to keep this output upper
    // case.
    for (auto& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    // The text is padded but never cut: HexNumber(0x1A, 4) gives "001A", while HexNumber(0x12345,
    // 2) still gives "12345".
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

std::string HexBytes(const std::uint8_t* data, std::size_t n, char separator, HexCase letters) {
    std::string text;
    // Two digits and one separator per byte; the last byte has no separator, so this is slightly
    // more than needed.
    text.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && separator != '\0') text += separator;
        AppendHexByte(text, data[i], letters);
    }
    return text;
}

int HexDigitValue(char c) {
    unsigned v = 0;
    const auto [at, ec] = std::from_chars(&c, &c + 1, v, 16);
    // The character must be used up completely, so only one digit in either case counts and every
    // other character gives -1.
    return ec == std::errc() && at == &c + 1 ? static_cast<int>(v) : -1;
}

std::optional<std::uint32_t> ParseHex(std::string_view text) {
    std::uint32_t v = 0;
    const char* end = text.data() + text.size();
    if (text.empty()) return std::nullopt;
    const auto [at, ec] = std::from_chars(text.data(), end, v, 16);
    // A value above 32 bits fails with result_out_of_range, and trailing non-digits leave at short
    // of end; both give nothing.
    if (ec != std::errc() || at != end) return std::nullopt;
    return v;
}

std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
    // Exactly two digits keeps the value at or below FF, so the narrowing cast below loses
    // nothing.
    if (text.size() != 2) return std::nullopt;
    const auto v = ParseHex(text);
    if (!v) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const auto b = ParseHexByte(digits.substr(i, 2));
        if (!b) return std::nullopt;
        out.push_back(*b);
    }
    return out;
}

} // namespace servo
