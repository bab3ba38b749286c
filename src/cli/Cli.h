// The command-line programmer: one Programmer with the command line's own ports, driven by
// one command. main() supplies the real streams, clock and settings; tests supply their own.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"
#include "files/Backups.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace servo::cli {

class SimDriver;

// Exit codes.
enum Exit : int {
    kDone = 0,     // done
    kRefused = 1,  // the device or the servo refused
    kBadInput = 2, // bad arguments or file
    kNoDevice = 3, // no adapter or no servo
};

struct CliHost {
    std::ostream& out;          // results: text, or JSON with --json
    std::ostream& err;          // errors, notes, the log with -v, progress
    bool errIsTerminal = false; // progress as a bar rather than plain lines
    Clock& clock;               // pauses of the protocol and between poll ticks
    Settings settings;
    std::function<bool()> interrupted; // true once the user asked to stop (Ctrl-C)
    SimDriver* sim = nullptr; // the simulated world for --sim; a run makes its own when empty
    // Microseconds of a monotonic clock for the report trace (--trace); empty: the system's
    // steady clock, or the pauses counted with --sim-instant.
    std::function<long long()> micros = {};
    std::string settingsPath = {}; // the settings file in use, for the doctor; empty: none
    BackupPlace backups = {};      // where backups go; no folder: none are made
    // 0, or the signal (SIGINT for a second Ctrl-C, SIGTERM) that asks a firmware update to
    // stop after the frame under way.
    std::function<int()> stopSignal = {};
    // While true, a second Ctrl-C or a SIGTERM does not end the process (during an update).
    std::function<void(bool)> holdSignals = {};
};

// The help text, generated from the definitions of the options.
std::string Usage();

// Runs one command line (without the program name); the exit code.
int runCli(const std::vector<std::string>& args, CliHost& host);

} // namespace servo::cli
