/*
 * Parses script lines and formats what a scenario saw: isComment and splitLine break a line into
 * words, with quoted texts and their escapes, and parseHex, parseInt and parseReal read values
 * from those words. reportText, quote and quotedList turn bytes and texts back into the form a
 * script writes, for traces and failure reports. quote writes each escape that splitLine reads,
 * except the star.
 */
#include "Script.h"

#include "base/Ascii.h"
#include "base/Hex.h"

#include <charconv>

namespace servo::scenario {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

// The first non-blank character decides, so an empty or all-blank line is not a comment.
bool isComment(std::string_view line) {
    for (char c : line)
        if (!isBlank(c)) return c == '#';
    return false;
}

std::optional<std::string> splitLine(const std::string& line, std::vector<Word>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false, plainStar = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Only the last character counts, and an escaped star goes through the backslash
                // branch, so "ab*" ends open but "ab\*" and "a*b" do not.
                plainStar = c == '*';
                if (c == '\\') {
                    if (i >= line.size()) return "a text ends in a lone backslash";
                    char e = line[i++];
                    switch (e) {
                    case '"':
                    case '\\':
                    case '*':
                        w.text += e;
                        break;
                    case 'r':
                        w.text += '\r';
                        break;
                    case 'n':
                        w.text += '\n';
                        break;
                    default:
                        return std::string("unknown escape \\") + e +
                               " (known: \\\" \\\\ \\r \\n \\*)";
                    }
                } else {
                    w.text += c;
                }
            }
            if (!closed) return "a text has no closing quote";
            // openEnd is set only for quoted words; an unquoted star is plain text.
            w.openEnd = plainStar;
        } else {
            // An unquoted word runs to the next blank and keeps any quote in it, so ab"c is one
            // word.
            while (i < line.size() && !isBlank(line[i]))
                w.text += line[i++];
        }
        words.push_back(std::move(w));
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> parseHex(const std::vector<Word>& words,
                                                  std::size_t from) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = from; k < words.size(); ++k) {
        const std::string& t = words[k].text;
        // Each word must be unquoted with an even count of digits: the words 0a and 1b2c give the
        // three bytes 0a 1b 2c, and no words after `from` give an empty list rather than a
        // failure.
        if (words[k].quoted || t.empty() || t.size() % 2 != 0) return std::nullopt;
        const auto bytes = ParseHexBytes(t);
        if (!bytes) return std::nullopt;
        out.insert(out.end(), bytes->begin(), bytes->end());
    }
    return out;
}

std::optional<long long> parseInt(const std::string& text) {
    // "0x" needs at least one digit after it; "0x" alone falls through to from_chars, which stops
    // at the x and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto v = ParseHex(std::string_view(text).substr(2));
        if (!v) return std::nullopt;
        return static_cast<long long>(*v);
    }
    if (text.empty()) return std::nullopt;
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v, 10);
    // The whole text must be read: "12ab" fails, and from_chars takes a leading minus but not a
    // plus.
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::optional<double> parseReal(const std::string& text) {
    // Integers are tried first, so "0x10" reads as 16.0.
    if (auto n = parseInt(text)) return static_cast<double>(*n);
    return parseDecimal(text);
}

std::string reportText(const std::uint8_t* bytes, std::size_t n) {
    std::size_t used = n;
    // At least one byte is kept: four bytes 01 02 00 00 give used 2 and the suffix " (2 x 00)",
    // and three zero bytes give one 00 and " (2 x 00)".
    while (used > 1 && bytes[used - 1] == 0)
        --used;
    std::string s = HexBytes(bytes, used);
    if (used < n) s += " (" + std::to_string(n - used) + " x 00)";
    return s;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::string quotedList(const std::vector<std::string>& lines) {
    // Otherwise each line is quoted and they are joined by single spaces.
    if (lines.empty()) return "(nothing)";
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : " ") + quote(l);
    return out;
}

} // namespace servo::scenario
