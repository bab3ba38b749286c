#include "app/QtPorts.h"

#include "app/EventPump.h"

#include <QEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>

#include <QTimer>
#include <utility>

namespace servo::app {

namespace {
// Adds a line after whatever the box holds, typed text included, as a new last line.
void addLine(QPlainTextEdit* box, const QString& line) {
    box->appendPlainText(line);
}
} // namespace

// Notes the text of the visible pane each time its viewport is painted.
class PaintedText : public QObject {
public:
    explicit PaintedText(QPlainTextEdit* box) : QObject(box), box_(box) {
        box->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) text = box_->toPlainText();
        return false;
    }
    QString text;

private:
    QPlainTextEdit* box_;
};

// The progress figures of blocking work, on their way to the hidden mirror. Appended one by
// one, each line would be laid out at once, although nobody ever sees the mirror; in one batch
// the layout is left until it is needed. The batch goes in before the next log line, and at
// the event loop's next turn.
class MirrorBatch : public QObject {
public:
    explicit MirrorBatch(QPlainTextEdit* mirror) : QObject(mirror), mirror_(mirror) {}
    void add(const QString& line) {
        if (pending_.isEmpty()) QTimer::singleShot(0, this, [this] { flush(); });
        pending_ << line;
    }
    void flush() {
        if (pending_.isEmpty()) return;
        addLine(mirror_, pending_.join(QLatin1Char('\n')));
        pending_.clear();
    }
    void drop() { pending_.clear(); }

private:
    QPlainTextEdit* mirror_;
    QStringList pending_;
};

QtMessagePane::QtMessagePane(QPlainTextEdit* visible, QPlainTextEdit* mirror)
    : visible_(visible), mirror_(mirror), painted_(new PaintedText(visible)),
      batch_(new MirrorBatch(mirror)) {}

void QtMessagePane::appendLine(const std::string& line) {
    batch_->flush();
    addLine(mirror_, QString::fromStdString(line));
    addLine(visible_, QString::fromStdString(line));
    if (onAppend) onAppend(line);
}

void QtMessagePane::clear() {
    batch_->drop();
    mirror_->clear();
    visible_->clear();
}

void QtMessagePane::clearVisible() {
    visible_->clear();
}

std::string QtMessagePane::visibleText() const {
    return visible_->toPlainText().toStdString();
}

void QtMessagePane::appendVisibleLine(const std::string& line) {
    addLine(visible_, QString::fromStdString(line));
    if (onAppend) onAppend(line);
}

void QtMessagePane::clearVisibleThenAppend(const std::string& line) {
    const QString text = QString::fromStdString(line);
    batch_->add(text);
    // Blocking work writes its figure once per step, mostly the same text again (a firmware
    // update has dozens of lines per percent): a pane that shows just this line keeps it.
    if (visible_->toPlainText() != text) {
        visible_->clear();
        addLine(visible_, text);
    }
    if (onAppend) onAppend(line);
}

void QtMessagePane::repaintNow() {
    // A pane that was painted with the text it holds now is not painted again.
    if (visible_->toPlainText() == painted_->text) return;
    visible_->viewport()->repaint();
}

QtPollTimer::QtPollTimer(int intervalMs, std::function<void()> tick) : periodMs_(intervalMs) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
}

void QtPollTimer::setEnabled(bool on) {
    if (on && !timer_.isActive()) timer_.start(periodMs_);
    if (!on) timer_.stop();
}

void QtPollTimer::setNextInterval(int ms) {
    if (timer_.isActive() && timer_.interval() != ms) timer_.start(ms);
}

void SystemClock::pause(int ms) {
    EventPump::waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

void QtNotice::showError(const std::string& caption, const std::string& text) {
    QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

} // namespace servo::app
