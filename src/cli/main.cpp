// servoprog-cli: the servo programmer on the command line.
#include "base/Platform.h"
#include "cli/Cli.h"
#include "cli/CliPorts.h"

#include <iostream>

int main(int argc, char** argv) {
    namespace platform = servo::platform;
    // The first Ctrl-C ends `each` after the servo at hand; a second one ends the program.
    platform::installInterruptHandler();
    platform::useUtf8Console();

    servo::cli::SleepClock clock;
    servo::cli::CliHost host{
        std::cout,
        std::cerr,
        platform::stderrIsTerminal(),
        clock,
        servo::Settings::loadFor(platform::utf8FromPath(platform::executableDir(argv[0]))),
        [] { return platform::interrupted(); },
        nullptr};
    return servo::cli::runCli(platform::utf8Arguments(argc, argv), host);
}
