// The ports a scenario scripts besides the simulated adapter: the file and warning dialogs
// (answered from the script), error notices (recorded) and the random source (fixed).
#pragma once

#include "base/Ports.h"

#include <cstdint>
#include <deque>
#include <functional>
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

    static const char* kindName(Kind kind);

    std::deque<Answer> answers;
    // Loose: a dialog with no answer of its kind at the front of the queue is cancelled (the
    // warning answered No) instead of failing the scenario.
    bool loose = false;
    std::function<void()> opened;                         // a dialog opens: its event loop runs
    std::function<void()> tick;                           // one poll tick
    std::function<void()> unplug;                         // the held adapter is unplugged
    std::function<void(int, int)> advancedPower;          // forwards to the window's own dialog
    std::function<void(const std::string&)> warningShown; // the warning's text, as shown
    std::optional<std::string> error;                     // set when a dialog found no answer
    std::optional<int> lastFilter[2];                     // open, save: the filter preselected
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

} // namespace servo::scenario
