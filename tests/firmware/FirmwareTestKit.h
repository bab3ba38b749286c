// The world of a firmware update in a test: an adapter that hands every bootloader report to
// a simulated bootloader and records what was written, scripted dialogs, a pane of strings, a
// counting random source, and firmware files made with the cipher component.
#pragma once

#include "common/FakePorts.h"
#include "common/StringPane.h"
#include "common/TestFiles.h"

#include "base/Ports.h"
#include "base/Settings.h"
#include "crypto/XAes.h"
#include "firmware/FirmwareText.h"
#include "firmware/FirmwareUpdate.h"
#include "link/BlockTransfer.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "sim/SimBootloader.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fwtest {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The settings of every test: the firmware key's fill byte and the two bootloader patterns.
inline constexpr std::uint8_t kKeyFill = 0x3C;
inline const char* const kSettingsText = "[firmware]\n"
                                         "key_fill = 0x3C\n"
                                         "boot_query = 9A 41 C3 07\n"
                                         "boot_leave = 5E 12 F0\n";

using testfiles::StringPane;

using ScriptedFiles = testfiles::ScriptedFileDialogs;

// The update never opens the advanced power dialog.
struct ScriptedDialogs : testfiles::ScriptedWarnings {
    ScriptedDialogs() { powerExpected = false; }
};
using CountingRandom = testfiles::CountingRandom;

class RecordingProgress : public servo::ProgressPort {
public:
    void progress(double fraction, const std::string& step) override {
        steps.push_back({fraction, step});
    }
    void finished() override { ++finishes; }
    std::vector<std::pair<double, std::string>> steps;
    int finishes = 0;
};

// An adapter with a bootloader behind it. It records every report written, answers the
// bootloader commands through the simulated bootloader and the adapter switch (0x90) with a
// plain acceptance, and refuses anything else.
class BootAdapter : public servo::HidDevice {
public:
    explicit BootAdapter(servo::sim::SimBootloader& boot) : boot_(boot) {}

    bool writeReport(const servo::ReportBytes& report) override {
        written.push_back(report);
        if (failReadAfter.count(report[1])) {
            input.push_back(std::nullopt);
            return true;
        }
        servo::ReportBytes r{};
        r[0] = 4;
        if (auto a = boot_.answer(report))
            r = *a;
        else if (report[1] == servo::cmd::AdapterConfigWrite)
            r[1] = 1;
        if (refuse.count(report[1])) r[1] = 0;
        input.push_back(r);
        return true;
    }
    ReadResult readReport(servo::ReportBytes& report, int timeoutMs) override {
        ++reads;
        timeouts.push_back(timeoutMs);
        if (input.empty()) return ReadResult::TimedOut;
        auto r = input.front();
        input.pop_front();
        if (!r) return ReadResult::Failed;
        report = *r;
        return ReadResult::Ok;
    }
    void dropPendingInput() override { input.clear(); }
    std::string productString() override { return product; }

    // The command byte of every report written, in order.
    std::vector<std::uint8_t> commands() const {
        std::vector<std::uint8_t> out;
        for (const auto& r : written)
            out.push_back(r[1]);
        return out;
    }
    std::size_t count(std::uint8_t command) const {
        std::size_t n = 0;
        for (const auto& r : written)
            n += r[1] == command;
        return n;
    }

    std::vector<servo::ReportBytes> written;
    std::vector<int> timeouts; // of every read, in order
    std::deque<std::optional<servo::ReportBytes>> input;
    std::set<std::uint8_t> failReadAfter; // the reply to these commands is lost (read fails)
    std::set<std::uint8_t> refuse;        // these commands are answered with status 0
    std::string product = "Servo Adapter";
    int reads = 0;

private:
    servo::sim::SimBootloader& boot_;
};

using testfiles::TempDir;

inline void writeBytes(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string joinLines(const Lines& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

// Packs plain text into a firmware file at `path` with the key of `fill` bytes.
inline void packFirmware(const std::string& text, const std::string& path,
                         std::uint8_t fill = kKeyFill) {
    Bytes packed;
    if (!servo::PackFirmwareText(text, fill, packed))
        throw std::runtime_error("cannot pack " + path);
    writeBytes(path, packed);
}

// An Intel HEX data record with its checksum.
inline std::string record(std::uint16_t address, const Bytes& data) {
    return servo::HexRecord(0, address, data.data(), data.size());
}

// Everything one run of the update needs, wired together: a ready adapter on a known
// family-850 servo named "SV-1234", its bootloader "V1.2" with identity 12 34, and the
// poll timer running.
struct Bench {
    servo::Settings settings = servo::Settings::parse(kSettingsText);
    servo::sim::SimBootloader boot = *servo::sim::SimBootloader::fromSettings(settings);
    servo::LinkState link;
    BootAdapter* adapter = nullptr;
    servo::sim::RecordingClock clock;
    servo::BlockLink blocks{link, clock};
    servo::sim::ScriptedTimer timer;
    StringPane pane;
    ScriptedFiles files;
    ScriptedDialogs dialogs;
    CountingRandom random;
    RecordingProgress progress;
    std::function<void()> onRead; // what the Read operation does
    int readRuns = 0;
    bool readShift = false; // the Shift state the last Read was given
    std::size_t reportsBeforeRead = 0;
    TempDir dir;
    servo::FirmwareUpdate update{link,
                                 blocks,
                                 timer,
                                 pane,
                                 files,
                                 dialogs,
                                 random,
                                 progress,
                                 clock,
                                 settings,
                                 [this](bool shift) {
                                     ++readRuns;
                                     readShift = shift;
                                     reportsBeforeRead = adapter->written.size();
                                     if (onRead) onRead();
                                 }};

    Bench() {
        auto a = std::make_unique<BootAdapter>(boot);
        adapter = a.get();
        link.Adapter = std::move(a);
        link.AdapterCheckedOut = true;
        link.AdapterReady = true;
        link.Family = servo::family::F850;
        link.ServoName = "SV-1234";
        timer.setEnabled(true);
    }

    // Scripts the open dialog to return a firmware file holding these lines.
    std::string chooseFirmware(const Lines& lines, const std::string& name = "fw.sfw") {
        return chooseFirmwareText(joinLines(lines), name);
    }
    std::string chooseFirmwareText(const std::string& text, const std::string& name = "fw.sfw") {
        const std::string path = dir / name;
        packFirmware(text, path);
        files.answers.push_back(path);
        return path;
    }

    bool leaveSent() const { return adapter->count(servo::cmd::BootLeave) > 0; }
};

// A small sound firmware text: header (also an erase line), one erase line, one data record
// and an end-of-file record: three frames.
inline Lines smallFirmware() {
    return {"$1234SV-1234 @", "$0800", record(0x0010, {1, 2, 3, 4}), ":00000001FF"};
}

} // namespace fwtest
