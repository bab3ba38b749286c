#include "app/SampleFirmware.h"

#include "crypto/XAes.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace servo::app {
namespace {

constexpr int kRecords = 1024;
constexpr int kRecordBytes = 16;

std::string hex2(unsigned v) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", v & 0xFFu);
    return text;
}

// One Intel HEX record with its checksum.
std::string record(unsigned type, unsigned address, const std::uint8_t* data, unsigned count) {
    std::string line = ":" + hex2(count) + hex2(address >> 8) + hex2(address) + hex2(type);
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    for (unsigned i = 0; i < count; ++i) {
        line += hex2(data[i]);
        sum += data[i];
    }
    return line + hex2(0x100 - (sum & 0xFF));
}

} // namespace

std::string sampleFirmwareText(std::uint8_t identity1, std::uint8_t identity2,
                               const std::string& model) {
    std::string name = model.substr(0, 8);
    name.resize(8, ' ');
    const char* eol = "\r\n";
    // Character 1 is free; "@" marks the line as a header.
    std::string text = "@" + hex2(identity1) + hex2(identity2) + name + eol;
    text += std::string("$0000") + eol + "$0001" + eol;
    const std::uint8_t upper[2] = {0, 0};
    text += record(4, 0, upper, 2) + eol; // extended address: not sent
    // The bytes follow a fixed generator seeded by the identity, so two samples for
    // different bootloaders differ.
    std::uint32_t state = 0x9E3779B9u ^ (identity1 << 8 | identity2);
    for (int r = 0; r < kRecords; ++r) {
        std::array<std::uint8_t, kRecordBytes> data{};
        for (auto& b : data) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        text += record(0, static_cast<unsigned>(r * kRecordBytes), data.data(), kRecordBytes) + eol;
    }
    text += record(1, 0, nullptr, 0) + eol; // end of file
    return text;
}

bool writeSampleFirmware(const std::string& path, const Settings& settings, std::uint8_t identity1,
                         std::uint8_t identity2, const std::string& model, std::string& why) {
    const auto fill = settings.byte("firmware", "key_fill");
    if (!fill) {
        why = "the settings file has no firmware key (key_fill in section [firmware])";
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // The cipher packs a file into a file: the plain text goes to a scratch file first.
    const fs::path plain = fs::path(path).concat(".plain");
    {
        std::ofstream out(plain, std::ios::binary | std::ios::trunc);
        out << sampleFirmwareText(identity1, identity2, model);
        if (!out.flush()) {
            why = "cannot write " + plain.string();
            fs::remove(plain, ec);
            return false;
        }
    }
    std::array<std::uint8_t, 16> key;
    key.fill(*fill);
    TXAes aes;
    aes.SetKeyLen(static_cast<int>(key.size()));
    const bool packed = aes.AESEncFile(plain.c_str(), path.c_str(), key.data());
    fs::remove(plain, ec);
    if (!packed) why = "cannot write " + path;
    return packed;
}

} // namespace servo::app
