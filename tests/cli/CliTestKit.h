// What the command-line tests share: running the command line on a simulated bench (in this
// process, pauses recorded) or as its own process, and firmware files made the way firmware
// files are made (objcopy Intel HEX behind a header, packed by sfwpack).
#pragma once

#include "common/Process.h"
#include "common/TestFiles.h"

#include "base/Settings.h"
#include "cli/Cli.h"
#include "cli/SimDriver.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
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

using testproc::quote;

// Runs a command line; its exit code, standard output and standard error.
inline Result runProcess(const std::string& command, const TempDir& dir) {
    const std::string errPath = (dir / "stderr.txt").string();
    const testproc::Output o = testproc::run(command + " 2>" + quote(errPath));
    Result r;
    r.code = o.code;
    r.out = o.out;
    const Bytes err = testfiles::readFile(dir / "stderr.txt");
    r.err.assign(err.begin(), err.end());
#ifdef _WIN32
    r.err.erase(std::remove(r.err.begin(), r.err.end(), '\r'), r.err.end());
#endif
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
#ifdef _WIN32
    // No objcopy here: the same records from the test's writer (checked against objcopy on
    // Linux).
    const std::string text = testproc::intelHex(fw.image, 0x08000000);
    const Bytes records(text.begin(), text.end());
#else
    const Result hex = runProcess("objcopy -I binary -O ihex --change-addresses 0x08000000 " +
                                      quote((dir / "image.bin").string()) + " " +
                                      quote((dir / "image.hex").string()),
                                  dir);
    EXPECT_EQ(hex.code, 0) << hex.err;
    const Bytes records = testfiles::readFile(dir / "image.hex");
#endif
    const std::string head = "$1234SRV850  @\r\n$0800\r\n";
    Bytes plain(head.begin(), head.end());
    plain.insert(plain.end(), records.begin(), records.end());
    testfiles::writeFile(dir / "fw.txt", plain);
    fw.path = (dir / "fw.sfw").string();
    const Result pack = runProcess(testproc::program(SFWPACK_PATH) + " pack " +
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
