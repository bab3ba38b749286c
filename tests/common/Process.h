// Running a program of the build (sfwpack, servoprog-cli) or a host tool as a process from a
// test, on POSIX shells and on Windows' cmd (also under Wine), and Intel HEX made the way
// firmware files are made.
#pragma once

#include "base/Hex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace testproc {

// One argument, quoted for the command interpreter.
inline std::string quote(const std::string& s) {
#ifdef _WIN32
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\\\"") : std::string(1, c);
    return q + "\"";
#else
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
}

// A program of the build named by its path in the build tree, quoted. Under Wine the build
// tree's absolute POSIX path is found on drive Z:.
inline std::string program(const std::string& path) {
#ifdef _WIN32
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return quote(p);
#else
    return quote(path);
#endif
}

struct Output {
    int code = -1;   // the exit code, -1 when the program did not end normally
    std::string out; // standard output
};

// Runs a command line; redirections such as 2>&1 or 2>FILE may be part of it.
inline Output run(const std::string& command) {
    Output r;
#ifdef _WIN32
    // cmd /c drops the first and the last quote of a line that starts with one: one more pair
    // keeps the quoting of the program's name and arguments.
    // The wide form keeps arguments beyond the ANSI code page (UTF-8 in, UTF-16 to cmd).
    const std::string line = "\"" + command + "\"";
    const std::wstring wide =
        std::filesystem::path(std::u8string(line.begin(), line.end())).wstring();
    std::FILE* p = _wpopen(wide.c_str(), L"rb");
#else
    std::FILE* p = popen(command.c_str(), "r");
#endif
    if (!p) return r;
    std::array<char, 512> buf;
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
#ifdef _WIN32
    r.code = _pclose(p);
    // Text written by a program in text mode has CR LF line ends on Windows.
    std::string text;
    for (std::size_t i = 0; i < r.out.size(); ++i)
        if (!(r.out[i] == '\r' && i + 1 < r.out.size() && r.out[i + 1] == '\n')) text += r.out[i];
    r.out = text;
#else
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return r;
}

// Intel HEX of `bytes` at address `base` (0, or 1 MiB and above, where objcopy writes linear
// rather than segment addresses), exactly as `objcopy -I binary -O ihex
// --change-addresses BASE` writes it: an extended linear address record where the upper 16
// bits of the address change (also first, when they are not 0), data records of 16 bytes
// that do not cross a 64 KiB boundary, a start linear address record (the base) when the
// base is not 0, and the end-of-file record; CR LF line ends.
inline std::string intelHex(const std::vector<std::uint8_t>& bytes, std::uint32_t base = 0) {
    std::string out;
    auto record = [&](std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                      std::size_t n) {
        std::vector<std::uint8_t> r = {static_cast<std::uint8_t>(n),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address), type};
        r.insert(r.end(), data, data + n);
        std::uint8_t sum = 0;
        for (std::uint8_t b : r)
            sum = static_cast<std::uint8_t>(sum + b);
        r.push_back(static_cast<std::uint8_t>(-sum));
        out += ':' + servo::HexBytes(r, '\0') + "\r\n";
    };
    std::uint32_t upper = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint32_t address = base + static_cast<std::uint32_t>(at);
        if ((address >> 16) != upper) {
            upper = address >> 16;
            const std::uint8_t ext[2] = {static_cast<std::uint8_t>(upper >> 8),
                                         static_cast<std::uint8_t>(upper)};
            record(4, 0, ext, 2);
        }
        const std::size_t toBoundary = 0x10000 - (address & 0xFFFF);
        const std::size_t n = std::min({std::size_t{16}, bytes.size() - at, toBoundary});
        record(0, static_cast<std::uint16_t>(address), bytes.data() + at, n);
        at += n;
    }
    if (base != 0) { // the start address, moved with the data
        const std::uint8_t start[4] = {
            static_cast<std::uint8_t>(base >> 24), static_cast<std::uint8_t>(base >> 16),
            static_cast<std::uint8_t>(base >> 8), static_cast<std::uint8_t>(base)};
        record(5, 0, start, 4);
    }
    record(1, 0, nullptr, 0);
    return out;
}

} // namespace testproc
