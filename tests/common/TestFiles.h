// Files for tests: a private temporary folder per test, whole-file reads and writes, and
// deterministic non-trivial bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testfiles {

// A file name written in UTF-8 (source text) as a path on every system.
inline std::filesystem::path u8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const Bytes& data) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Deterministic non-trivial bytes.
inline Bytes pattern(std::size_t n, std::uint32_t seed = 1) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

// A path that also reads as UTF-8 text, as the program's interfaces take file names: the same
// as std::filesystem::path on POSIX; on Windows, where a path is wide, string() and c_str()
// give the UTF-8 text.
class TestPath : public std::filesystem::path {
public:
    TestPath(std::filesystem::path p) : std::filesystem::path(std::move(p)), utf8_(toUtf8(*this)) {}
    operator std::string() const { return utf8_; }
    const std::string& string() const { return utf8_; }
    const char* c_str() const { return utf8_.c_str(); }

private:
    static std::string toUtf8(const std::filesystem::path& p) {
        const std::u8string s = p.u8string();
        return std::string(s.begin(), s.end());
    }
    std::string utf8_;
};

// A fresh, empty folder for one test, removed with it.
class TempDir {
public:
    TempDir() {
        // A name nobody has taken: create_directory is false when the folder exists.
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "servotest-%08x", seed());
            std::error_code ec;
            if (std::filesystem::create_directory(base / name, ec)) {
                path_ = base / name;
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TestPath operator/(const std::string& name) const { return TestPath(path_ / u8(name)); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testfiles
