// The command line's side of the core's ports: the pane collects lines (and prints them with
// -v), file dialogs answer with the path argument, the firmware-model warning is answered by
// --yes, the poll timer is a flag the command's loop honours, progress is a bar on a terminal
// and plain lines otherwise, and error notices go to standard error.
#pragma once

#include "base/Ports.h"
#include "base/SystemRandom.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace servo::cli {

// Text for the terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8 are
// written as "\xNN", so that a servo's name or a file's name cannot send escape sequences to
// it. Tabs stay.
std::string Printable(const std::string& text);

// Standard error, shared by log lines, notices and the progress bar so that a line printed
// while the bar is shown does not break into it.
class ErrStream {
public:
    ErrStream(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    bool terminal() const { return terminal_; }
    // A whole line; a bar on the terminal is drawn again below it.
    void line(const std::string& text);
    // Terminal only: replaces the bar's line.
    void bar(const std::string& text);
    // Leaves the bar as it stands; what follows starts on a new line.
    void endBar();

private:
    std::ostream& err_;
    bool terminal_;
    bool barShown_ = false;
    std::string bar_;
};

class CliPane : public MessagePane {
public:
    CliPane(ErrStream& err, bool verbose) : err_(err), verbose_(verbose) {}

    void appendLine(const std::string& line) override;
    void clear() override { visible_.clear(); }
    void clearVisible() override { visible_.clear(); }
    std::string visibleText() const override;
    void appendVisibleLine(const std::string& line) override { visible_.push_back(line); }
    void repaintNow() override {}
    // A progress figure replacing the one before: logged, but no account of what happened.
    // With -v, a figure is printed once, however often it is shown again.
    void clearVisibleThenAppend(const std::string& line) override;

    // Every line logged since the start; a clear of the pane does not forget them.
    const std::vector<std::string>& logged() const { return logged_; }
    std::size_t mark() const { return logged_.size(); }
    // The lines logged since `mark`, without the progress figures.
    std::vector<std::string> said(std::size_t mark) const;
    bool verbose() const { return verbose_; }

private:
    ErrStream& err_;
    bool verbose_;
    std::vector<std::string> logged_;
    std::vector<bool> progress_; // for each logged line: a progress figure
    std::string lastFigure_;     // the progress figure printed last, with -v
    std::vector<std::string> visible_;
};

class FlagTimer : public PollTimer {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool isEnabled() const override { return on_; }

private:
    bool on_ = false;
};

// The dialogs as arguments answer them. A file dialog takes the path queued for it once;
// a dialog with nothing queued is cancelled.
class ArgumentDialogs : public FileDialogPort, public DialogPort {
public:
    std::optional<std::string> openFile(const std::string& filter, int filterIndex) override;
    std::optional<std::string> saveFile(const std::string& filter, int filterIndex) override;
    bool askFirmwareWarning(const std::string& text, int dx, int dy) override;
    void showAdvancedPower(int, int) override {}

    std::optional<std::string> openPath, savePath;
    bool yes = false;                  // --yes
    std::vector<std::string> warnings; // every warning text shown
};

class ErrNotice : public NoticePort {
public:
    explicit ErrNotice(ErrStream& err) : err_(err) {}
    void showError(const std::string& caption, const std::string& text) override;
    const std::vector<std::string>& shown() const { return shown_; }

private:
    ErrStream& err_;
    std::vector<std::string> shown_;
};

class CliProgress : public ProgressPort {
public:
    explicit CliProgress(ErrStream& err) : err_(err) {}
    void progress(double fraction, const std::string& step) override;
    void finished() override;

private:
    ErrStream& err_;
    int percent_ = -1;
    std::string step_;
};

// Real pauses: the protocol paces the adapter this way.
class SleepClock : public Clock {
public:
    void pause(int ms) override;
};

} // namespace servo::cli
