// The program's settings file (INI): web addresses, keys and hidden words. It ships with
// the program and is found beside the executable or in the installed data folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servo {

class Settings {
public:
    static constexpr const char* kFileName = "servoprog.ini";

    Settings() = default;
    // Parses INI text: "[section]" headers, "key = value" lines, ';' or '#' comment lines.
    static Settings parse(const std::string& text);
    // Reads and parses a file; empty when it cannot be read.
    static std::optional<Settings> load(const std::string& path);
    // The settings file for a program in exeDir: beside it, then in the data folders.
    // Empty when none exists.
    static std::string locate(const std::string& exeDir);
    // Loads the located file, or gives empty settings when there is none.
    static Settings loadFor(const std::string& exeDir);

    // The raw value, or empty when absent.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string text(const std::string& section, const std::string& key) const;
    // One byte written as decimal or 0x-prefixed hexadecimal; empty when absent or malformed.
    std::optional<std::uint8_t> byte(const std::string& section, const std::string& key) const;
    // Bytes written as hexadecimal digit pairs (blanks allowed between pairs); empty when
    // absent, malformed, or not exactly `count` bytes long (count 0 takes any length).
    std::optional<std::vector<std::uint8_t>>
    bytes(const std::string& section, const std::string& key, std::size_t count = 0) const;

private:
    std::map<std::string, std::string> values_; // "section/key" -> value
};

} // namespace servo
