// Automatic backups: their names, how many are kept, which block is saved, and a folder that
// cannot be written; and a Save that fails part way keeping the file it would replace.
#include "FilesTestUtil.h"

#include "files/Backups.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using filestest::Bytes;
using filestest::RecordingNotice;
using filestest::TempDir;
using servo::ServoBackups;
using servo::WallTime;

// BackupNamePart drops leading and trailing blanks and turns inner blanks, slashes, backslashes
// and underscores into '-'. In the control and non-ASCII case each of the four bytes becomes one
// '-'. A name that is empty or all blanks gives "unnamed".
TEST(BackupNames, AreSafeFileNamePartsWithFamilyAndTime) {
    const struct {
        const char* servo;
        const char* part;
    } cases[] = {
        {"SRV850  ", "SRV850"}, {"  A B ", "A-B"},
        {"a/b\\c", "a-b-c"},    {"x_y", "x-y"},
        {"..", "-."},           {"\x01\x7f\xc3\xa9", "----"},
        {"", "unnamed"},        {"        ", "unnamed"},
        {"T+1.5-z", "T+1.5-z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(servo::BackupNamePart(c.servo), c.part) << c.servo;
    const WallTime t{2024, 3, 5, 7, 8, 9};
    // BackupFileName joins the cleaned name, the family number and the time as YYYYMMDD-hhmmss
    // with '_' and adds ".svo", so "SRV850**" at 850 gives "SRV850--_850_20240305-070809.svo".
    EXPECT_EQ(servo::BackupFileName("SRV850**", 850, t), "SRV850--_850_20240305-070809.svo");
    // A fourth argument of 3 puts "-3" between the time and ".svo". A second save in the same
    // second gets "-2" in the same way (see SaveTheFreshBlockOrTheLastOneReadOfTheSameServo).
    EXPECT_EQ(servo::BackupFileName("SRV850  ", 850, t, 3), "SRV850_850_20240305-070809-3.svo");
}

TEST(BackupNames, DefaultFolderFollowsXdgDataHome) {
#ifdef _WIN32
    const std::string old = getenv("LOCALAPPDATA") ? getenv("LOCALAPPDATA") : "";
    _putenv_s("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    // On Windows the folder is LOCALAPPDATA with "servoprog\backups" added.
    EXPECT_EQ(servo::DefaultBackupFolder(), "C:\\Users\\u\\AppData\\Local\\servoprog\\backups");
    _putenv_s("LOCALAPPDATA", old.c_str());
#else
    const std::string oldXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(servo::DefaultBackupFolder(), "/data/servoprog/backups");
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored, as XDG says
    // When XDG_DATA_HOME is ignored, the folder falls back to HOME plus ".local/share". That is
    // the same path the unset case gives below.
    EXPECT_EQ(servo::DefaultBackupFolder(), "/home/u/.local/share/servoprog/backups");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(servo::DefaultBackupFolder(), "/home/u/.local/share/servoprog/backups");
    setenv("HOME", oldHome.c_str(), 1);
    if (!oldXdg.empty()) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
#endif
}

// Each test gets its own TempDir. The backups folder under it does not exist at first, so
// ServoBackups has to create it on the first save.
class Backups : public ::testing::Test {
protected:
    TempDir dir;
    RecordingNotice notice;
    int second = 0;
    std::string folder = (dir / "data/servoprog/backups").string();
    // The members are declared before backups because they are initialised in declaration order
    // and backups uses folder and notice. The clock lambda reads second through this, so a test
    // changes the time in later file names by assigning second.
    ServoBackups backups{{folder, [this] { return WallTime{2024, 1, 1, 0, 0, second}; }}, notice};
    servo::LinkState link;

    // The names come in ListBackups order: newest first, and within one second the "-2" file comes
    // before the plain one.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : servo::ListBackups(folder))
            names.push_back(e.file);
        return names;
    }
};

TEST_F(Backups, SaveTheFreshBlockOrTheLastOneReadOfTheSameServo) {
    link.Family = 850;
    link.ServoName = "SRV850  ";
    // Nothing read yet: nothing to save.
    backups.saveLast(link);
    EXPECT_FALSE(fs::exists(folder));

    // remember keeps the block as the last one read for family 850 and this name without writing
    // it. saveLast writes it only because link names the same family and servo.
    const Bytes identity = testfiles::pattern(95, 1);
    backups.remember(850, "SRV850  ", identity);
    backups.saveLast(link);
    ASSERT_EQ(files(), std::vector<std::string>{"SRV850_850_20240101-000000.svo"});
    EXPECT_EQ(testfiles::readFile(backups.lastSaved()), identity);

    // A fresh read is saved and becomes the last block read.
    const Bytes fresh = testfiles::pattern(95, 2);
    // saveBlock writes at once. The clock still says second 0, so the name takes "-2" rather than
    // overwrite the first file.
    backups.saveBlock(850, "SRV850  ", fresh);
    EXPECT_EQ(files(), (std::vector<std::string>{"SRV850_850_20240101-000000-2.svo",
                                                 "SRV850_850_20240101-000000.svo"}));
    // Moving to second 1 gives saveLast a third, distinct name. lastSaved then holds the fresh
    // block, not the remembered one.
    ++second;
    backups.saveLast(link);
    EXPECT_EQ(testfiles::readFile(backups.lastSaved()), fresh);

    // Another servo on the adapter, or none identified: the old block is not theirs.
    for (auto [family, name] : {std::pair<servo::ServoFamily, const char*>{850, "OTHER   "},
                                {855, "SRV850  "},
                                {0, ""}}) {
        link.Family = family;
        link.ServoName = name;
        backups.saveLast(link);
    }
    // The three files are the two from second 0 and the one from second 1. The loop added none and
    // raised no notice.
    EXPECT_EQ(files().size(), 3u);
    EXPECT_TRUE(notice.notices.empty());
}

TEST_F(Backups, KeepTheNewestPerServoName) {
    // Each name is saved at seconds 0 to K+4, where K is kBackupsKeptPerServo.
    for (int i = 0; i < static_cast<int>(servo::kBackupsKeptPerServo) + 5; ++i) {
        second = i;
        backups.saveBlock(850, "A", testfiles::pattern(95, static_cast<std::uint32_t>(i)));
        backups.saveBlock(438, "B", testfiles::pattern(22, static_cast<std::uint32_t>(i)));
    }
    const auto list = servo::ListBackups(folder);
    ASSERT_EQ(list.size(), 2 * servo::kBackupsKeptPerServo);
    // Newest first; the oldest five of each name are gone.
    EXPECT_EQ(list.front().time, "20240101-000024");
    EXPECT_EQ(list.back().time, "20240101-000005");
    // Both names have a file at second 5, and the one of name "B" (22 bytes) comes last.
    EXPECT_EQ(list.back().bytes, 22u);
    // Files of other names in the folder are left alone.
    testfiles::writeFile(fs::path(folder) / "notes.txt", Bytes{1});
    backups.saveBlock(850, "A", testfiles::pattern(95, 99));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "notes.txt"));
}

