// Runs scenarios against the real main window (offscreen) with a scripted world: reads the
// script line by line and runs each command from the tables of Commands.h on its Scene.
#pragma once

#include "Scene.h"
#include "Script.h"

#include <iosfwd>
#include <string>

namespace servo::scenario {

class Runner {
public:
    explicit Runner(bool trace);

    // Runs the file; 0 when every expectation holds, 1 when one fails, 2 on a script error.
    int runFile(const std::string& path);
    // The same for a script read from `in`; failures are reported on `err` as NAME:LINE.
    int run(std::istream& in, const std::string& name, std::ostream& err);
    // Runs one command line; the result as for run, with the failure's text in `report`.
    int step(const std::string& text, std::string& report);

    // Every command with its usage, one a line, as `servoscn --help` prints them.
    static std::string commandList();

    // The world and the window, for harnesses that check more than a script says.
    app::MainWindow& form() { return *scene_.form; }
    sim::SimWorld& world() { return scene_.world; }
    PollTimer& timer() { return scene_.timer; }

private:
    // Runs one line: 0, or 1 / 2 with the failure's text in `report`.
    int runLine(const Line& line, std::string& report);
    void execute(const Line& line);

    Scene scene_;
};

} // namespace servo::scenario
