#include "firmware/FirmwareFile.h"

#include "base/Platform.h"
#include "crypto/XAes.h"
#include "firmware/BootFrames.h"


#include <algorithm>
#include <cctype>
#include <fstream>

namespace servo {
namespace {

std::string withoutSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The whole file, or empty when it cannot be read or is too large to be firmware.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::ifstream f(platform::pathFromUtf8(path), std::ios::binary | std::ios::ate);
    if (!f) return std::nullopt;
    const std::streamoff size = f.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFirmwareFileBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    f.seekg(0);
    if (!f.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

} // namespace

FirmwareLines SplitFirmwareText(const std::uint8_t* text, std::size_t size) {
    FirmwareLines lines;
    const std::uint8_t* end = std::find(text, text + size, 0);
    const std::uint8_t* p = text;
    while (p != end) {
        const std::uint8_t* brk =
            std::find_if(p, end, [](std::uint8_t c) { return c == '\r' || c == '\n'; });
        lines.emplace_back(p, brk);
        if (brk == end) break;
        p = brk + 1;
        if (*brk == '\r' && p != end && *p == '\n') ++p;
    }
    return lines;
}

int DecryptFirmwareFile(const std::string& path, std::uint8_t keyFill, FirmwareLines& lines) {
    lines.clear();
    const auto encrypted = readWholeFile(path);
    if (!encrypted) return kDecCannotOpen;
    std::array<std::uint8_t, 16> key;
    key.fill(keyFill);
    TXAes aes;
    aes.SetKeyLen(static_cast<int>(key.size()));
    std::vector<std::uint8_t> plain;
    const int result = aes.AESDecMem(encrypted->data(), encrypted->size(), plain, key.data());
    platform::secureWipe(key.data(), key.size());
    if (result == kDecOk) lines = SplitFirmwareText(plain.data(), plain.size());
    if (!plain.empty()) platform::secureWipe(plain.data(), plain.size());
    return result;
}

FirmwareFile LoadFirmwareFile(FileDialogPort& files, std::uint8_t keyFill) {
    FirmwareFile file;
    const auto path = files.openFile(kFirmwareFileFilter, kFirmwareFilterIndex);
    if (!path) {
        file.cancelled = true;
        return file;
    }
    file.decryption = DecryptFirmwareFile(*path, keyFill, file.lines);
    return file;
}

bool FirmwareTextIsSound(const FirmwareLines& lines) {
    if (lines.empty()) return false;
    if (!HexPairAt(lines[0], 2) || !HexPairAt(lines[0], 4)) return false;
    return std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
        if (IsEraseLine(line) && !ParseEraseLine(line)) return false;
        if (IsDataRecord(line) && !ParseDataRecord(line)) return false;
        return true;
    });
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
    const std::string model = withoutSpaces(header.size() > 5 ? header.substr(5, 8) : "");

    if (header.find('@') == std::string::npos) return HeaderVerdict::Stop;
    if (*id1 != bootIdentity[0] || *id2 != bootIdentity[1]) return HeaderVerdict::WrongIdentity;

    const std::string name = withoutSpaces(servoName);
    if (name.size() >= 2 || family != family::None)
        return sameIgnoringCase(model, name) ? HeaderVerdict::GoOn : HeaderVerdict::WrongModel;

    // The servo's model is unknown: the user decides.
    return dialogs.askFirmwareWarning(FirmwareWarningText(model), kWarningDx, kWarningDy)
               ? HeaderVerdict::GoOn
               : HeaderVerdict::Declined;
}

} // namespace servo
