/*
 * Turns an encrypted firmware file into checked text lines and judges its header before anything
 * reaches the servo. LoadFirmwareFile asks for a path, and DecryptFirmwareFile decrypts the whole
 * file in memory. On success it splits the text into lines, and on request it runs
 * CheckFirmwareText, which scans the raw bytes and then the split lines. CheckFirmwareHeader comes
 * later: it compares the header line with the bootloader's identity and the servo's model, and
 * asks the user when the model is unknown.
 */
#include "firmware/FirmwareFile.h"

#include "base/Ascii.h"
#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "crypto/XAes.h"
#include "firmware/BootFrames.h"

#include <algorithm>

namespace servo {
namespace {

// Removes blanks anywhere in the string, not only at its ends: " AB 1 " becomes "AB1".
std::string withoutSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The whole file, or empty when it cannot be read, is no regular file or is too large to be
// firmware.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // Any nonzero result, including a file over kMaxFirmwareFileBytes, becomes an empty optional.
    if (ReadRegularFile(path, bytes, kMaxFirmwareFileBytes) != 0) return std::nullopt;
    return bytes;
}

} // namespace

FirmwareLines SplitFirmwareText(const std::uint8_t* text, std::size_t size) {
    FirmwareLines lines;
    // Bytes after the first zero are ignored, and with no zero the whole size is used.
    const std::uint8_t* end = std::find(text, text + size, 0);
    const std::uint8_t* p = text;
    while (p != end) {
        const std::uint8_t* brk =
            std::find_if(p, end, [](std::uint8_t c) { return c == '\r' || c == '\n'; });
        lines.emplace_back(p, brk);
        if (brk == end) break;
        p = brk + 1;
        // CR LF counts as one break, but CR CR is two, so "A\r\rB" gives "A", "" and "B"; the loop
        // stops when p reaches end, so "A\r\n" gives only "A".
        if (*brk == '\r' && p != end && *p == '\n') ++p;
    }
    return lines;
}

int DecryptFirmwareFile(const std::string& path, std::uint8_t keyFill, FirmwareLines& lines,
                        std::optional<FirmwareFault>* fault) {
    // Results from any earlier call are cleared first, so a failure leaves lines empty and fault
    // unset until set below.
    lines.clear();
    if (fault) fault->reset();
    const auto encrypted = readWholeFile(path);
    if (!encrypted) {
        if (fault) *fault = DecryptionFault(kDecCannotOpen);
        return kDecCannotOpen;
    }
    // The key is 16 copies of keyFill, the same key PackFirmwareText builds.
    std::array<std::uint8_t, 16> key;
    key.fill(keyFill);
    TXAes aes;
    aes.SetKeyLen(static_cast<int>(key.size()));
    std::vector<std::uint8_t> plain;
    const int result = aes.AESDecMem(encrypted->data(), encrypted->size(), plain, key.data());
    // The key is wiped right after the single decryption that needs it.
    platform::secureWipe(key.data(), key.size());
    // Lines are filled only on success, so callers must check the result before using them.
    if (result == kDecOk) lines = SplitFirmwareText(plain.data(), plain.size());
    // The text check runs on the raw plain bytes before they are wiped, since it must see NUL
    // bytes that the split drops.
    if (fault)
        *fault = result == kDecOk ? CheckFirmwareText(plain.data(), plain.size())
                                  : DecryptionFault(result);
    if (!plain.empty()) platform::secureWipe(plain.data(), plain.size());
    return result;
}

FirmwareFile LoadFirmwareFile(FileDialogPort& files, std::uint8_t keyFill) {
    FirmwareFile file;
    const auto path = files.openFile(kFirmwareFileFilter, kFirmwareFilterIndex);
    if (!path) {
        // A cancelled file leaves decryption at 0 and lines empty.
        file.cancelled = true;
        return file;
    }
    file.decryption = DecryptFirmwareFile(*path, keyFill, file.lines, &file.fault);
    return file;
}

std::string FirmwareFaultLine(const FirmwareFault& fault) {
    return "-->line " + std::to_string(fault.line) + ": " + fault.reason;
}

FirmwareFault DecryptionFault(int decryption) {
    return {1,
            decryption == kDecCannotOpen ? "file cannot be read" : "file does not decrypt whole"};
}

std::optional<FirmwareFault> CheckFirmwareText(const std::uint8_t* text, std::size_t size) {
    // Control characters first, over the raw text: the split ends the text at a NUL.
    std::optional<FirmwareFault> control;
    std::size_t line = 1;
    // Counts lines the way SplitFirmwareText breaks them and stops at the first control byte; tab
    // and CR are allowed.
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = text[i];
        // A lone CR ends a line; a CR just before an LF does not, so CR LF adds one line, not two.
        if (c == '\n' || (c == '\r' && !(i + 1 < size && text[i + 1] == '\n'))) {
            ++line;
        } else if (c < 0x20 && c != '\t' && c != '\r') {
            control = FirmwareFault{line, c == 0 ? "NUL byte in the text"
                                                 : "control character in the text"};
            break;
        }
    }
    auto found = CheckFirmwareLines(SplitFirmwareText(text, size));
    if (control && (!found || found->line >= control->line)) return control;
    return found;
}

