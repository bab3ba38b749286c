// servoscn: runs scenario files against the real main window with a simulated world.
//   servoscn [--trace] FILE.scn
#include "Runner.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    bool trace = false, help = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0)
            trace = true;
        else if (std::strcmp(argv[i], "--help") == 0)
            help = true;
        else if (!file && argv[i][0] != '-')
            file = argv[i];
        else
            file = nullptr, argc = 0;
    }
    if (!file || help) {
        (help ? std::cout : std::cerr)
            << "usage: servoscn [--trace] FILE.scn\n"
               "Runs a scenario against the program with a simulated adapter; exits 0 when\n"
               "every expectation holds, 1 when one fails, 2 on an error in the script.\n"
               "--trace prints every report written and read and every pane line.\n"
               "\nCommands:\n"
            << servo::scenario::Runner::commandList();
        return help ? 0 : 2;
    }
    // The window is real but never needs a screen.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A private runtime folder keeps the toolkit from warning about a missing one.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string dir = "/tmp/servoscn-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    int qargc = 1;
    QApplication app(qargc, argv);
    servo::scenario::Runner runner(trace);
    return runner.runFile(file);
}
