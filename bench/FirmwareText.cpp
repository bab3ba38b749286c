/*
 * Builds the benchmark's firmware text through FirmwareTextBuilder and packs it into an encrypted
 * file; eraseLinesFor is shared so callers can count the file's lines.
 */
#include "FirmwareText.h"

#include "base/AtomicFile.h"
#include "firmware/FirmwareText.h"

#include <array>
#include <vector>

namespace servo::bench {
namespace {

constexpr int kRecordBytes = 16;
constexpr int kPageBytes = 4096;

// The identity bytes of the simulated bootloader (12 34) and the simulated 850's name.
constexpr std::uint8_t kIdentity1 = 0x12, kIdentity2 = 0x34;
constexpr const char* kModel = "SRV850";

} // namespace

int eraseLinesFor(int records) {
    // Ceiling division of the data bytes by the page size: 4096 records give 65536 / 4096 = 16
    // erase lines, and a single record still gets one.
    return (records * kRecordBytes + kPageBytes - 1) / kPageBytes;
}

std::string firmwareText(int records) {
    FirmwareTextBuilder text;
    text.header('#', kIdentity1, kIdentity2, kModel, "@");
    for (int page = 0; page < eraseLinesFor(records); ++page)
        text.erase(static_cast<std::uint16_t>(page * kPageBytes));
    for (int r = 0; r < records; ++r) {
        const unsigned at = static_cast<unsigned>(r * kRecordBytes);
        std::array<std::uint8_t, kRecordBytes> data;
        for (int i = 0; i < kRecordBytes; ++i)
            data[i] =
                static_cast<std::uint8_t>((at * 7 + static_cast<unsigned>(i) * 13 + 5) & 0xFF);
        text.data(static_cast<std::uint16_t>(at), data.data(), data.size());
    }
    return text.text();
}

bool writeFirmwareFile(const std::string& text, const std::string& path, std::uint8_t keyFill) {
    std::vector<std::uint8_t> packed;
    if (!PackFirmwareText(text, keyFill, packed)) return false;
    // True only when packing succeeded and the atomic write returned 0.
    return WriteFileAtomically(path, packed) == 0;
}

} // namespace servo::bench
