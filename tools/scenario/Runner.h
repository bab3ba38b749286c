// Runs one scenario against the real main window (offscreen) with a scripted world: the
// simulated adapter, the poll timer, the clock and, later, the dialogs.
#pragma once

#include "Script.h"
#include "app/TForm1.h"
#include "sim/SimWorld.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servo::scenario {

// The dialogs as a scenario answers them: each answer is used once, in order; a dialog that
// opens with no answer queued is an error of the scenario.
class ScriptedDialogs : public FileDialogPort, public DialogPort {
public:
    enum class Kind { Open, Save, Warning, Exit };
    struct Answer {
        Kind kind;
        std::optional<std::string> path; // file dialogs: the path, or empty for cancel
        bool yes = false;                // the warning, the exit question
        int ticks = 0;                   // poll ticks that fire while the dialog is open
        bool unplug = false;             // the adapter is unplugged while the dialog is open
    };

    std::optional<std::string> openFile(const std::string& filter, int filterIndex) override;
    std::optional<std::string> saveFile(const std::string& filter, int filterIndex) override;
    bool askFirmwareWarning(const std::string& text, int dx, int dy) override;
    void showAdvancedPower(int dx, int dy) override;
    bool askExit(const std::string& question) override;

    std::deque<Answer> answers;
    // Loose: a dialog with no answer of its kind at the front of the queue is cancelled (the
    // warning answered No) instead of failing the scenario.
    bool loose = false;
    std::function<void()> opened;                // a dialog opens: its event loop runs
    std::function<void()> tick;                  // one poll tick
    std::function<void()> unplug;                // the held adapter is unplugged
    std::function<void(int, int)> advancedPower; // forwards to the window's own dialog
    std::optional<std::string> error;            // set when a dialog found no answer
    int lastFilter[2] = {0, 0};                  // open, save
    std::string lastWarning;
    std::string lastExitQuestion;

private:
    std::optional<Answer> take(Kind kind, const char* what);
};

// Error notices are recorded, with the scenario's folder taken out of the texts, so that
// nothing modal opens.
class ScriptedNotice : public NoticePort {
public:
    void showError(const std::string& caption, const std::string& text) override;
    std::string folder; // with its trailing separator
    std::vector<std::string> texts;
};

// A fixed sequence of pseudo-random numbers, the same in every run.
class FixedRandom : public RandomPort {
public:
    std::uint32_t next() override {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }

private:
    std::uint32_t state_ = 12345;
};

class Runner {
public:
    explicit Runner(bool trace);
    ~Runner();

    // Runs the file; 0 when every expectation holds, 1 when one fails, 2 on a script error.
    int runFile(const std::string& path);
    // The same for a script read from `in`; failures are reported on `err` as NAME:LINE.
    int run(std::istream& in, const std::string& name, std::ostream& err);
    // Runs one command line; the result as for run, with the failure's text in `report`.
    int step(const std::string& text, std::string& report);

    // The world and the window, for harnesses that check more than a script says.
    app::TForm1& form() { return *form_; }
    sim::SimWorld& world() { return world_; }
    PollTimer& timer() { return timer_; }

private:
    // Thrown by a command: `expectation` false for an error in the script itself.
    struct Failure {
        std::string message;
        bool expectation = true;
    };

    // Runs one line: 0, or 1 / 2 with the failure's text in `report`.
    int runLine(const Line& line, std::string& report);
    void execute(const Line& line);
    void world(const Line& line);
    void expect(const Line& line);
    void servoCommand(const Line& line);
    void fileCommand(const Line& line);
    void answerCommand(const Line& line);
    void expectFile(const Line& line);
    void expectBoot(const Line& line);
    std::vector<std::uint8_t> firmwareFile(const std::string& text);
    std::filesystem::path pathOf(const std::string& relative) const;

    QWidget* widget(const std::string& name);
    std::vector<std::string> paneLines();
    std::string stateValue(const std::string& field);

    bool trace_;
    sim::SimWorld world_;
    sim::RecordingClock clock_;
    sim::ScriptedTimer timer_;
    ScriptedDialogs dialogs_;
    ScriptedNotice notice_;
    FixedRandom random_;
    Settings settings_;            // the settings file that ships with the program
    std::filesystem::path folder_; // the scenario's own temporary folder
    std::unique_ptr<app::TForm1> form_;
    std::unique_ptr<DialogPort> windowDialogs_;
    std::size_t sentChecked_ = 0;
    std::size_t pausesChecked_ = 0;
    std::size_t noticesChecked_ = 0;
};

} // namespace servo::scenario
