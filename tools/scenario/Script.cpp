#include "Script.h"

#include <cctype>
#include <charconv>

namespace servo::scenario {

std::optional<std::string> splitLine(const std::string& line, std::vector<Word>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i >= line.size()) return "a text ends in a lone backslash";
                    char e = line[i++];
                    switch (e) {
                    case '"':
                        w.text += '"';
                        break;
                    case '\\':
                        w.text += '\\';
                        break;
                    case 'r':
                        w.text += '\r';
                        break;
                    case 'n':
                        w.text += '\n';
                        break;
                    default:
                        return std::string("unknown escape \\") + e;
                    }
                } else {
                    w.text += c;
                }
            }
            if (!closed) return "a text has no closing quote";
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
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
        if (words[k].quoted || t.empty() || t.size() % 2 != 0) return std::nullopt;
        for (std::size_t i = 0; i < t.size(); i += 2) {
            int v = 0;
            for (int j = 0; j < 2; ++j) {
                char c = t[i + j];
                int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
                if (d < 0) return std::nullopt;
                v = v * 16 + d;
            }
            out.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return out;
}

std::optional<long long> parseInt(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return std::nullopt;
    long long v = 0;
    const char* end = digits.data() + digits.size();
    auto [p, ec] = std::from_chars(digits.data(), end, v, hex ? 16 : 10);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

} // namespace servo::scenario
