// The Qt side of the core's ports: the message pane over two text boxes, the poll timer,
// the system clock and the error notice.
#pragma once

#include "base/Ports.h"
#include "base/SystemRandom.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QPlainTextEdit;
class QWidget;

namespace servo::app {

class PaintedText;
class MirrorBatch;

// The visible, editable pane and its hidden mirror receive the same lines.
class QtMessagePane : public MessagePane {
public:
    QtMessagePane(QPlainTextEdit* visible, QPlainTextEdit* mirror);
    void appendLine(const std::string& line) override;
    void clear() override;
    void clearVisible() override;
    std::string visibleText() const override;
    void appendVisibleLine(const std::string& line) override;
    void repaintNow() override;
    void clearVisibleThenAppend(const std::string& line) override;

    // Told of every appended line (the scenario runner's trace).
    std::function<void(const std::string&)> onAppend;

private:
    QPlainTextEdit* visible_;
    QPlainTextEdit* mirror_;
    PaintedText* painted_; // owned by the visible pane
    MirrorBatch* batch_;   // owned by the mirror
};

// Each start begins with the poll's own period; a tick may set the time to the next one.
class QtPollTimer : public PollTimer {
public:
    QtPollTimer(int intervalMs, std::function<void()> tick);
    void setEnabled(bool on) override;
    bool isEnabled() const override { return timer_.isActive(); }
    // The next tick comes `ms` after this one (while the timer runs).
    void setNextInterval(int ms);

private:
    QTimer timer_;
    int periodMs_;
};

// Real pauses. The handler waits them out, as the protocol's pacing needs, while the windows
// go on painting (EventPump).
class SystemClock : public Clock {
public:
    void pause(int ms) override;
};

class QtNotice : public NoticePort {
public:
    void showError(const std::string& caption, const std::string& text) override;
};

} // namespace servo::app
