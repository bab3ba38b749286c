#include "app/Skin.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace servo::app {

QString skinStyleSheet() {
    return QStringLiteral(R"(
QWidget#TForm1 { background: #101218; }
QPushButton[corner="true"] {
  color: #e6e8ee; font-weight: 600; font-size: 12px;
  border: 1px solid #3b4252; border-radius: 6px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a404d, stop:1 #262a33);
}
QPushButton[corner="true"]:hover { border-color: #4aa3ff; color: #ffffff; }
QPushButton[corner="true"]:pressed { background: #1d2129; }
QPushButton[corner="true"]:disabled { color: #6b707a; border-color: #2a2e36; }
QPlainTextEdit#vghdmHudMemo1 {
  color: #c3c3c3; background: rgba(37, 37, 39, 220);
  border: 1px solid #3b4252; border-radius: 6px;
  font-family: "DejaVu Sans Mono", monospace; font-size: 12px;
  selection-background-color: #4aa3ff;
}
QWidget#rzpnl1 { background: #231815; }
QLabel { color: #c3c3c3; font-size: 13px; }
QLabel[identity="true"] { color: #e8c37a; font-size: 14px; font-weight: 600; }
)");
}

Picture::Picture(Kind kind, const QString& name, QWidget* parent, const QString& text)
    : QWidget(parent), kind_(kind), text_(text) {
    setObjectName(name);
    if (kind == Kind::Link) setCursor(Qt::PointingHandCursor);
}

void Picture::mousePressEvent(QMouseEvent* e) {
    emit pressed();
    e->accept();
}

void Picture::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint())) emit clicked();
    e->accept();
}

// A link badge is drawn at the bottom of its picture; the rest lets clicks through.
static QRect linkBox(const QRect& r) {
    return r.adjusted(1, r.height() - 27, -1, -3);
}

void Picture::resizeEvent(QResizeEvent*) {
    if (kind_ == Kind::Link) setMask(QRegion(linkBox(rect())));
}

void Picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    switch (kind_) {
    case Kind::Banner: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x2b, 0x30, 0x3c));
        g.setColorAt(0.55, QColor(0x16, 0x19, 0x21));
        g.setColorAt(1, QColor(0x0e, 0x10, 0x15));
        p.fillRect(r, g);
        // A thin accent line under the buttons and a faint sweep across the banner.
        p.setPen(QPen(QColor(0x4a, 0xa3, 0xff, 90), 1));
        p.drawLine(QPointF(0, 44.5), QPointF(r.width(), 44.5));
        QPainterPath sweep;
        sweep.moveTo(0, 90);
        sweep.cubicTo(300, 40, 650, 120, r.width(), 60);
        p.setPen(QPen(QColor(0x4a, 0xa3, 0xff, 40), 2));
        p.drawPath(sweep);
        p.setPen(QColor(0xe6, 0xe8, 0xee));
        QFont f = font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(18, 4, 190, 36), Qt::AlignVCenter | Qt::AlignLeft, text_);
        f.setPixelSize(11);
        f.setBold(false);
        p.setFont(f);
        p.setPen(QColor(0x8a, 0x90, 0x9c));
        p.drawText(QRectF(20, 52, 400, 40), Qt::AlignTop | Qt::AlignLeft,
                   QStringLiteral("Digital servo programmer"));
        break;
    }
    case Kind::Bar: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x22, 0x26, 0x30));
        g.setColorAt(1, QColor(0x12, 0x14, 0x1a));
        p.fillRect(r, g);
        p.setPen(QColor(0x3b, 0x42, 0x52));
        p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
        break;
    }
    case Kind::Connected:
    case Kind::NotConnected: {
        const QColor c =
            kind_ == Kind::Connected ? QColor(0x3d, 0xd6, 0x6b) : QColor(0xe0, 0x4f, 0x4f);
        QRadialGradient g(r.center(), r.width() / 2);
        g.setColorAt(0, c.lighter(140));
        g.setColorAt(0.7, c);
        g.setColorAt(1, c.darker(180));
        p.setBrush(g);
        p.setPen(QPen(QColor(0x0e, 0x10, 0x15), 1.5));
        p.drawEllipse(r.adjusted(3, 3, -3, -3));
        break;
    }
    case Kind::Link: {
        QRectF box = linkBox(rect());
        p.setPen(QPen(QColor(0x4a, 0xa3, 0xff, 160), 1));
        p.setBrush(QColor(0x1b, 0x1f, 0x27));
        p.drawRoundedRect(box, 10, 10);
        p.setPen(QColor(0x9c, 0xcc, 0xff));
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, text_);
        break;
    }
    }
}

} // namespace servo::app
