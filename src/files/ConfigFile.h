// The encrypted parameter file (.svc): 512 bytes, the AES-128-CBC encryption of a plain
// buffer that holds lines of text followed by zero bytes. The text carries a marker, the
// format number, the servo's name, a byte count and one hexadecimal line per byte.
#pragma once

#include "base/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servo {

// The first line of every encrypted parameter file. Files are interchangeable only between
// builds that use the same marker, so it never changes.
inline constexpr const char* ConfigFileMarker = "SRVCFG";
// The format number written on the second line.
inline constexpr int kConfigFileFormat = 1;
// The size of the file as written, and of its plain buffer.
inline constexpr std::size_t kConfigFileSize = 512;
// Larger files are refused before they are read.
inline constexpr long long kConfigFileMaxSize = 1024;
// The most bytes a file may carry: the size of the parameter image.
inline constexpr int kConfigFileMaxCount = 95;

using ConfigBlock = std::array<std::uint8_t, kConfigFileSize>;
using ConfigKey = std::array<std::uint8_t, 16>;

struct ConfigFileKeys {
    ConfigKey key;
    ConfigKey iv;
};

// The key and IV from [files] key / iv of the settings file (16 hexadecimal bytes each);
// empty when either is missing or malformed.
std::optional<ConfigFileKeys> ConfigFileKeysFrom(const Settings& settings);

// The plain text of a file: the marker, "1", the servo name, n in decimal, then each byte as
// two upper-case hexadecimal digits; every line ends with CR LF.
std::string BuildConfigText(const std::string& servoName, const std::uint8_t* bytes, unsigned n);

enum class ConfigTextCheck {
    Ok,
    NotConfigFile, // empty text or no marker line ("Error 701")
    Incorrect, // a line missing or malformed, another format or servo, a bad count ("Error 702")
};

// Checks the whole text before anything is taken from it. On Ok, `bytes` holds the N bytes
// of the file; otherwise it is left as it was. Marker and name compare without letter case.
ConfigTextCheck ParseConfigText(std::string_view text, std::string_view servoName,
                                std::vector<std::uint8_t>& bytes);

// The text, zero-filled to 512 bytes (a longer text is cut there), encrypted with AES-128-CBC.
ConfigBlock EncryptConfigText(std::string_view text, const ConfigKey& key, const ConfigKey& iv);
// Decrypts 512 bytes and gives the plain bytes up to the first zero byte.
std::string DecryptConfigText(const ConfigBlock& cipher, const ConfigKey& key, const ConfigKey& iv);

} // namespace servo
