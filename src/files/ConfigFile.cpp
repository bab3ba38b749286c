/*
 * Turns parameter bytes into the text of an encrypted parameter file and back, and encrypts or
 * decrypts that text as one 512-byte block. On saving, BuildConfigText writes the lines and
 * EncryptConfigText zero-fills and encrypts them. On reading, DecryptConfigText stops at the first
 * zero byte, and ParseConfigText splits the result into lines and checks the marker, format, name
 * and count before it converts any byte line. The key and IV come from the settings through
 * ConfigFileKeysFrom.
 */
#include "files/ConfigFile.h"

#include "base/Ascii.h"
#include "base/Hex.h"
#include "crypto/XAes.h"

#include <algorithm>
#include <cstdio>

namespace servo {
namespace {

// Lines end at CR, at LF or at CR LF; a final line break makes no empty last line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        // A CR followed by LF counts as one break. So "A\r\nB\n" gives "A" and "B", but "A\r\rB"
        // gives "A", "" and "B".
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // Keeps a last line that has no break after it.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A decimal integer with an optional sign, within 32 bits.
std::optional<long long> parseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 0x80000000LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) return std::nullopt;
    return v;
}

std::optional<ConfigKey> key16(const Settings& settings, const char* name) {
    auto bytes = settings.bytes("files", name, 16);
    if (!bytes) return std::nullopt;
    ConfigKey k{};
    std::copy(bytes->begin(), bytes->end(), k.begin());
    return k;
}

} // namespace

std::optional<ConfigFileKeys> ConfigFileKeysFrom(const Settings& settings) {
    auto key = key16(settings, "key");
    auto iv = key16(settings, "iv");
    // Both values must be present; with only one, encrypted files stay off.
    if (!key || !iv) return std::nullopt;
    return ConfigFileKeys{*key, *iv};
}

std::string BuildConfigText(const std::string& servoName, const std::uint8_t* bytes, unsigned n) {
    std::string text;
    text += ConfigFileMarker;
    text += "\r\n";
    text += std::to_string(kConfigFileFormat) + "\r\n";
    text += servoName + "\r\n";
    text += std::to_string(n) + "\r\n";
    for (unsigned i = 0; i < n; ++i) {
        AppendHexByte(text, bytes[i]);
        text += "\r\n";
    }
    return text;
}

ConfigTextCheck ParseConfigText(std::string_view text, std::string_view servoName,
                                std::vector<std::uint8_t>& bytes) {
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty() || !equalsIgnoringAsciiCase(lines[0], ConfigFileMarker))
        return ConfigTextCheck::NotConfigFile;
    // A text that has the marker but fewer than four lines is Incorrect, not NotConfigFile.
    if (lines.size() < 4) return ConfigTextCheck::Incorrect;

    const auto format = parseInteger(lines[1]);
    if (!format || *format != kConfigFileFormat) return ConfigTextCheck::Incorrect;
    if (!equalsIgnoringAsciiCase(lines[2], servoName)) return ConfigTextCheck::Incorrect;

    const auto count = parseInteger(lines[3]);
    if (!count || *count < 0 || *count > kConfigFileMaxCount) return ConfigTextCheck::Incorrect;
    const auto n = static_cast<std::size_t>(*count);
    // Needs at least 4 + n lines (a count of 21 needs 25); any lines after those are ignored.
    if (lines.size() < 4 + n) return ConfigTextCheck::Incorrect;

    // The bytes are filled in a separate vector, so the caller's vector changes only when every
    // line has passed.
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A number of either letter case within 32 bits; its low 8 bits are the byte.
        const auto v = ParseHex(lines[4 + i]);
        if (!v) return ConfigTextCheck::Incorrect;
        // A line such as "1FF" is accepted and gives 0xFF.
        out[i] = static_cast<std::uint8_t>(*v & 0xFF);
    }
    bytes = std::move(out);
    return ConfigTextCheck::Ok;
}

ConfigBlock EncryptConfigText(std::string_view text, const ConfigKey& key, const ConfigKey& iv) {
    ConfigBlock plain{};
    // A text of 512 bytes or more fills the whole block with no zero after it, so decrypting gives
    // back all 512 bytes.
    std::copy_n(text.begin(), std::min(text.size(), plain.size()), plain.begin());
    ConfigBlock cipher{};
    TXAes aes;
    aes.AESEncBuf(plain.data(), plain.size(), cipher.data(), key.data(), iv.data());
    return cipher;
}

std::string DecryptConfigText(const ConfigBlock& cipher, const ConfigKey& key,
                              const ConfigKey& iv) {
    ConfigBlock plain{};
    TXAes aes;
    aes.AESDecBuf(cipher.data(), cipher.size(), plain.data(), key.data(), iv.data());
    const auto end = std::find(plain.begin(), plain.end(), std::uint8_t{0});
    return std::string(plain.begin(), end);
}

} // namespace servo
