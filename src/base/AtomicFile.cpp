/*
 * Reads and replaces files by name, with one set of steps for Windows and one for POSIX.
 * WriteFileAtomically writes the data into a new temporary file in the target's folder, forces it
 * to disk, then renames it over the target. A reader therefore sees either the old file or the
 * whole new one. On failure after the temporary exists, the temporary is removed and an errno
 * value or kNotRegularFile is returned. OpenRegularFile opens only regular files and reports their
 * size, and ReadRegularFile reads one whole under a byte limit.
 */
#include "base/AtomicFile.h"

#include "base/Platform.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace servo {

#ifdef _WIN32
namespace {

namespace fs = std::filesystem;

// The errno value closest to a Windows error.
int errnoOf(DWORD error) {
    // Windows errors not listed here all become EIO.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}

// A new file beside the target that no one else uses, opened for writing; null with errno set
// on failure.
std::FILE* createTemporary(const fs::path& target, fs::path& name) {
    static unsigned counter = 0;
    // _O_EXCL makes a name already in use fail with EEXIST; the loop then tries the next counter,
    // up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Beside the target, so the final move stays in one folder. For servo.ini in process 4242
        // the first try is ".servo.ini.4242-1.tmp".
        name = target.parent_path() /
               (L"." + target.filename().wstring() + L"." + std::to_wstring(_getpid()) + L"-" +
                std::to_wstring(++counter) + L".tmp");
        const int fd =
            _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            std::FILE* f = _fdopen(fd, "wb");
            if (!f) _close(fd);
            return f;
        }
        // Any error other than a taken name ends the attempts at once.
        if (errno != EEXIST) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

// Writes the file through a temporary beside it; `early` stays true while nothing was made.
int replaceFile(const std::string& path, const void* data, std::size_t size, bool& early) {
    const fs::path target = platform::pathFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Refused before anything is created, so `early` stays true.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
    struct _stat64 old {};
    if (exists && _wstat64(target.c_str(), &old) == 0 && !(old.st_mode & _S_IFREG))
        return kNotRegularFile;

    fs::path temporary;
    std::FILE* f = createTemporary(target, temporary);
    if (!f) return errno;
    // From here a temporary exists, so the caller learns that a failure came after creation.
    early = false;
    int error = 0;
    // A size of 0 skips the write and leaves an empty file. A short write that set no errno
    // reports EIO.
    if (size > 0 && std::fwrite(data, 1, size, f) != size) error = errno ? errno : EIO;
    if (!error && std::fflush(f) != 0) error = errno ? errno : EIO;
    // _commit forces the written data to the disk before the move.
    if (!error && _commit(_fileno(f)) != 0) error = errno;
    // fclose runs even after an earlier error so the handle is released, but its own error counts
    // only when none came before.
    if (std::fclose(f) != 0 && !error) error = errno ? errno : EIO;
    // REPLACE_EXISTING overwrites the target; WRITE_THROUGH returns only once the move is on the
    // disk.
    if (!error && !MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = errnoOf(GetLastError());
    if (error) {
        // Removed on any failure, so no ".tmp" file is left beside the target.
        _wremove(temporary.c_str());
        return error;
    }
    return 0;
}

} // namespace

std::FILE* OpenRegularFile(const std::string& path, long long& size, int& error) {
    error = 0;
    const fs::path name = platform::pathFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A path that names nothing becomes ENOENT through errnoOf.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = errnoOf(GetLastError());
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = EISDIR;
        return nullptr;
    }
    std::FILE* f = platform::openPath(name, "rb");
    if (!f) {
        error = errno;
        return nullptr;
    }
    // The type and size are read from the open handle, the same file that is returned.
    struct _stat64 st {};
    if (_fstat64(_fileno(f), &st) != 0)
        error = errno;
    else if (!(st.st_mode & _S_IFREG))
        error = kNotRegularFile;
    if (error) {
        std::fclose(f);
        return nullptr;
    }
    size = static_cast<long long>(st.st_size);
    return f;
}

#else
// POSIX: file names are the program's UTF-8 bytes as they are.
namespace {

// The file a path names, through any symbolic links; the path itself when it names nothing
// yet (or a link to nothing: the link is then replaced).
std::string resolved(const std::string& path) {
    struct stat st {};
    // A path that is not a link, or that lstat cannot read, is used as it is.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    // realpath follows the whole chain, so the real file is replaced and the link kept. realpath
    // fails on a link to nothing, and the link itself is then replaced.
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

// For "a.ini" this gives ".", for "/a.ini" it gives "/", and for "cfg/a.ini" it gives "cfg".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked; the loop goes on from where it stopped and
        // retries after an interrupting signal.
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside the target that no one else uses; -1 with errno set on failure.
int createTemporary(const std::string& target, std::string& name) {
    const std::string folder = folderOf(target);
    const auto slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + "." + std::to_string(::getpid()) + "-" +
               std::to_string(++counter) + ".tmp";
        // The new file's mode is 0666 less the umask; an existing target's mode is copied later by
        // fchmod.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Success, or any error other than a taken name, returns at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes the file through a temporary beside it; `early` stays true while nothing was made.
int replaceFile(const std::string& path, const void* data, std::size_t size, bool& early) {
    const std::string target = resolved(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    if (exists && !S_ISREG(old.st_mode)) return kNotRegularFile;

    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) return errno;
    early = false;
    int error = 0;
    // Copies the old file's permission bits, setuid, setgid and sticky included, so the
    // replacement keeps them.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (!error && !writeAll(fd, data, size)) error = errno;
    // fsync comes before the rename, so the name never points at data that is not yet on the disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    // Within one folder, rename replaces the target in a single step.
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is ignored: the file is already in place, and 0 is
    // returned.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace

std::FILE* OpenRegularFile(const std::string& path, long long& size, int& error) {
    error = 0;
    // Non-blocking, so that opening a pipe with no writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    if (error) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    size = static_cast<long long>(st.st_size);
    return f;
}

#endif

int WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                        bool* notCreated) {
    bool unused = false;
    // With no caller flag, the flag is written into a local instead.
    bool& early = notCreated ? *notCreated : unused;
    early = true;
    // An empty path is refused without touching the disk, so `*notCreated` stays true.
    if (path.empty()) return ENOENT;
    return replaceFile(path, data, size, early);
}

std::string FileErrorText(int error) {
    // kNotRegularFile is not an errno value, so it gets its own text.
    if (error == kNotRegularFile) return "Not a regular file";
    return std::strerror(error);
}

int ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t maxBytes) {
    bytes.clear();
    long long size = 0;
    int error = 0;
    // The unique_ptr closes the stream on every return path below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenRegularFile(path, size, error),
                                                      &std::fclose);
    if (!f) return error;
    // Checked before any allocation: with maxBytes 1024, a 2000-byte file returns EFBIG and
    // `bytes` stays empty.
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return EFBIG;
    bytes.resize(static_cast<std::size_t>(size));
    // A short read, for example from a file that shrank after fstat, clears `bytes`. It reports
    // errno if the stream shows an error, and EIO otherwise.
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        bytes.clear();
        return std::ferror(f.get()) ? (errno ? errno : EIO) : EIO;
    }
    return 0;
}

} // namespace servo
