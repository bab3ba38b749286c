// The firmware file: choosing it, decrypting it into lines in memory, checking the whole
// text before anything is erased, and checking its header against the bootloader and the
// servo on the adapter.
#pragma once

#include "base/Ports.h"
#include "link/LinkState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace servo {

// The open dialog's entries; the firmware entry is the second.
constexpr const char* kFirmwareFileFilter = "Servo config file(*.svo)|*.svo|Servo firewire "
                                            "file(*.sfw)|*.sfw|Servo config file(*.svc)|*.svc";
constexpr int kFirmwareFilterIndex = 2;
// Firmware files are a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFirmwareFileBytes = 16u << 20;

// The decrypted text as lines; line 0 is the header.
using FirmwareLines = std::vector<std::string>;

// Splits single-byte text at CR, LF or CR LF. A break at the very end makes no empty last
// line; a zero byte ends the text.
FirmwareLines SplitFirmwareText(const std::uint8_t* text, std::size_t size);

// Reads and decrypts a firmware file in memory with the 16-byte key of keyFill bytes. One of
// AesDecResult (kDecCannotOpen also for a file too large to be firmware); lines holds the text
// only when the result is kDecOk.
int DecryptFirmwareFile(const std::string& path, std::uint8_t keyFill, FirmwareLines& lines);

struct FirmwareFile {
    bool cancelled = false; // the user closed the dialog without a file
    int decryption = 0;     // AesDecResult of the chosen file
    FirmwareLines lines;
};
// Lets the user choose a firmware file and decrypts it.
FirmwareFile LoadFirmwareFile(FileDialogPort& files, std::uint8_t keyFill);

// True when every line the update would use can be used: at least one line, hexadecimal
// characters 2-5 in the header, hexadecimal erase lines, and data records that are sound
// Intel HEX (correct checksum, at most kMaxRecordData data bytes).
bool FirmwareTextIsSound(const FirmwareLines& lines);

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
