// servoprog-cli: the servo programmer on the command line.
#include "base/Platform.h"
#include "cli/Cli.h"
#include "cli/CliPorts.h"
#include "servoprog_version.h"

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    namespace platform = servo::platform;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("servoprog-cli %s\n", SERVOPROG_VERSION);
            return 0;
        }
    }
    // The first Ctrl-C ends `each` after the servo at hand; a second one, or a termination
    // request, ends the program, except during a firmware update: that stops after the frame
    // under way, since a servo cut off mid-frame is left with no firmware at all.
    platform::installInterruptHandler();
    platform::useUtf8Console();

    const std::string exeDir = platform::utf8FromPath(platform::executableDir(argv[0]));
    servo::cli::SleepClock clock;
    servo::cli::CliHost host{std::cout,
                             std::cerr,
                             platform::stderrIsTerminal(),
                             clock,
                             servo::Settings::loadFor(exeDir),
                             [] { return platform::interrupted(); },
                             nullptr};
    host.settingsPath = servo::Settings::locate(exeDir);
    host.backups = servo::SystemBackupPlace();
    host.stopSignal = [] { return platform::stopSignal(); };
    host.holdSignals = [](bool on) { platform::holdStops(on); };
    return servo::cli::runCli(platform::utf8Arguments(argc, argv), host);
}
