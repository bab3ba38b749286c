/*
 * Implements the command line's ports. Printable escapes text before it reaches a terminal.
 * ErrStream owns standard error, and the pane, the notices and the progress all write through one
 * ErrStream, so a line printed while a bar is shown clears the bar, prints, and draws the bar
 * again below it. The pane keeps every logged line and marks the progress figures, so said() can
 * leave them out. The dialogs answer from queued arguments, and SleepClock really sleeps.
 */
#include "cli/CliPorts.h"

#include "base/Hex.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>

namespace servo::cli {
namespace {

// At 45% the bar holds 45 * 30 / 100 = 13 '#' and 17 '.'.
constexpr int kBarWidth = 30;
// A carriage return followed by the erase-line sequence, so the bar is redrawn in place instead of
// being appended.
constexpr const char* kClearLine = "\r\033[K";

} // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Each escaped byte becomes four characters, such as 0x1B giving "\x1b".
    auto escape = [&out](unsigned char c) {
        out += "\\x";
        AppendHexByte(out, c, HexCase::Lower);
    };
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            // Newline counts as a C0 control and is escaped too, so a single name cannot start a
            // new line.
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                escape(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; any
        // other lead byte keeps len at 0.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        }
        for (std::size_t k = 1; len && k < len; ++k) {
            // A truncated sequence or a byte that is not a continuation sets len to 0, so only the
            // lead byte is escaped and the scan resumes at the next byte.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                len = 0;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        // E0 80 80, for example, decodes to 0, below 0x800, and is escaped byte by byte.
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        const bool invalid = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
        // A C1 control can only come from a two-byte sequence: C2 80 is written as "\xc2\x80".
        if (len == 0 || overlong || invalid || (cp >= 0x80 && cp <= 0x9F)) {
            // Not UTF-8, or a C1 control: each byte of it escaped.
            const std::size_t bytes = len == 0 ? 1 : len;
            for (std::size_t k = 0; k < bytes; ++k)
                escape(s[i + k]);
            i += bytes;
            continue;
        }
        // Well-formed sequences are copied unchanged.
        out.append(text, i, len);
        i += len;
    }
    return out;
}

// ---- Standard error ---------------------------------------------------------------------

void ErrStream::line(const std::string& raw) {
    const std::string text = Printable(raw);
    if (barShown_) {
        err_ << kClearLine << text << '\n' << bar_ << std::flush;
        return;
    }
    err_ << text << '\n' << std::flush;
}

void ErrStream::bar(const std::string& text) {
    // Without a terminal the bar is ignored, and CliProgress prints plain lines instead.
    if (!terminal_) return;
    bar_ = text;
    barShown_ = true;
    err_ << kClearLine << text << std::flush;
}

void ErrStream::endBar() {
    // The newline leaves the last bar text on screen, and later output starts below it.
    if (!barShown_) return;
    barShown_ = false;
    err_ << '\n' << std::flush;
}

// ---- Pane ---------------------------------------------------------------------------------

void CliPane::appendLine(const std::string& line) {
    // logged_ and progress_ grow together and keep the same length, because said() indexes both of
    // them.
    logged_.push_back(line);
    progress_.push_back(false);
    visible_.push_back(line);
    if (verbose_) err_.line(line);
}

void CliPane::clearVisibleThenAppend(const std::string& line) {
    visible_.clear();
    logged_.push_back(line);
    progress_.push_back(true);
    visible_.push_back(line);
    // lastFigure_ is updated even without -v. A repeat of the same figure is still logged, but it
    // is printed only once.
    if (verbose_ && line != lastFigure_) err_.line(line);
    lastFigure_ = line;
}

// A mark taken from mark() earlier; a mark at or past the end gives no lines.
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
    // The queued path is handed out and cleared, so a second dialog gets nullopt, which means
    // cancelled.
    return std::exchange(openPath, std::nullopt);
}

std::optional<std::string> ArgumentDialogs::saveFile(const std::string&, int) {
    return std::exchange(savePath, std::nullopt);
}

// The text is recorded and the answer is the --yes flag; the two size arguments are ignored.
bool ArgumentDialogs::askFirmwareWarning(const std::string& text, int, int) {
    warnings.push_back(text);
    return yes;
}

void ErrNotice::showError(const std::string&, const std::string& text) {
    // Kept for the caller to inspect as well as printed; the caption is dropped.
    shown_.push_back(text);
    err_.line(text);
}

// ---- Progress -----------------------------------------------------------------------------

void CliProgress::progress(double fraction, const std::string& step) {
    // NaN or infinity counts as 0. Otherwise the value is truncated and clamped, so 0.456 becomes
    // 45 and 1.7 becomes 100.
    const int percent =
        std::isfinite(fraction) ? std::clamp(static_cast<int>(fraction * 100), 0, 100) : 0;
    const bool newStep = step != step_;
    if (err_.terminal()) {
        // On a terminal the bar is redrawn only when the percent or the step changes.
        if (!newStep && percent == percent_) return;
        const int filled = percent * kBarWidth / 100;
        std::string figure = std::to_string(percent) + "%";
        // The figure is padded to four characters, so "5%" becomes "  5%" and the bar's width
        // stays fixed.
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
    // After the reset, the next operation's first call counts as a new step.
    percent_ = -1;
    step_.clear();
}

// ---- Clock and random numbers ---------------------------------------------------------------

void SleepClock::pause(int ms) {
    // A zero or negative pause returns at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace servo::cli
