#include "app/QtPorts.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>

namespace servo::app {

namespace {
// Adds a line after whatever the box holds, typed text included, as a new last line.
void addLine(QPlainTextEdit* box, const QString& line) {
    box->appendPlainText(line);
}
} // namespace

void QtMessagePane::appendLine(const std::string& line) {
    addLine(mirror_, QString::fromStdString(line));
    addLine(visible_, QString::fromStdString(line));
    if (onAppend) onAppend(line);
}

void QtMessagePane::clear() {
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

void QtMessagePane::repaintNow() {
    visible_->viewport()->repaint();
}

QtPollTimer::QtPollTimer(int intervalMs, std::function<void()> tick) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
}

void QtPollTimer::setEnabled(bool on) {
    if (on && !timer_.isActive()) timer_.start();
    if (!on) timer_.stop();
}

void SystemClock::pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

void QtNotice::showError(const std::string& caption, const std::string& text) {
    QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

} // namespace servo::app
