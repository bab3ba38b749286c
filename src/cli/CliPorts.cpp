#include "cli/CliPorts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace servo::cli {
namespace {

constexpr int kBarWidth = 30;
constexpr const char* kClearLine = "\r\033[K";

} // namespace

// ---- Standard error ---------------------------------------------------------------------

void ErrStream::line(const std::string& text) {
    if (barShown_) {
        err_ << kClearLine << text << '\n' << bar_ << std::flush;
        return;
    }
    err_ << text << '\n' << std::flush;
}

void ErrStream::bar(const std::string& text) {
    if (!terminal_) return;
    bar_ = text;
    barShown_ = true;
    err_ << kClearLine << text << std::flush;
}

void ErrStream::endBar() {
    if (!barShown_) return;
    barShown_ = false;
    err_ << '\n' << std::flush;
}

// ---- Pane ---------------------------------------------------------------------------------

void CliPane::appendLine(const std::string& line) {
    logged_.push_back(line);
    progress_.push_back(false);
    visible_.push_back(line);
    if (verbose_) err_.line(line);
}

std::vector<std::string> CliPane::said(std::size_t mark) const {
    std::vector<std::string> lines;
    for (std::size_t i = mark; i < logged_.size(); ++i)
        if (!progress_[i]) lines.push_back(logged_[i]);
    return lines;
}

std::string CliPane::visibleText() const {
    std::string text;
    for (const auto& l : visible_)
        text += (text.empty() ? "" : "\n") + l;
    return text;
}

// ---- Dialogs and notices ------------------------------------------------------------------

std::optional<std::string> ArgumentDialogs::openFile(const std::string&, int) {
    return std::exchange(openPath, std::nullopt);
}

std::optional<std::string> ArgumentDialogs::saveFile(const std::string&, int) {
    return std::exchange(savePath, std::nullopt);
}

bool ArgumentDialogs::askFirmwareWarning(const std::string& text, int, int) {
    warnings.push_back(text);
    return yes;
}

void ErrNotice::showError(const std::string&, const std::string& text) {
    shown_.push_back(text);
    err_.line(text);
}

// ---- Progress -----------------------------------------------------------------------------

void CliProgress::progress(double fraction, const std::string& step) {
    const int percent =
        std::isfinite(fraction) ? std::clamp(static_cast<int>(fraction * 100), 0, 100) : 0;
    const bool newStep = step != step_;
    if (err_.terminal()) {
        if (!newStep && percent == percent_) return;
        const int filled = percent * kBarWidth / 100;
        std::string figure = std::to_string(percent) + "%";
        figure.insert(0, 4 - std::min<std::size_t>(figure.size(), 4), ' ');
        err_.bar("[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                 figure + " " + step);
    } else if (newStep || percent / 10 != percent_ / 10) {
        // Plain lines: one per step and one per tenth of the way.
        err_.line(std::to_string(percent) + "% " + step);
    }
    percent_ = percent;
    step_ = step;
}

void CliProgress::finished() {
    err_.endBar();
    percent_ = -1;
    step_.clear();
}

// ---- Clock and random numbers ---------------------------------------------------------------

void SleepClock::pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace servo::cli
