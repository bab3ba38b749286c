#include "FirmwareText.h"

#include "crypto/XAes.h"

#include <array>
#include <cstdio>

namespace servo::bench {
namespace {

constexpr int kRecordBytes = 16;
constexpr int kPageBytes = 4096;

// The identity bytes of the simulated bootloader (12 34) and the simulated 850's name.
constexpr const char* kHeader = "#1234SRV850  @";

void appendHex2(std::string& text, unsigned v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += kDigits[(v >> 4) & 0xF];
    text += kDigits[v & 0xF];
}

} // namespace

int eraseLinesFor(int records) {
    return (records * kRecordBytes + kPageBytes - 1) / kPageBytes;
}

std::string firmwareText(int records) {
    std::string text = kHeader;
    text += "\r\n";
    for (int page = 0; page < eraseLinesFor(records); ++page) {
        const unsigned at = static_cast<unsigned>(page * kPageBytes);
        text += '$';
        appendHex2(text, at >> 8);
        appendHex2(text, at);
        text += "\r\n";
    }
    for (int r = 0; r < records; ++r) {
        const unsigned at = static_cast<unsigned>(r * kRecordBytes);
        unsigned sum = kRecordBytes + (at >> 8) + (at & 0xFF);
        text += ':';
        appendHex2(text, kRecordBytes);
        appendHex2(text, at >> 8);
        appendHex2(text, at);
        text += "00";
        for (int i = 0; i < kRecordBytes; ++i) {
            const unsigned b = (at * 7 + static_cast<unsigned>(i) * 13 + 5) & 0xFF;
            sum += b;
            appendHex2(text, b);
        }
        appendHex2(text, 0x100 - (sum & 0xFF));
        text += "\r\n";
    }
    return text;
}

bool writeFirmwareFile(const std::string& text, const std::string& path, std::uint8_t keyFill) {
    const std::string plain = path + ".txt";
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) return false;
    std::array<std::uint8_t, 16> key;
    key.fill(keyFill);
    const bool ok = TXAes().AESEncFile(plain.c_str(), path.c_str(), key.data());
    std::remove(plain.c_str());
    return ok;
}

} // namespace servo::bench
