#include "app/SampleFirmware.h"

#include "base/AtomicFile.h"
#include "firmware/FirmwareText.h"

#include <array>
#include <vector>

namespace servo::app {
namespace {

constexpr int kRecords = 1024;
constexpr int kRecordBytes = 16;

} // namespace

std::string sampleFirmwareText(std::uint8_t identity1, std::uint8_t identity2,
                               const std::string& model) {
    FirmwareTextBuilder text;
    // Character 1 is free; "@" marks the line as a header.
    text.header('@', identity1, identity2, model).erase(0).erase(1);
    const std::uint8_t upper[2] = {0, 0};
    text.record(4, 0, upper, 2); // extended address: not sent
    // The bytes follow a fixed generator seeded by the identity, so two samples for
    // different bootloaders differ.
    std::uint32_t state = 0x9E3779B9u ^ (identity1 << 8 | identity2);
    for (int r = 0; r < kRecords; ++r) {
        std::array<std::uint8_t, kRecordBytes> data{};
        for (auto& b : data) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        text.data(static_cast<std::uint16_t>(r * kRecordBytes), data.data(), kRecordBytes);
    }
    text.endOfFile();
    return text.text();
}

bool writeSampleFirmware(const std::string& path, const Settings& settings, std::uint8_t identity1,
                         std::uint8_t identity2, const std::string& model, std::string& why) {
    const auto fill = settings.byte("firmware", "key_fill");
    if (!fill) {
        why = "the settings file has no firmware key (key_fill in section [firmware])";
        return false;
    }
    std::vector<std::uint8_t> packed;
    if (!PackFirmwareText(sampleFirmwareText(identity1, identity2, model), *fill, packed)) {
        why = "cannot pack the firmware text";
        return false;
    }
    // Written whole or not at all: no half-written file is left.
    if (WriteFileAtomically(path, packed) != 0) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace servo::app
