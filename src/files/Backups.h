// Automatic backups: before Write, Default and a firmware update change a servo, the block last
// read from it is saved as a plain parameter file (.svo) in the backups folder, so every change
// can be undone by opening that file and writing it. A backup that cannot be saved never stops
// the operation; the user is told by a notice.
#pragma once

#include "base/Ports.h"
#include "link/LinkState.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace servo {

// A local date and time.
struct WallTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Where backups go and the time they are named with. The program takes them from its
// environment; tests and the scenario runner use a folder of their own and a fixed time.
struct BackupPlace {
    std::string folder;            // the backups folder; empty: no backups are made
    std::function<WallTime()> now; // the local wall clock
};

// $XDG_DATA_HOME/servoprog/backups (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/servoprog/backups; %LOCALAPPDATA%\servoprog\backups on Windows. Empty when
// the system names no such folder.
std::string DefaultBackupFolder();
WallTime LocalWallTime();
// The default folder and the system's local time.
BackupPlace SystemBackupPlace();

// The newest backups kept for each servo name; older ones are removed.
constexpr std::size_t kBackupsKeptPerServo = 20;

// The servo's name as a file-name part: blanks at either end are dropped; ASCII letters, digits,
// "-", "+" and "." stay (a leading
// "." becomes "-"); every other byte (blank, "_", "/", "\", control characters, non-ASCII)
// becomes "-". An empty name is "unnamed".
std::string BackupNamePart(const std::string& servoName);
// NAME_FAMILY_YYYYMMDD-HHMMSS.svo; a second backup within the same second gets "-2" (then
// "-3", ...) before ".svo".
std::string BackupFileName(const std::string& servoName, ServoFamily family, const WallTime& at,
                           int sequence = 1);

struct BackupEntry {
    std::string path; // folder and file name
    std::string file; // the file name
    std::string name; // the name part (as BackupNamePart made it)
    ServoFamily family = family::None;
    std::string time; // "YYYYMMDD-HHMMSS"
    int sequence = 1;
    std::uintmax_t bytes = 0;
};
// The backups in the folder, newest first; files of other names are left out.
std::vector<BackupEntry> ListBackups(const std::string& folder);

class ServoBackups {
public:
    static constexpr const char* kNoticeCaption = "Program Software";
    // Every failure notice starts with this text.
    static constexpr const char* kFailedStart = "No backup of the servo's parameters was saved";

    ServoBackups(BackupPlace place, NoticePort& notice)
        : place_(std::move(place)), notice_(notice) {}

    const std::string& folder() const { return place_.folder; }

    // A block just read from the servo (the identity read, Read, the read-back after Default).
    void remember(ServoFamily family, const std::string& servoName,
                  std::span<const std::uint8_t> block);
    // Before Write: its own fresh read of the servo, remembered and saved.
    void saveBlock(ServoFamily family, const std::string& servoName,
                   std::span<const std::uint8_t> block);
    // Before Default and a firmware update (and Write from a file): the block last read, when it
    // belongs to the servo the flags show now; nothing when none was read from it.
    void saveLast(const LinkState& link);

    // The path of the last backup saved, empty when none was.
    const std::string& lastSaved() const { return lastSaved_; }

private:
    void save();
    void trim(const std::string& namePart);

    BackupPlace place_;
    NoticePort& notice_;
    ServoFamily family_ = family::None;
    std::string name_;
    std::vector<std::uint8_t> block_;
    std::string lastSaved_;
    bool failureTold_ = false; // told once until a backup is saved again
};

} // namespace servo
