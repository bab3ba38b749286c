/*
 * A transparent child of one window that draws a rounded ring a few pixels outside that window's
 * focused control. The application's focusChanged signal picks the target in follow(). An event
 * filter on that target re-places the ring when it moves, resizes, shows or hides, and place()
 * hides the ring whenever no visible target is left.
 */
#include "app/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace servo::app {
namespace {
constexpr int kMargin = 3;
const QColor kRing(0x3d, 0xa9, 0xfc);
} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName("focusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::follow(QWidget* now) {
    if (target_) target_->removeEventFilter(this);
    target_ = nullptr;
    // Focus on the window itself, or in another window, leaves the ring with no target.
    if (now && now != parentWidget() && now->window() == parentWidget()) {
        target_ = now;
        now->installEventFilter(this);
    }
    place();
}

void FocusRing::place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    // With kMargin 3, a 104x30 button at (213,7) gets a 110x36 ring at (210,4).
    const QRect r(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
    setGeometry(r.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    show();
    raise();
    update();
}

bool FocusRing::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRing, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

} // namespace servo::app