std::optional<FirmwareFault> CheckFirmwareLines(const FirmwareLines& lines) {
    if (lines.empty()) return FirmwareFault{1, "file holds no text"};
    const std::string& header = lines[0];
    // These are the same tests CheckFirmwareHeader makes, so a file that passes here is never
    // Damaged there.
    if (!HexPairAt(header, 2) || !HexPairAt(header, 4))
        return FirmwareFault{1, "header identity bytes are not hexadecimal"};
    if (header.find('@') == std::string::npos) return FirmwareFault{1, "header line has no \"@\""};

    // The upper address (types 02 and 04) that data records lie under, and the one of the
    // first data record: every data record must share it.
    std::uint32_t upper = 0;
    // Stays empty until the first data record; data before any address record lies under upper 0.
    std::optional<std::uint32_t> dataUpper;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const std::string& l = lines[j];
        auto fault = [j](const char* reason) { return FirmwareFault{j + 1, reason}; };
        // Erase lines are checked here but never treated as records, since they do not start with
        // ":".
        if (IsEraseLine(l) && !ParseEraseLine(l)) return fault("erase line is not hexadecimal");
        const bool data = IsDataRecord(l);
        // Lines that are not data records and do not start with ":" are skipped, so only record
        // lines are parsed.
        if (!data && (l.empty() || l[0] != ':')) continue;
        const auto record = ParseRecord(l);
        switch (record.fault) {
        case RecordFault::None:
            break;
        case RecordFault::NotHex:
            return fault("record is not hexadecimal");
        case RecordFault::WrongLength:
            return fault("record length does not match its byte count");
        case RecordFault::WrongChecksum:
            return fault("checksum is wrong");
        }
        const DataRecord& r = record.record;
        if (data) {
            if (r.count > kMaxRecordData) return fault("record holds more than 17 data bytes");
            // The sum may reach but not pass 0x10000: address FFF0 with 16 bytes passes, and with
            // 17 it fails.
            if (r.address + r.count > 0x10000u) return fault("record runs past FFFF");
            if (!dataUpper) dataUpper = upper;
            // Even two address records with the same value pass; only a change of upper address
            // between data records fails.
            if (*dataUpper != upper) return fault("data under a second upper address");
        } else if (r.type == 0x02 || r.type == 0x04) {
            if (r.count != 2) return fault("address record does not hold two bytes");
            const std::uint32_t value = static_cast<std::uint32_t>(r.data[0] << 8 | r.data[1]);
            // Type 02 data 10 00 gives 0x1000 << 4 = 0x10000, and type 04 data 00 01 gives 0x10000
            // too, so mixing these two is accepted.
            upper = r.type == 0x02 ? value << 4 : value << 16;
        }
    }
    return std::nullopt;
}

bool FirmwareTextIsSound(const FirmwareLines& lines) {
    return !CheckFirmwareLines(lines);
}

std::string HeaderVerdictLine(HeaderVerdict verdict) {
    switch (verdict) {
    case HeaderVerdict::WrongIdentity:
        return "Error 1030:Firmware is incorrect.";
    case HeaderVerdict::WrongModel:
        return "Error 1031:Firmware is incorrect.";
    case HeaderVerdict::Declined:
        return "Error 1032:Firmware upgrade is terminated.";
    case HeaderVerdict::Damaged:
        return "Error Update-03 Firmware file is damaged.";
    case HeaderVerdict::GoOn:
    case HeaderVerdict::Stop:
        break;
    }
    return {};
}

std::string FirmwareWarningText(const std::string& modelName) {
    return "Unable to determine the current module model.The firmware you currently select is "
           "suitable for module [ " +
           modelName +
           " ].If you select an inappropriate firmware to update to the current module, it may "
           "cause damage.Please select YES to update, else please choose No.";
}

HeaderVerdict CheckFirmwareHeader(const FirmwareLines& lines,
                                  const std::array<std::uint8_t, 2>& bootIdentity,
                                  ServoFamily family, const std::string& servoName,
                                  DialogPort& dialogs) {
    if (lines.empty()) return HeaderVerdict::Damaged;
    const std::string& header = lines[0];
    const auto id1 = HexPairAt(header, 2);
    const auto id2 = HexPairAt(header, 4);
    if (!id1 || !id2) return HeaderVerdict::Damaged;
    // The model is up to 8 characters from position 5 with blanks removed, matching the padded
    // name FirmwareTextBuilder::header writes; a short header gives "".
    const std::string model = withoutSpaces(header.size() > 5 ? header.substr(5, 8) : "");

    // The order matters: bad hex gives Damaged before a missing "@" gives Stop, and both come
    // before the identity comparison.
    if (header.find('@') == std::string::npos) return HeaderVerdict::Stop;
    if (*id1 != bootIdentity[0] || *id2 != bootIdentity[1]) return HeaderVerdict::WrongIdentity;

    const std::string name = withoutSpaces(servoName);
    // A known family forces the name comparison even when the name is shorter than 2, and the
    // comparison ignores ASCII case.
    if (name.size() >= 2 || family != family::None)
        return equalsIgnoringAsciiCase(model, name) ? HeaderVerdict::GoOn
                                                    : HeaderVerdict::WrongModel;

    // The servo's model is unknown: the user decides.
    return dialogs.askFirmwareWarning(FirmwareWarningText(model), kWarningDx, kWarningDy)
               ? HeaderVerdict::GoOn
               : HeaderVerdict::Declined;
}

} // namespace servo
