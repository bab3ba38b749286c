#include "app/QtDialogs.h"

#include "app/TForm2.h"
#include "app/TForm3.h"

#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace servo::app {

bool QtDialogs::askFirmwareWarning(const std::string& text, int dx, int dy) {
    return warning_.ask(QString::fromStdString(text), main_.pos() + QPoint(dx, dy));
}

void QtDialogs::showAdvancedPower(int dx, int dy) {
    advancedPower_.move(main_.pos() + QPoint(dx, dy));
    // Kept above the main window without becoming its child.
    advancedPower_.winId();
    if (QWindow* w = advancedPower_.windowHandle()) w->setTransientParent(main_.windowHandle());
    advancedPower_.show();
}

void QtProgress::progress(double fraction, const std::string& step) {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    bar_->setValue(static_cast<int>(std::lround(f * bar_->maximum())));
    step_->setText(QString::fromStdString(step));
    bar_->show();
    step_->show();
    bar_->repaint();
    step_->repaint();
}

void QtProgress::finished() {
    bar_->hide();
    step_->hide();
}

} // namespace servo::app
