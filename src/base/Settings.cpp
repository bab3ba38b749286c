/*
 * Reads an INI-style text into a flat map whose keys have the form "section/key". The parse step
 * only splits lines, and the typed getters check each value when it is asked for. locate looks for
 * the settings file in a fixed order of folders, and loadFor combines locate and load into a
 * Settings that is empty when either step fails.
 */
#include "base/Settings.h"

#include "base/Hex.h"
#include "base/Platform.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef SERVOPROG_DATADIR
// The build may set this folder; this is the default when it does not.
#define SERVOPROG_DATADIR "/usr/local/share/servoprog"
#endif

namespace servo {
namespace {

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace

Settings Settings::parse(const std::string& text) {
    Settings s;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        // Lines starting with ';' or '#' are comments, and so is a line that is blank after
        // trimming.
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        // "[]" selects the empty section, the same one that holds keys placed before any header.
        if (t.front() == '[' && t.back() == ']') {
            section = trim(t.substr(1, t.size() - 2));
            continue;
        }
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        // The split is at the first '=', so a value may itself contain '='. If a key appears again
        // in the same section, the later line wins.
        s.values_[section + "/" + trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    return s;
}

std::optional<Settings> Settings::load(const std::string& path) {
    std::ifstream f(platform::pathFromUtf8(path), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    return parse(ss.str());
}

std::string Settings::locate(const std::string& exeDir) {
    namespace fs = std::filesystem;
    // Tried in order: next to the executable, then a share folder beside it, then the configured
    // data folder; the first regular file found wins.
    const fs::path candidates[] = {
        platform::pathFromUtf8(exeDir) / kFileName,
        platform::pathFromUtf8(exeDir) / ".." / "share" / "servoprog" / kFileName,
        fs::path(SERVOPROG_DATADIR) / kFileName,
    };
    for (const auto& p : candidates) {
        std::error_code ec;
        // lexically_normal folds the ".." so the returned path reads cleanly.
        if (fs::is_regular_file(p, ec)) return platform::utf8FromPath(p.lexically_normal());
    }
    return {};
}

Settings Settings::loadFor(const std::string& exeDir) {
    std::string path = locate(exeDir);
    if (path.empty()) return {};
    // A file that exists but cannot be read gives the same empty settings as a file that is
    // missing.
    return load(path).value_or(Settings{});
}

std::optional<std::string> Settings::value(const std::string& section,
                                           const std::string& key) const {
    auto it = values_.find(section + "/" + key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::text(const std::string& section, const std::string& key) const {
    return value(section, key).value_or(std::string{});
}

std::optional<std::uint8_t> Settings::byte(const std::string& section,
                                           const std::string& key) const {
    auto v = value(section, key);
    if (!v || v->empty()) return std::nullopt;
    const std::string& s = *v;
    unsigned n = 0;
    // With the "0x" prefix, one or two hex digits are accepted: "0xFF" gives 255 and "0x1FF" is
    // rejected by the length test. A bare "0x" takes the decimal path and fails on the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        const auto hex = s.size() > 4 ? std::nullopt : ParseHex(std::string_view(s).substr(2));
        if (!hex) return std::nullopt;
        n = *hex;
    } else {
        // At most three decimal digits; "256" passes this test but is rejected by the range check
        // below.
        if (s.size() > 3) return std::nullopt;
        for (char c : s) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
    }
    if (n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

std::optional<std::vector<std::uint8_t>>
Settings::bytes(const std::string& section, const std::string& key, std::size_t count) const {
    auto v = value(section, key);
    if (!v) return std::nullopt;
    std::vector<std::uint8_t> out;
    int pending = -1;
    // Blanks may separate digit pairs but never split one: "0A 1b\t2C" gives 0A 1B 2C, while "0 A"
    // is rejected.
    for (char c : *v) {
        if (c == ' ' || c == '\t') {
            if (pending >= 0) return std::nullopt; // a blank inside a digit pair
            continue;
        }
        int d = HexDigitValue(c);
        if (d < 0) return std::nullopt;
        if (pending < 0) {
            pending = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(pending * 16 + d));
            pending = -1;
        }
    }
    // An odd number of digits or an empty value gives nothing, and a count of 0 accepts any
    // length.
    if (pending >= 0 || out.empty()) return std::nullopt;
    if (count != 0 && out.size() != count) return std::nullopt;
    return out;
}

} // namespace servo
