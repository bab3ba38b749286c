/*
 * Names, lists, writes and prunes backup files of a servo's block, one .svo file per save in a
 * single folder. File names carry a sanitised servo name, the family and a local timestamp, with a
 * sequence suffix when that second is already taken. parseFileName reads this pattern back so that
 * ListBackups can sort the files newest first. ServoBackups keeps the last block given to remember
 * or saveBlock, along with its family and name. save writes that block, shows one error notice per
 * run of failures, and then has trim delete that name's oldest files beyond kBackupsKeptPerServo.
 */
#include "files/Backups.h"

#include "base/AtomicFile.h"
#include "base/Platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace servo {
namespace fs = std::filesystem;

namespace {

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string timeText(const WallTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

// NAME_FAMILY_YYYYMMDD-HHMMSS[-N].svo, or false.
bool parseFileName(const std::string& file, BackupEntry& e) {
    constexpr const char* kExt = ".svo";
    if (file.size() < 5 || file.compare(file.size() - 4, 4, kExt) != 0) return false;
    const std::string stem = file.substr(0, file.size() - 4);
    const auto first = stem.find('_');
    const auto second = first == std::string::npos ? first : stem.find('_', first + 1);
    // BackupNamePart never emits '_', so the first '_' ends the name; an empty name, with first at
    // 0, is refused.
    if (first == 0 || second == std::string::npos) return false;
    const std::string fam = stem.substr(first + 1, second - first - 1);
    std::string rest = stem.substr(second + 1);
    // rest must begin with YYYYMMDD-HHMMSS, which is 15 characters; the family must be one to four
    // digits.
    if (!allDigits(fam) || fam.size() > 4 || rest.size() < 15) return false;
    const std::string date = rest.substr(0, 8), clock = rest.substr(9, 6);
    if (!allDigits(date) || rest[8] != '-' || !allDigits(clock)) return false;
    int sequence = 1;
    if (rest.size() > 15) {
        const std::string n = rest.substr(16);
        if (rest[15] != '-' || !allDigits(n) || n.size() > 6) return false;
        sequence = std::atoi(n.c_str());
        // Sequence 1 is written without a suffix, so an explicit "-1" or "-0" is refused and each
        // save has only one name form.
        if (sequence < 2) return false;
    }
    e.file = file;
    e.name = stem.substr(0, first);
    e.family = std::atoi(fam.c_str());
    e.time = rest.substr(0, 15);
    e.sequence = sequence;
    return true;
}

} // namespace

std::string DefaultBackupFolder() {
    return platform::utf8FromPath(platform::userBackupDir());
}

WallTime LocalWallTime() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
#ifdef _WIN32
    localtime_s(&t, &now);
#else
    localtime_r(&now, &t);
#endif
    // tm counts years from 1900 and months from 0.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

BackupPlace SystemBackupPlace() {
    return {DefaultBackupFolder(), &LocalWallTime};
}

std::string BackupNamePart(const std::string& servoName) {
    // Stored names are padded with "*", shown as blanks: the padding is no part of the name.
    const auto first = servoName.find_first_not_of(' ');
    const std::string trimmed =
        first == std::string::npos
            ? std::string{}
            : servoName.substr(first, servoName.find_last_not_of(' ') - first + 1);
    std::string part;
    for (const char ch : trimmed) {
        const auto c = static_cast<unsigned char>(ch);
        // Only ASCII letters, digits, '-' and '+' pass, plus '.' once a character has been kept;
        // everything else becomes '-'. So "  Mk 1.2 " gives "Mk-1.2" and ".x" gives "-x".
        const bool kept =
            c < 0x80 && (std::isalnum(c) || c == '-' || c == '+' || (c == '.' && !part.empty()));
        part += kept ? ch : '-';
    }
    return part.empty() ? "unnamed" : part;
}

std::string BackupFileName(const std::string& servoName, ServoFamily family, const WallTime& at,
                           int sequence) {
    std::string file =
        BackupNamePart(servoName) + "_" + std::to_string(family) + "_" + timeText(at);
    if (sequence > 1) file += "-" + std::to_string(sequence);
    return file + ".svo";
}

std::vector<BackupEntry> ListBackups(const std::string& folder) {
    std::vector<BackupEntry> list;
    std::error_code ec;
    if (folder.empty()) return list;
    for (fs::directory_iterator it(platform::pathFromUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        BackupEntry e;
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) ||
            !parseFileName(platform::utf8FromPath(it->path().filename()), e))
            continue;
        e.path = platform::utf8FromPath(it->path());
        e.bytes = it->file_size(fileEc);
        list.push_back(std::move(e));
    }
    // The time text is fixed-width digits, so string order is time order: newest first, and within
    // one second the higher sequence first.
    std::sort(list.begin(), list.end(), [](const BackupEntry& a, const BackupEntry& b) {
        if (a.time != b.time) return a.time > b.time;
        if (a.sequence != b.sequence) return a.sequence > b.sequence;
        return a.file < b.file;
    });
    return list;
}

