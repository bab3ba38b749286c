#include "app/QtPorts.h"

#include <QFileDialog>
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

namespace servo::app {

namespace {
// "Text(*.a)|*.a|Text(*.b)|*.b" -> the toolkit's name filters "Text(*.a)", "Text(*.b)".
QStringList nameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QStringLiteral(")");
    return out;
}

std::optional<std::string> runDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     const std::string& filter, int filterIndex) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QStringList filters = nameFilters(filter);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}
} // namespace

std::optional<std::string> QtFileDialogs::openFile(const std::string& filter, int filterIndex) {
    return runDialog(parent_, QFileDialog::AcceptOpen, filter, filterIndex);
}

std::optional<std::string> QtFileDialogs::saveFile(const std::string& filter, int filterIndex) {
    return runDialog(parent_, QFileDialog::AcceptSave, filter, filterIndex);
}

SystemRandom::SystemRandom() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    engine_.seed(seed);
}

} // namespace servo::app
