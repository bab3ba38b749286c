// The firmware update behind the "UPF" button: stops the poll, asks the bootloader for its
// version, lets the user choose and checks a firmware file, agrees a session key, streams
// the file's erase lines and data records as scrambled frames, and lets the poll find the
// servo again.
#pragma once

#include "base/Outcome.h"
#include "base/Ports.h"
#include "base/Settings.h"
#include "firmware/BootFrames.h"
#include "firmware/BootLink.h"
#include "link/BlockTransfer.h"
#include "link/LinkState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace servo {

// What the update needs from section [firmware] of the settings file.
struct FirmwareSettings {
    std::uint8_t keyFill = 0; // key_fill: every byte of the firmware-file key
    BootQueryPattern query{}; // boot_query
    BootLeavePattern leave{}; // boot_leave
};
// The settings, or empty with `bad` naming the keys that are missing or malformed.
std::optional<FirmwareSettings> ReadFirmwareSettings(const Settings& settings, std::string& bad);

class FirmwareUpdate {
public:
    // readOperation runs the Read button's operation with the Shift state of the update's
    // click (used on adapters that must be switched before the update).
    FirmwareUpdate(LinkState& link, BlockLink& blocks, PollTimer& timer, MessagePane& pane,
                   FileDialogPort& files, DialogPort& dialogs, RandomPort& random,
                   ProgressPort& progress, Clock& clock, const Settings& settings,
                   std::function<void(bool shift)> readOperation)
        : link_(link), blocks_(blocks), timer_(timer), pane_(pane), files_(files),
          dialogs_(dialogs), random_(random), progress_(progress), clock_(clock),
          settings_(settings), readOperation_(std::move(readOperation)) {}

    // The whole update; the outcome is told in the pane and by the poll timer's state. shift is
    // the Shift state of the click, passed on to the Read it may run.
    Outcome imgUPFClick(bool shift = false);
    // Saves a backup of the servo's block before the first report.
    void setBackup(std::function<void()> backup) { backup_ = std::move(backup); }
    // Asked after each line is sent; true leaves the bootloader there, with nothing logged.
    void setStopRequest(std::function<bool()> stop) { stop_ = std::move(stop); }

private:
    Outcome run(const FirmwareSettings& fw, bool shift);
    // Streams every line; Refused after a frame that was not acknowledged (already logged),
    // Cancelled when the stop request ended it between frames.
    Outcome streamLines(BootLink& boot, const std::vector<std::string>& lines,
                        const BootSessionKey& key);
    // Scrambles and sends one frame; true when its acknowledgement came back as expected.
    // reply holds the byte that came back (0 when none did).
    bool sendFrame(BootLink& boot, BootFrameBytes frame, const BootSessionKey& key,
                   std::uint8_t expected, std::uint8_t& reply);
    // Leaves the bootloader and tells the user to check the connection; the poll stays off.
    void abandon(BootLink& boot);
    // Starts the poll again, while the adapter is still ready.
    void resumePoll();
    void log(const std::string& line) { pane_.appendLine(line); }

    LinkState& link_;
    BlockLink& blocks_;
    PollTimer& timer_;
    MessagePane& pane_;
    FileDialogPort& files_;
    DialogPort& dialogs_;
    RandomPort& random_;
    ProgressPort& progress_;
    Clock& clock_;
    const Settings& settings_;
    std::function<void(bool shift)> readOperation_;
    std::function<void()> backup_;
    std::function<bool()> stop_;
};

} // namespace servo
