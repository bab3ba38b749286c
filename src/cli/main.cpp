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

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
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
    // The first Ctrl-C ends `each` after the servo at hand; a second one ends the program.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    servo::cli::SleepClock clock;
    servo::cli::CliHost host{std::cout,
                             std::cerr,
                             ::isatty(STDERR_FILENO) == 1,
                             clock,
                             servo::Settings::loadFor(exeDir(argv[0])),
                             [] { return interrupted != 0; },
                             nullptr};
    return servo::cli::runCli(std::vector<std::string>(argv + 1, argv + argc), host);
}
