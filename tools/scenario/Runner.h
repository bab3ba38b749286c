// Runs one scenario against the real main window (offscreen) with a scripted world: the
// simulated adapter, the poll timer, the clock and, later, the dialogs.
#pragma once

#include "Script.h"
#include "app/TForm1.h"
#include "sim/SimWorld.h"

#include <memory>
#include <string>

namespace servo::scenario {

class Runner {
public:
    explicit Runner(bool trace);
    ~Runner();

    // Runs the file; 0 when every expectation holds, 1 when one fails, 2 on a script error.
    int runFile(const std::string& path);

private:
    // Thrown by a command: `expectation` false for an error in the script itself.
    struct Failure {
        std::string message;
        bool expectation = true;
    };

    void execute(const Line& line);
    void world(const Line& line);
    void expect(const Line& line);
    void servoCommand(const Line& line);

    QWidget* widget(const std::string& name);
    std::vector<std::string> paneLines();
    std::string stateValue(const std::string& field);

    bool trace_;
    sim::SimWorld world_;
    sim::RecordingClock clock_;
    sim::ScriptedTimer timer_;
    std::unique_ptr<app::TForm1> form_;
    std::size_t sentChecked_ = 0;
    std::size_t pausesChecked_ = 0;
};

} // namespace servo::scenario