void ServoBackups::remember(ServoFamily family, const std::string& servoName,
                            std::span<const std::uint8_t> block) {
    family_ = family;
    name_ = servoName;
    block_.assign(block.begin(), block.end());
}

void ServoBackups::saveBlock(ServoFamily family, const std::string& servoName,
                             std::span<const std::uint8_t> block) {
    remember(family, servoName, block);
    save();
}

void ServoBackups::saveLast(const LinkState& link) {
    // A servo swapped for another, or one the poll could not identify, has no block read yet.
    if (block_.empty() || link.Family == family::None || link.Family != family_ ||
        link.ServoName != name_)
        return;
    save();
}

void ServoBackups::save() {
    if (place_.folder.empty() || block_.empty()) return;
    // A place without a clock falls back to the local time.
    const WallTime at = place_.now ? place_.now() : LocalWallTime();
    int error = 0;
    std::error_code ec;
    fs::create_directories(platform::pathFromUtf8(place_.folder), ec);
    if (ec) error = ec.value();
    std::string path;
    // Tries sequence 1, 2 and so on until a free name takes the write, or an existing file with
    // the same bytes ends the loop as a success. After 1000 taken names, EEXIST ends the loop.
    for (int sequence = 1; !error; ++sequence) {
        path = place_.folder + "/" + BackupFileName(name_, family_, at, sequence);
        std::vector<std::uint8_t> existing;
        if (!fs::exists(platform::pathFromUtf8(path), ec)) {
            error = WriteFileAtomically(path, block_);
            break;
        }
        // The same bytes saved within the same second need no second copy.
        if (ReadRegularFile(path, existing, block_.size()) == 0 && existing == block_) break;
        if (sequence > 999) error = EEXIST;
    }
    // failureTold_ keeps repeated failures to a single notice until a save succeeds and clears it.
    if (error) {
        if (!failureTold_)
            notice_.showError(kNoticeCaption, std::string(kFailedStart) + " in \"" + place_.folder +
                                                  "\": " + FileErrorText(error) +
                                                  ". The operation goes on without it.");
        failureTold_ = true;
        return;
    }
    failureTold_ = false;
    lastSaved_ = path;
    // Pruning matches on the name part alone, so backups of servos whose names sanitise alike, of
    // any family, share one count.
    trim(BackupNamePart(name_));
}

void ServoBackups::trim(const std::string& namePart) {
    std::size_t kept = 0;
    for (const auto& e : ListBackups(place_.folder)) {
        if (e.name != namePart) continue;
        // ListBackups gives newest first, so the first kBackupsKeptPerServo matches stay and every
        // older one is removed; removal errors are ignored.
        if (++kept <= kBackupsKeptPerServo) continue;
        std::error_code ec;
        fs::remove(platform::pathFromUtf8(e.path), ec);
    }
}

} // namespace servo
