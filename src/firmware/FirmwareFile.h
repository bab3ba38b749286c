// The firmware file: choosing it, decrypting it into lines in memory, checking the whole
// text before anything is erased, and checking its header against the bootloader and the
// servo on the adapter.
#pragma once

#include "base/FileFilters.h"
#include "base/Ports.h"
#include "link/LinkState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace servo {

// The open dialog's entries; the firmware entry is the second.
constexpr const char* kFirmwareFileFilter = filters::kOpenFiles;
constexpr int kFirmwareFilterIndex = 2;
// Firmware files are a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFirmwareFileBytes = 16u << 20;

// The decrypted text as lines; line 0 is the header.
using FirmwareLines = std::vector<std::string>;

// Splits single-byte text at CR, LF or CR LF. A break at the very end makes no empty last
// line; a zero byte ends the text.
FirmwareLines SplitFirmwareText(const std::uint8_t* text, std::size_t size);

// The first thing wrong with a firmware file: its line, counted from 1 as an editor shows it,
// and what is wrong with it in a few plain words.
struct FirmwareFault {
    std::size_t line = 1;
    std::string reason;
};
// "-->line N: REASON", the line logged after the damaged-file error.
std::string FirmwareFaultLine(const FirmwareFault& fault);

// The first fault of a decrypted firmware text, checked whole before anything is erased: a NUL
// or another control character (tab, CR and LF are fine), no text at all, a header without
// hexadecimal identity bytes or without "@", an erase line that is not hexadecimal, an Intel
// HEX record of any type that is malformed or has a wrong checksum, a data record of more than
// kMaxRecordData bytes or running past address FFFF, and data records under two different
// upper addresses (types 02 and 04), which 16-bit frames would write on top of each other.
std::optional<FirmwareFault> CheckFirmwareText(const std::uint8_t* text, std::size_t size);
// The same checks on lines already split (control characters other than tab aside).
std::optional<FirmwareFault> CheckFirmwareLines(const FirmwareLines& lines);
// True when CheckFirmwareLines finds nothing.
bool FirmwareTextIsSound(const FirmwareLines& lines);

// The fault for a decryption result other than kDecOk, on line 1.
FirmwareFault DecryptionFault(int decryption);

// Reads and decrypts a firmware file in memory with the 16-byte key of keyFill bytes. One of
// AesDecResult (kDecCannotOpen also for a file too large to be firmware); lines holds the text
// only when the result is kDecOk. With `fault`, the whole text is checked as well.
int DecryptFirmwareFile(const std::string& path, std::uint8_t keyFill, FirmwareLines& lines,
                        std::optional<FirmwareFault>* fault = nullptr);

struct FirmwareFile {
    bool cancelled = false; // the user closed the dialog without a file
    int decryption = 0;     // AesDecResult of the chosen file
    FirmwareLines lines;
    std::optional<FirmwareFault> fault; // why the file cannot be used, if it cannot
};
// Lets the user choose a firmware file, decrypts it and checks it whole.
FirmwareFile LoadFirmwareFile(FileDialogPort& files, std::uint8_t keyFill);

enum class HeaderVerdict {
    GoOn,
    Stop,          // no "@" in the header; nothing is said
    WrongIdentity, // "Error 1030"
    WrongModel,    // "Error 1031"
    Declined,      // the user answered No to the warning
    Damaged,       // no header, or its identity is not hexadecimal
};
// The pane line of a verdict; empty for GoOn and Stop.
std::string HeaderVerdictLine(HeaderVerdict verdict);

// The warning shown when the servo's model is unknown, naming the firmware's model.
std::string FirmwareWarningText(const std::string& modelName);
constexpr int kWarningDx = 170, kWarningDy = 200;

// Checks the header against the bootloader's identity and the servo's family and name; asks
// the user through the warning dialog when the servo's model is unknown.
HeaderVerdict CheckFirmwareHeader(const FirmwareLines& lines,
                                  const std::array<std::uint8_t, 2>& bootIdentity,
                                  ServoFamily family, const std::string& servoName,
                                  DialogPort& dialogs);

} // namespace servo
