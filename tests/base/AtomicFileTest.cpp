// Files replaced whole or not at all, and reads of regular files only.
#include "base/AtomicFile.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".tmp") names.push_back(e.path().filename().string());
    return names;
}

#ifndef _WIN32
// Runs the write in a child process under a file size limit of `limit` bytes, with SIGXFSZ
// ignored as the programs ignore it; the error code the write gave.
int writeUnderSizeLimit(const std::string& path, const Bytes& bytes, rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(servo::WriteFileAtomically(path, bytes) & 0xFF);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST(AtomicFile, ReplacesWholeUnderANameBeyondAscii) {
    TempDir dir;
    const auto path = (dir / "параметры ñ.svo").string();
    ASSERT_EQ(servo::WriteFileAtomically(path, testfiles::pattern(95, 3)), 0);
    EXPECT_EQ(readFile(dir / "параметры ñ.svo"), testfiles::pattern(95, 3));
    ASSERT_EQ(servo::WriteFileAtomically(path, std::string_view("short")), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(servo::ReadRegularFile(path, bytes, 100), 0);
    EXPECT_EQ(bytes, (Bytes{'s', 'h', 'o', 'r', 't'}));
    EXPECT_TRUE(leftovers(dir).empty());
}

TEST(AtomicFile, ReplacesWholeAndKeepsTheOldFilesPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits, umask and symbolic links";
#else
    TempDir dir;
    const auto path = (dir / "a.svo").string();
    ASSERT_EQ(servo::WriteFileAtomically(path, testfiles::pattern(95, 1)), 0);
    EXPECT_EQ(readFile(path), testfiles::pattern(95, 1));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0666 & ~mask));

    chmod(path.c_str(), 0640);
    ASSERT_EQ(servo::WriteFileAtomically(path, std::string_view("short")), 0);
    EXPECT_EQ(readFile(path), (Bytes{'s', 'h', 'o', 'r', 't'}));
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640));

    // Through a symbolic link the link's target is replaced and the link stays.
    fs::create_symlink(path, dir / "link.svo");
    ASSERT_EQ(servo::WriteFileAtomically((dir / "link.svo").string(), std::string_view("new")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.svo"));
    EXPECT_EQ(readFile(path), (Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(leftovers(dir).empty());
#endif
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "file size limits (RLIMIT_FSIZE) and named pipes are POSIX";
#else
    TempDir dir;
    const auto path = (dir / "servo.svo").string();
    const Bytes old = testfiles::pattern(95, 7);
    writeFile(path, old);
    // A size limit (or a full disk) stops the write part way.
    EXPECT_EQ(writeUnderSizeLimit(path, testfiles::pattern(4096, 8), 1000), EFBIG);
    EXPECT_EQ(readFile(path), old);
    EXPECT_TRUE(leftovers(dir).empty());
    // Under the limit the same write goes through.
    EXPECT_EQ(writeUnderSizeLimit(path, testfiles::pattern(500, 8), 1000), 0);
    EXPECT_EQ(readFile(path), testfiles::pattern(500, 8));

    // What cannot be created at all says so, with the system's reason.
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        fs::path path;
        int error;
    } cases[] = {
        {dir / "none" / "x.svo", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "pipe", servo::kNotRegularFile},
    };
    for (const auto& c : cases) {
        bool notCreated = false;
        EXPECT_EQ(servo::WriteFileAtomically(c.path.string(), old, &notCreated), c.error) << c.path;
        EXPECT_TRUE(notCreated);
    }
    EXPECT_EQ(servo::FileErrorText(servo::kNotRegularFile), "Not a regular file");
    EXPECT_EQ(servo::FileErrorText(EFBIG), "File too large");
    EXPECT_TRUE(leftovers(dir).empty());
#endif
}

TEST(AtomicFile, OnlyRegularFilesAreOpenedForReading) {
    TempDir dir;
    writeFile(dir / "a.bin", testfiles::pattern(300, 2));
    fs::create_directory(dir / "folder");

    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(servo::ReadRegularFile((dir / "a.bin").string(), bytes, 300), 0);
    EXPECT_EQ(bytes, testfiles::pattern(300, 2));
    EXPECT_EQ(servo::ReadRegularFile((dir / "a.bin").string(), bytes, 299), EFBIG);
#ifndef _WIN32
    // A pipe with no writer would block an ordinary open; it is refused at once.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(servo::ReadRegularFile((dir / "pipe").string(), bytes, 300), servo::kNotRegularFile);
    EXPECT_EQ(servo::ReadRegularFile("/dev/zero", bytes, 300), servo::kNotRegularFile);
#else
    // A device is no regular file.
    EXPECT_EQ(servo::ReadRegularFile("NUL", bytes, 300), servo::kNotRegularFile);
#endif
    EXPECT_EQ(servo::ReadRegularFile((dir / "folder").string(), bytes, 300), EISDIR);
    EXPECT_EQ(servo::ReadRegularFile((dir / "none").string(), bytes, 300), ENOENT);

    long long size = 0;
    int error = 0;
    std::FILE* f = servo::OpenRegularFile((dir / "a.bin").string(), size, error);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 300);
    std::fclose(f);
}

} // namespace