TEST_F(Backups, AFolderThatCannotBeWrittenIsToldOnceUntilABackupIsSavedAgain) {
    fs::create_directories(dir / "data");
    // A plain file at data/servoprog makes creating the folder fail with ENOTDIR.
    testfiles::writeFile(dir / "data/servoprog", Bytes{1}); // a file where the folder would go
    backups.saveBlock(850, "A", testfiles::pattern(95, 1));
    backups.saveBlock(850, "A", testfiles::pattern(95, 2));
    // Two failed saves in a row raise only one notice.
    ASSERT_EQ(notice.notices.size(), 1u);
    EXPECT_EQ(notice.notices[0].text, "No backup of the servo's parameters was saved in \"" +
                                          folder +
                                          "\": Not a directory. The operation goes on without it.");
    // With the blocking file gone, the next save creates the folder and writes a single backup.
    fs::remove(dir / "data/servoprog");
    backups.saveBlock(850, "A", testfiles::pattern(95, 3));
    EXPECT_EQ(files().size(), 1u);
    testfiles::writeFile(dir / "data/servoprog/backups/x", Bytes{});
    fs::remove_all(dir / "data");
    testfiles::writeFile(dir / "data", Bytes{1});
    backups.saveBlock(850, "A", testfiles::pattern(95, 4));
    // The folder path is blocked again by a file at "data". The save in between succeeded, so this
    // failure is reported again.
    EXPECT_EQ(notice.notices.size(), 2u) << "told again after a backup was saved";
}

// ---- A Save that fails part way -----------------------------------------------------------

class SafeSave : public filestest::FilesFixture {};

TEST_F(SafeSave, AFailedSaveKeepsTheOldFileAndReportsWhy) {
    const auto path = dir / "servo.svo";
    const Bytes old = testfiles::pattern(95, 4);
    testfiles::writeFile(path, old);
    link.Family = servo::family::F850;
    dialogs.choose(path);
#ifdef _WIN32
    GTEST_SKIP() << "file size limits (RLIMIT_FSIZE) are POSIX";
#else
    // In a child under a size limit below the 95 bytes, with SIGXFSZ ignored as the programs
    // do: the write fails with EFBIG.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // The limit of 50 bytes is below the 95-byte image, so the write cannot finish.
        const rlimit r{50, 50};
        setrlimit(RLIMIT_FSIZE, &r);
        files.imgSaveClick(false);
        // The parent cannot see the child's copy of notice, so the child checks the text itself
        // and reports the result through its exit status.
        const bool told = notice.notices.size() == 1 &&
                          notice.notices[0].text ==
                              "Cannot write file \"" + path.string() + "\". File too large.";
        // _exit ends the child without running the copied fixture's destructors or exit handlers.
        _exit(told ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the notice names the reason";
    // The original 95 bytes must survive unchanged, and no partial or temporary file may remain
    // beside them.
    EXPECT_EQ(testfiles::readFile(path), old);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "servo.svo") << "nothing else is left";
#endif
}

} // namespace
