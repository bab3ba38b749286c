// Shared pieces of the fuzz targets: a check that stops the run when a property fails,
// quiet stand-ins for the ports, a private scratch folder, and the settings the harnesses
// use (the keys and patterns of the shipped settings file).
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

// Stops the run with a message: libFuzzer saves the input as a crash.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);       \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

inline const char* const kSettingsText = "[firmware]\n"
                                         "key_fill = 0x5A\n"
                                         "boot_query = B0 07 1D 5A\n"
                                         "boot_leave = 1E A7 E0\n"
                                         "[files]\n"
                                         "key = 3A 91 C4 5E 07 B2 68 DF 14 7C A0 E9 52 3B 86 0D\n"
                                         "iv = C7 25 6E 98 F1 0A 4D B3 39 E6 12 8F 5C A4 70 1B\n"
                                         "[words]\n"
                                         "access = kwzqj\n"
                                         "preview438 = pv438\n"
                                         "preview850 = pv850\n"
                                         "previewupl = pvupl\n"
                                         "progress = pgdmo\n";

inline const servo::Settings& settings() {
    static const servo::Settings s = servo::Settings::parse(kSettingsText);
    return s;
}

// One scratch folder per process, on tmpfs when there is one; removed at exit.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "servofuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        static const fs::path made = tmpl;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return made;
    }();
    return dir;
}

inline std::string scratchFile(const char* name) {
    return (scratch() / name).string();
}

inline void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) std::abort();
}

inline std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f),
                                     std::istreambuf_iterator<char>());
}

class QuietPane : public servo::MessagePane {
public:
    void appendLine(const std::string& line) override {
        lines.push_back(line);
        if (keepHistory) history.push_back(line);
    }
    void clear() override { lines.clear(); }
    void clearVisible() override {}
    std::string visibleText() const override { return typed; }
    void appendVisibleLine(const std::string&) override {}
    void repaintNow() override {}

    std::vector<std::string> lines;
    std::string typed;        // what the user typed into the visible pane
    bool keepHistory = false; // every line ever appended, clearing or not
    std::vector<std::string> history;
};

class CountingClock : public servo::Clock {
public:
    void pause(int ms) override {
        FUZZ_CHECK(ms >= 0);
        total += ms;
    }
    long long total = 0;
};

class QuietNotice : public servo::NoticePort {
public:
    void showError(const std::string&, const std::string&) override { ++count; }
    int count = 0;
};

// Answers each open and save dialog with the next queued path; an empty queue or an empty
// entry is a cancelled dialog.
class ScriptedFiles : public servo::FileDialogPort {
public:
    std::optional<std::string> openFile(const std::string&, int) override { return next(); }
    std::optional<std::string> saveFile(const std::string&, int) override { return next(); }
    std::deque<std::optional<std::string>> answers;

private:
    std::optional<std::string> next() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace fuzz
