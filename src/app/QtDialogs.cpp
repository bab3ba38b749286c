#include "app/QtDialogs.h"

#include "app/AdvancedPowerDialog.h"
#include "app/FirmwareWarningDialog.h"
#include "app/Placement.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace servo::app {

namespace {

// Where the main window wants a small window, moved inside the screen where it would stick out.
QPoint onScreen(const QWidget& main, const QWidget& small, int dx, int dy) {
    const QPoint wanted = main.pos() + QPoint(dx, dy);
    const auto room = placement::screenRoom(main);
    return room ? placement::inside(wanted, small.frameGeometry().size(), *room) : wanted;
}

// Kept above the main window without becoming its child.
void keepAbove(QWidget& small, const QWidget& main) {
    small.winId();
    if (QWindow* w = small.windowHandle()) w->setTransientParent(main.windowHandle());
}

} // namespace

bool QtDialogs::askFirmwareWarning(const std::string& text, int dx, int dy) {
    keepAbove(warning_, main_);
    // It blocks the main window only.
    warning_.setWindowModality(Qt::WindowModal);
    return warning_.ask(QString::fromStdString(text), onScreen(main_, warning_, dx, dy));
}

void QtDialogs::showAdvancedPower(int dx, int dy) {
    advancedPower_.move(onScreen(main_, advancedPower_, dx, dy));
    keepAbove(advancedPower_, main_);
    advancedPower_.show();
}

bool QtDialogs::askExit(const std::string& question) {
    return QMessageBox::question(&main_, main_.windowTitle(), QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QtProgress::progress(double fraction, const std::string& step) {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const QString text = QString::fromStdString(step);
    // Long work reports progress far more often than the display changes (a firmware update
    // once per line of its file): a part is painted at once only when it appears or what it
    // shows changes, the bar when its percentage does.
    const bool appears = bar_->isHidden() || step_->isHidden();
    const int value = static_cast<int>(std::lround(f * bar_->maximum()));
    bool newPercent = false;
    if (value != bar_->value()) {
        const QString shown = bar_->text();
        bar_->setValue(value);
        newPercent = bar_->text() != shown;
    }
    const bool newStep = step_->text() != text;
    if (newStep) step_->setText(text);
    if (appears) {
        bar_->show();
        step_->show();
    }
    if (appears || newPercent) bar_->repaint();
    if (appears || newStep) step_->repaint();
}

void QtProgress::finished() {
    bar_->hide();
    step_->hide();
}

} // namespace servo::app
