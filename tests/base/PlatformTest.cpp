// The platform seam: UTF-8 file names, the executable's folder, the user's folders.
#include "base/Platform.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace {

namespace fs = std::filesystem;
namespace platform = servo::platform;

// The value replaces any existing one and stays set for the rest of the test process, so later
// tests in the same binary see it too.
void setVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

// The name mixes Latin, Cyrillic and CJK letters; it must come back byte for byte after
// pathFromUtf8 and then utf8FromPath.
TEST(Platform, Utf8FileNamesRoundTripAndOpen) {
    testfiles::TempDir dir;
    const std::string name = "Servo ñ-сервопривод-舵机.svo";
    const fs::path p = platform::pathFromUtf8(platform::utf8FromPath(dir.path()) + "/" + name);
    EXPECT_EQ(platform::utf8FromPath(p.filename()), name);

    std::FILE* f = platform::openFile(platform::utf8FromPath(p), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite("abc", 1, 3, f), 3u);
    std::fclose(f);
    // The same file, seen through the system's own listing.
    ASSERT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(platform::utf8FromPath(fs::directory_iterator(dir.path())->path().filename()), name);
    EXPECT_EQ(fs::file_size(p), 3u);

    // A folder cannot be created as a file, for the same reason everywhere.
    errno = 0;
    // errno is cleared just before the call, so the EISDIR seen afterwards can only have been set
    // by openFile's own failure.
    EXPECT_EQ(platform::openFile(platform::utf8FromPath(dir.path()), "wb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

// executableDir gets nullptr, so it must find the folder without argv. The binary is matched by
// its stem, which lets "base_tests" and "base_tests.exe" both count.
TEST(Platform, ExecutableDirHoldsThisTest) {
    const fs::path dir = platform::executableDir(nullptr);
    ASSERT_FALSE(dir.empty());
    bool found = false;
    for (const auto& e : fs::directory_iterator(dir))
        found = found || e.path().stem() == "base_tests";
    EXPECT_TRUE(found) << platform::utf8FromPath(dir);
}

// A relative XDG_DATA_HOME is ignored, so the data folder falls back to
// HOME/.local/share/servoprog, with backups in its "backups" subfolder. On Windows only
// LOCALAPPDATA is used.
TEST(Platform, UserFoldersFollowTheSystemsVariables) {
#ifdef _WIN32
    setVariable("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    EXPECT_EQ(platform::userBackupDir(),
              fs::path("C:\\Users\\u\\AppData\\Local\\servoprog\\backups"));
#else
    setVariable("HOME", "/home/u");
    setVariable("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(platform::userDataDir(), fs::path("/home/u/.local/share/servoprog"));
    EXPECT_EQ(platform::userBackupDir(), fs::path("/home/u/.local/share/servoprog/backups"));
#endif
}

} // namespace
