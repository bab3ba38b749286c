// servoprog-cli: the servo programmer on the command line.
#include "cli/Cli.h"
#include "cli/CliPorts.h"
#include "servoprog_version.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

volatile std::sig_atomic_t interrupts = 0; // Ctrl-C presses
volatile std::sig_atomic_t terminated = 0; // SIGTERM received
volatile std::sig_atomic_t holding = 0;    // a firmware update is under way

// The first Ctrl-C asks to stop after the servo at hand. A second one, or SIGTERM, ends the
// program at once, except during a firmware update: that stops after the frame under way,
// since a servo cut off mid-frame is left with no firmware at all.
extern "C" void onSignal(int signal) {
    if (signal == SIGTERM)
        terminated = 1;
    else if (interrupts < 2)
        interrupts = interrupts + 1;
    const bool hard = signal == SIGTERM || interrupts >= 2;
    if (hard && !holding) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (holding && signal == SIGINT && interrupts == 1) {
        static const char note[] =
            "\nservoprog-cli: the update goes on; Ctrl-C again stops it after the frame under "
            "way, leaving the servo without complete firmware\n";
        [[maybe_unused]] const auto n = ::write(STDERR_FILENO, note, sizeof note - 1);
    }
}

std::string exeDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) self = fs::absolute(argv0, ec);
    return self.parent_path().string();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("servoprog-cli %s\n", SERVOPROG_VERSION);
            return 0;
        }
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file size limit makes a write fail with an error to report, not end the program.
    ::signal(SIGXFSZ, SIG_IGN);

    servo::cli::SleepClock clock;
    servo::cli::CliHost host{std::cout,
                             std::cerr,
                             ::isatty(STDERR_FILENO) == 1,
                             clock,
                             servo::Settings::loadFor(exeDir(argv[0])),
                             [] { return interrupts != 0 || terminated != 0; },
                             nullptr};
    host.settingsPath = servo::Settings::locate(exeDir(argv[0]));
    host.backups = servo::SystemBackupPlace();
    host.stopSignal = [] { return terminated ? SIGTERM : interrupts >= 2 ? SIGINT : 0; };
    host.holdSignals = [](bool on) { holding = on ? 1 : 0; };
    return servo::cli::runCli(std::vector<std::string>(argv + 1, argv + argc), host);
}
