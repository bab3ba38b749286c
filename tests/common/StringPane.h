// The message pane as lines, for tests without a window. `logged` is the hidden mirror (every
// line the program appended); `visible` is the visible pane, which the user can type into.
#pragma once

#include "base/Ports.h"
#include "sim/SimWorld.h"

#include <string>
#include <vector>

namespace testfiles {

class StringPane : public servo::MessagePane {
public:
    StringPane() = default;
    // With a clock, each visible-only line and repaint notes how many pauses came before it.
    explicit StringPane(const servo::sim::RecordingClock& clock) : clock_(&clock) {}

    void appendLine(const std::string& line) override {
        logged.push_back(line);
        visible.push_back(line);
    }
    void clear() override {
        logged.clear();
        visible.clear();
    }
    void clearVisible() override { visible.clear(); }
    std::string visibleText() const override {
        std::string text;
        for (const auto& l : visible)
            text += (text.empty() ? "" : "\n") + l;
        return text;
    }
    void appendVisibleLine(const std::string& line) override {
        visible.push_back(line);
        figuresAt.push_back(pausesSoFar());
    }
    void repaintNow() override { repaintsAt.push_back(pausesSoFar()); }

    // The user types a line into the visible pane.
    void type(const std::string& text) { visible.push_back(text); }

    std::vector<std::string> logged, visible;
    // The number of pauses made when each visible-only line was added and each repaint ran.
    std::vector<std::size_t> figuresAt, repaintsAt;

private:
    std::size_t pausesSoFar() const { return clock_ ? clock_->pauses.size() : 0; }
    const servo::sim::RecordingClock* clock_ = nullptr;
};

} // namespace testfiles
