#include "app/Skin.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QRadialGradient>
#include <QStyleFactory>
#include <QStyleOption>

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

QFrame[card="true"] {
  background: rgba(255, 255, 255, 10);
  border: 1px solid rgba(255, 255, 255, 30); border-radius: 8px;
}
QLabel[cardTitle="true"] { color: #8fb8e8; font-size: 11px; font-weight: 700; }
QLabel[value="true"] { color: #e0e0e0; font-size: 13px; }
QLabel[columnHead="true"] { color: #8a909c; font-size: 11px; }
QLabel:disabled { color: #6b707a; }

QSlider { min-height: 22px; }
QSlider::groove:horizontal {
  height: 6px; border-radius: 3px; background: #15171c; border: 1px solid #3b3437;
}
QSlider::sub-page:horizontal {
  height: 6px; border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f6fb5, stop:1 #4aa3ff);
}
QSlider::handle:horizontal {
  width: 16px; height: 16px; margin: -6px 0; border-radius: 8px;
  background: #e6e8ee; border: 1px solid #1b1f27;
}
QSlider::handle:horizontal:hover { background: #ffffff; border-color: #4aa3ff; }
QSlider::sub-page:horizontal:disabled { background: #4b4f57; }
QSlider::handle:horizontal:disabled { background: #7a7e86; }

QCheckBox { color: #e0e0e0; font-size: 13px; spacing: 9px; }
QCheckBox:disabled { color: #6b707a; }
QDoubleSpinBox {
  color: #e6e8ee; background: #15171c; font-size: 13px;
  border: 1px solid #3b4252; border-radius: 5px; padding: 2px 8px;
  selection-background-color: #4aa3ff;
}
QDoubleSpinBox:hover { border-color: #4aa3ff; }
QDoubleSpinBox:disabled { color: #6b707a; background: #1d1f24; border-color: #2a2e36; }
QComboBox { font-size: 13px; }
QComboBox QAbstractItemView {
  color: #e6e8ee; background: #1b1f27; border: 1px solid #3b4252;
  selection-background-color: #2f6fb5;
}

QProgressBar#progressBar {
  color: #e6e8ee; background: #15171c; font-size: 10px; text-align: center;
  border: 1px solid #3b4252; border-radius: 4px;
}
QProgressBar#progressBar::chunk {
  border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f6fb5, stop:1 #4aa3ff);
}
QLabel#progressStep { color: #9cccff; font-size: 12px; }

QLabel#ilbl1 { color: #ffffff; font-family: Arial, "Liberation Sans", "DejaVu Sans Condensed"; font-size: 13px; }
QPushButton[dialogButton="true"] {
  color: #e6e8ee; font-weight: bold; font-size: 13px;
  border: 1px solid #5a606c; border-radius: 6px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a505c, stop:1 #30343d);
}
QPushButton[dialogButton="true"]:hover { border-color: #4aa3ff; color: #ffffff; }
QPushButton[dialogButton="true"]:pressed { background: #1d2129; }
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

void Picture::paintEvent(QPaintEvent* e) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != dpr) {
        drawn_ = QPixmap(pixels);
        drawn_.setDevicePixelRatio(dpr);
        drawn_.fill(Qt::transparent);
        QPainter p(&drawn_);
        draw(p);
    }
    const QRectF exposed = e->rect();
    QPainter p(this);
    p.drawPixmap(exposed, drawn_, QRectF(exposed.topLeft() * dpr, exposed.size() * dpr));
}

void Picture::draw(QPainter& p) {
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
    case Kind::WarningBackground: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x3a, 0x2c, 0x22));
        g.setColorAt(0.3, QColor(0x24, 0x22, 0x24));
        g.setColorAt(1, QColor(0x16, 0x18, 0x1e));
        p.fillRect(r, g);
        p.setPen(QColor(0x6b, 0x55, 0x3c));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // A warning sign and the title in the strip above the text.
        QPainterPath sign;
        sign.moveTo(27, 10);
        sign.lineTo(39, 32);
        sign.lineTo(15, 32);
        sign.closeSubpath();
        p.setPen(QPen(QColor(0xf0, 0xb4, 0x3c), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xf0, 0xb4, 0x3c, 60));
        p.drawPath(sign);
        p.drawLine(QPointF(27, 17), QPointF(27, 25));
        p.drawPoint(QPointF(27, 29));
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0xf0, 0xd2, 0x9c));
        p.drawText(QRectF(50, 8, r.width() - 60, 28), Qt::AlignVCenter | Qt::AlignLeft, text_);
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

namespace {

class SkinStyle : public QProxyStyle {
public:
    SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) return 16;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_IndicatorCheckBox:
            drawCheck(option, p);
            return;
        case PE_IndicatorArrowUp:
        case PE_IndicatorSpinUp:
        case PE_IndicatorSpinPlus:
            drawArrow(option, p, true);
            return;
        case PE_IndicatorArrowDown:
        case PE_IndicatorSpinDown:
        case PE_IndicatorSpinMinus:
            drawArrow(option, p, false);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, p, widget);
        }
    }

private:
    static void drawCheck(const QStyleOption* option, QPainter* p) {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool hover = enabled && (option->state & State_MouseOver);
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor border = hover ? QColor(0x4a, 0xa3, 0xff) : QColor(0x6b, 0x70, 0x7a);
        QColor fill(0x15, 0x17, 0x1c);
        if (on) border = fill = QColor(0x4a, 0xa3, 0xff);
        if (!enabled) {
            border = QColor(0x3b, 0x40, 0x48);
            fill = on ? QColor(0x4b, 0x4f, 0x57) : QColor(0x1d, 0x1f, 0x24);
        }
        p->setPen(QPen(border, 1));
        p->setBrush(fill);
        p->drawRoundedRect(box, 3, 3);
        if (on) {
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            p->setPen(QPen(enabled ? QColor(0xff, 0xff, 0xff) : QColor(0x9a, 0x9e, 0xa6), 2,
                           Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPath(tick);
        }
        p->restore();
    }

    static void drawArrow(const QStyleOption* option, QPainter* p, bool up) {
        const QPointF c = QRectF(option->rect).center();
        const qreal w = 4, h = 2.5;
        QPainterPath arrow;
        arrow.moveTo(c.x() - w, up ? c.y() + h : c.y() - h);
        arrow.lineTo(c.x() + w, up ? c.y() + h : c.y() - h);
        arrow.lineTo(c.x(), up ? c.y() - h : c.y() + h);
        arrow.closeSubpath();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush((option->state & State_Enabled) ? QColor(0xc3, 0xc3, 0xc3)
                                                    : QColor(0x4b, 0x4f, 0x57));
        p->drawPath(arrow);
        p->restore();
    }
};

} // namespace

QPalette skinPalette() {
    QPalette pal;
    const QColor text(0xe6, 0xe8, 0xee), dim(0x6b, 0x70, 0x7a);
    pal.setColor(QPalette::Window, QColor(0x1b, 0x1f, 0x27));
    pal.setColor(QPalette::Base, QColor(0x15, 0x17, 0x1c));
    pal.setColor(QPalette::AlternateBase, QColor(0x1b, 0x1f, 0x27));
    pal.setColor(QPalette::Button, QColor(0x23, 0x27, 0x30));
    pal.setColor(QPalette::Light, QColor(0x3b, 0x42, 0x52));
    pal.setColor(QPalette::Midlight, QColor(0x30, 0x35, 0x40));
    pal.setColor(QPalette::Mid, QColor(0x2a, 0x2e, 0x36));
    pal.setColor(QPalette::Dark, QColor(0x10, 0x12, 0x16));
    pal.setColor(QPalette::Shadow, QColor(0x08, 0x09, 0x0c));
    pal.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xb5));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, text);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, dim);
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0x1d, 0x1f, 0x24));
    return pal;
}

QStyle* skinStyle() {
    // One for the application's lifetime; it goes with the application object.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SkinStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace servo::app
