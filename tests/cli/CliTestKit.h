// What the command-line tests share: running the command line on a simulated bench (in this
// process, pauses recorded) or as its own process, and firmware files made the way firmware
// files are made (objcopy Intel HEX behind a header, packed by sfwpack).
#pragma once

#include "common/TestFiles.h"

#include "base/Settings.h"
#include "cli/Cli.h"
#include "cli/SimDriver.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace clitest {

using testfiles::Bytes;
using testfiles::TempDir;

struct Result {
    int code = -1;
    std::string out, err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its exit code, standard output and standard error.
inline Result runProcess(const std::string& command, const TempDir& dir) {
    const std::string errPath = (dir / "stderr.txt").string();
    Result r;
    std::FILE* p = popen((command + " 2>" + quote(errPath)).c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), buf.size(), p))
        r.out += buf.data();
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = testfiles::readFile(errPath);
    r.err.assign(err.begin(), err.end());
    return r;
}

// The settings file that ships with the program.
inline servo::Settings shippedSettings() {
    return servo::Settings::load(SERVOPROG_INI).value_or(servo::Settings{});
}

// A bench: one simulated world kept across runs, as one adapter on the desk is used by several
// commands in a row. Runs go through the command line's entry with --sim and recorded pauses.
struct Bench {
    servo::sim::RecordingClock clock;
    servo::cli::SimDriver sim;
    servo::Settings settings = shippedSettings();
    std::function<bool()> interrupted;
    servo::BackupPlace backups; // none unless a test gives a folder
    std::function<int()> stopSignal;
    std::function<void(bool)> holdSignals;

    Result run(std::vector<std::string> args, bool terminal = false) {
        std::ostringstream out, err;
        servo::cli::CliHost host{out, err, terminal, clock, settings, interrupted, &sim};
        host.backups = backups;
        host.stopSignal = stopSignal;
        host.holdSignals = holdSignals;
        args.insert(args.begin(), "--sim");
        Result r;
        r.code = servo::cli::runCli(args, host);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // The servo in the adapter; there is one once a run has plugged it.
    servo::sim::SimServo& servo() {
        if (!sim.world().servo()) throw std::logic_error("no servo in the simulated adapter");
        return *sim.world().servo();
    }
};

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A firmware binary, its Intel HEX from objcopy (with an extended-address record, as for a
// flash at 0x08000000), behind a header for the simulated servo ("SRV850", bootloader identity
// 12 34) and one erase line, packed by sfwpack with the shipped settings' key.
struct Firmware {
    Bytes image;
    std::string path;
};

inline Firmware makeFirmware(const TempDir& dir, std::size_t size = 4096) {
    Firmware fw;
    fw.image = testfiles::pattern(size, 29);
    testfiles::writeFile(dir / "image.bin", fw.image);
    const Result hex = runProcess("objcopy -I binary -O ihex --change-addresses 0x08000000 " +
                                      quote((dir / "image.bin").string()) + " " +
                                      quote((dir / "image.hex").string()),
                                  dir);
    EXPECT_EQ(hex.code, 0) << hex.err;
    const Bytes records = testfiles::readFile(dir / "image.hex");
    const std::string head = "$1234SRV850  @\r\n$0800\r\n";
    Bytes plain(head.begin(), head.end());
    plain.insert(plain.end(), records.begin(), records.end());
    testfiles::writeFile(dir / "fw.txt", plain);
    fw.path = (dir / "fw.sfw").string();
    const Result pack = runProcess(quote(SFWPACK_PATH) + " pack " +
                                       quote((dir / "fw.txt").string()) + " " + quote(fw.path),
                                   dir);
    EXPECT_EQ(pack.code, 0) << pack.err;
    return fw;
}

// The bytes a simulated bootloader holds at addresses 0 .. size-1; empty when any is missing.
inline Bytes flashOf(const servo::sim::SimServo& servo, std::size_t size) {
    Bytes out;
    if (!servo.boot) return out;
    const auto& flash = servo.boot->flash();
    if (flash.size() != size) return out;
    for (std::size_t a = 0; a < size; ++a) {
        auto it = flash.find(static_cast<std::uint16_t>(a));
        if (it == flash.end()) return {};
        out.push_back(it->second);
    }
    return out;
}

} // namespace clitest
