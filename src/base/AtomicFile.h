// Files written whole or not at all, and files read only when they are plain files.
//
// A save goes to a temporary file in the target's folder, is flushed to disk and then renamed
// over the target: a full disk, a size limit or a crash leaves the old file as it was. A read
// opens only regular files, so a pipe or a device named by mistake is refused at once instead
// of being waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace servo {

// Error codes are errno values, or this one for a pipe, device or socket.
constexpr int kNotRegularFile = -1;

// The system's reason for an error code, as a sentence without the final full stop
// ("No space left on device", "Not a regular file").
std::string FileErrorText(int error);

// Replaces the file at path with these bytes, or leaves it untouched. 0 on success, else the
// error code; the temporary file is gone either way. A new file gets the usual permissions
// (0666 less the umask), a replaced one keeps its own. A symbolic link is followed, so its
// target is replaced. A folder or a special file at path is refused. `notCreated`, when given,
// tells whether the failure came before any byte was written (the file could not be created).
int WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                        bool* notCreated = nullptr);
inline int WriteFileAtomically(const std::string& path, std::string_view text,
                               bool* notCreated = nullptr) {
    return WriteFileAtomically(path, text.data(), text.size(), notCreated);
}
inline int WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                               bool* notCreated = nullptr) {
    return WriteFileAtomically(path, bytes.data(), bytes.size(), notCreated);
}

// Opens path for binary reading if it is a regular file; never blocks on a pipe. Null with the
// error code in `error` otherwise; `size` is the file's size.
std::FILE* OpenRegularFile(const std::string& path, long long& size, int& error);

// Reads a whole regular file of at most maxBytes. 0 on success, else the error code (EFBIG
// for a larger file).
int ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t maxBytes);

} // namespace servo
