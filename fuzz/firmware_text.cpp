// The plain text of a firmware file: its lines, the header, erase lines and data records,
// and the frames built from them; now and then the whole way through an encrypted file.
//
// Input: four bytes (the bootloader's two identity bytes, the family on the adapter, and
// flags: the answer to the warning, the file round trip), the servo's name up to the first
// LF, then the text.
#include "FuzzSupport.h"

#include "base/Ascii.h"
#include "crypto/XAes.h"
#include "firmware/BootFrames.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareText.h"
#include "link/LinkState.h"

#include <algorithm>
#include <array>

namespace {

class CountingRandom : public servo::RandomPort {
public:
    std::uint32_t next() override { return state = state * 1664525u + 1013904223u; }
    std::uint32_t state = 1;
};

class AnsweringDialogs : public servo::DialogPort {
public:
    bool askFirmwareWarning(const std::string&, int, int) override {
        ++asked;
        return answer;
    }
    void showAdvancedPower(int, int) override {}
    bool answer = false;
    int asked = 0;
};

constexpr std::array<servo::ServoFamily, 4> kFamilies = {servo::family::None, servo::family::F850,
                                                         servo::family::F855, servo::family::F438};

std::string upper(std::string s) {
    for (char& c : s)
        c = servo::asciiUpper(c);
    return s;
}

std::string hexOf(const servo::DataRecord& r) {
    std::vector<std::uint8_t> bytes = {r.count, static_cast<std::uint8_t>(r.address >> 8),
                                       static_cast<std::uint8_t>(r.address & 0xFF), r.type};
    bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    bytes.push_back(r.checksum);
    std::string text(bytes.size() * 2 + 1, '\0');
    servo::TXAes::HexToStr(bytes.data(), text.data(), static_cast<int>(bytes.size()));
    text.pop_back();
    return text;
}

void checkLine(const std::string& line, bool sound) {
    CountingRandom random;
    const auto record = servo::ParseDataRecord(line);
    if (record) {
        FUZZ_CHECK(record->count <= servo::kMaxRecordData);
        FUZZ_CHECK(record->data.size() == record->count);
        FUZZ_CHECK(servo::RecordChecksum(*record) == record->checksum);
        // The record is exactly the digits after the first character.
        FUZZ_CHECK(hexOf(*record) == upper(line.substr(1)));
    }
    if (servo::IsEraseLine(line)) {
        const auto frame = servo::BuildEraseFrame(line, random);
        FUZZ_CHECK(frame.has_value() == servo::ParseEraseLine(line).has_value());
        // A sound text never stops the update half-way with a line it cannot send.
        if (sound) FUZZ_CHECK(frame.has_value());
        if (frame) FUZZ_CHECK((*frame)[0] == servo::kEraseFrameMark);
    }
    if (servo::IsDataRecord(line)) {
        const auto frame = servo::BuildWriteFrame(line, random);
        FUZZ_CHECK(frame.has_value() == record.has_value());
        if (sound) FUZZ_CHECK(frame.has_value());
        if (frame) {
            FUZZ_CHECK(frame->bytes[0] == servo::kWriteFrameMark);
            FUZZ_CHECK(frame->expectedAck == record->checksum);
            FUZZ_CHECK(
                std::equal(record->data.begin(), record->data.end(), frame->bytes.begin() + 5));
            // Filler is drawn from 0..254.
            FUZZ_CHECK(std::all_of(frame->bytes.begin() + 5 + record->count, frame->bytes.end(),
                                   [](std::uint8_t b) { return b != 0xFF; }));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::array<std::uint8_t, 2> identity = {data[0], data[1]};
    const servo::ServoFamily family = kFamilies[data[2] % kFamilies.size()];
    const std::uint8_t flags = data[3];
    const std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t cut = std::min(input.find('\n'), input.size());
    const std::string servoName(input.substr(0, cut));
    const std::string_view text = input.substr(std::min(cut + 1, input.size()));
    const auto* textBytes = reinterpret_cast<const std::uint8_t*>(text.data());

    const servo::FirmwareLines lines = servo::SplitFirmwareText(textBytes, text.size());
    std::size_t carried = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        carried += line.size();
    }
    FUZZ_CHECK(carried <= text.size());

    const bool sound = servo::FirmwareTextIsSound(lines);
    for (const std::string& line : lines)
        checkLine(line, sound);

    AnsweringDialogs dialogs;
    dialogs.answer = flags & 1;
    const servo::HeaderVerdict verdict =
        servo::CheckFirmwareHeader(lines, identity, family, servoName, dialogs);
    if (sound) FUZZ_CHECK(verdict != servo::HeaderVerdict::Damaged);
    FUZZ_CHECK(dialogs.asked <= 1);
    if (verdict == servo::HeaderVerdict::Declined)
        FUZZ_CHECK(dialogs.asked == 1 && !dialogs.answer);

    // Packed into a firmware file and opened again, the text gives the same lines.
    if (flags & 2) {
        const std::string packed = fuzz::scratchFile("firmware.sfw");
        std::vector<std::uint8_t> bytes;
        FUZZ_CHECK(servo::PackFirmwareText(text, 0x5A, bytes));
        fuzz::writeFile(packed, bytes.data(), bytes.size());
        fuzz::ScriptedFiles files;
        files.answers.push_back(packed);
        const servo::FirmwareFile file = servo::LoadFirmwareFile(files, 0x5A);
        FUZZ_CHECK(!file.cancelled && file.decryption == servo::kDecOk);
        FUZZ_CHECK(file.lines == lines);
    }
    return 0;
}
