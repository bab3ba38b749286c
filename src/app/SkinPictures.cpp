#include "app/SkinPictures.h"

#include "app/SkinPalette.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace servo::app {

void roundedBox(QPainter* p, const QRectF& r, qreal radius, const QBrush& fill,
                const QColor& line) {
    QPainterPath inner;
    inner.addRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    QPainterPath ring; // odd-even filled: the outer shape less the inner one
    ring.addRoundedRect(r, radius, radius);
    ring.addPath(inner);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->fillPath(ring, line);
    p->fillPath(inner, fill);
    p->restore();
}

namespace {

// `top` blended over the opaque `base`.
QColor over(const QColor& base, const QColor& top) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(base.redF() * (1 - a) + top.redF() * a),
                            float(base.greenF() * (1 - a) + top.greenF() * a),
                            float(base.blueF() * (1 - a) + top.blueF() * a));
}

// A top-to-bottom gradient of opaque colours, one solid row at a time: the same picture
// as a linear gradient brush, at a fraction of its cost for a wide banner.
void verticalGradient(QPainter& p, const QRect& r, std::initializer_list<QGradientStop> stops) {
    const QGradientStops s(stops);
    if (s.size() < 2) {
        if (!s.isEmpty()) p.fillRect(r, s.front().second);
        return;
    }
    const int h = std::max(1, r.height() - 1);
    for (int y = 0; y < r.height(); ++y) {
        const double t = double(y) / h;
        qsizetype i = 1;
        while (i + 1 < s.size() && s[i].first < t)
            ++i;
        const auto& [t0, c0] = s[i - 1];
        const auto& [t1, c1] = s[i];
        const double f = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 0.0;
        const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
        p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1),
                   QColor(mix(c0.red(), c1.red()), mix(c0.green(), c1.green()),
                          mix(c0.blue(), c1.blue())));
    }
}

} // namespace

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
        // The backgrounds cover their whole picture: without an alpha channel, a repaint
        // copies them instead of blending.
        const bool opaque =
            kind_ == Kind::Banner || kind_ == Kind::Bar || kind_ == Kind::WarningBackground;
        if (!opaque) drawn_.fill(Qt::transparent);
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
        verticalGradient(
            p, r.toRect(),
            {{0, colour::bannerTop}, {0.55, colour::bannerMiddle}, {1, colour::bannerBottom}});
        // A thin accent line under the buttons and a faint sweep across the banner.
        p.fillRect(QRectF(0, 44, r.width(), 1), colour::bannerLine);
        QPainterPath sweep;
        sweep.moveTo(0, 90);
        sweep.cubicTo(300, 40, 650, 120, r.width(), 60);
        // Two thin strokes a pixel apart look like one two-pixel line and take the fast
        // path for thin lines instead of outlining a wide pen.
        p.setPen(QPen(colour::bannerSweep, 1));
        p.drawPath(sweep);
        p.drawPath(sweep.translated(0, 1));
        p.setPen(colour::text);
        QFont f = font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(18, 4, 190, 36), Qt::AlignVCenter | Qt::AlignLeft, text_);
        f.setPixelSize(11);
        f.setBold(false);
        p.setFont(f);
        p.setPen(colour::caption);
        p.drawText(QRectF(20, 52, 400, 40), Qt::AlignTop | Qt::AlignLeft,
                   QStringLiteral("Digital servo programmer"));
        break;
    }
    case Kind::Bar: {
        verticalGradient(p, r.toRect(), {{0, colour::barTop}, {1, colour::barBottom}});
        p.fillRect(QRectF(0, 0, r.width(), 1), colour::border);
        break;
    }
    case Kind::Connected:
    case Kind::NotConnected: {
        const QColor c = kind_ == Kind::Connected ? colour::connected : colour::notConnected;
        QRadialGradient g(r.center(), r.width() / 2);
        g.setColorAt(0, c.lighter(140));
        g.setColorAt(0.7, c);
        g.setColorAt(1, c.darker(180));
        p.setBrush(g);
        p.setPen(QPen(colour::indicatorOutline, 1.5));
        p.drawEllipse(r.adjusted(3, 3, -3, -3));
        break;
    }
    case Kind::WarningBackground: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, colour::warningTop);
        g.setColorAt(0.3, colour::warningMiddle);
        g.setColorAt(1, colour::warningBottom);
        p.fillRect(r, g);
        p.setPen(colour::warningFrame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // A warning sign and the title in the strip above the text.
        QPainterPath sign;
        sign.moveTo(27, 10);
        sign.lineTo(39, 32);
        sign.lineTo(15, 32);
        sign.closeSubpath();
        p.setPen(QPen(colour::warningSign, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour::warningSignFill);
        p.drawPath(sign);
        p.drawLine(QPointF(27, 17), QPointF(27, 25));
        p.drawPoint(QPointF(27, 29));
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(colour::warningTitle);
        p.drawText(QRectF(50, 8, r.width() - 60, 28), Qt::AlignVCenter | Qt::AlignLeft, text_);
        break;
    }
    case Kind::Link: {
        QRectF box = linkBox(rect());
        roundedBox(&p, box, 10, colour::base, colour::linkBorder);
        p.setPen(colour::accentText);
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, text_);
        break;
    }
    }
}

Card::Card(QWidget* parent) : QFrame(parent) {}

void Card::paintEvent(QPaintEvent*) {
    // A faint white over the panel's background, mixed beforehand: an opaque fill is much
    // cheaper to paint than blending a translucent one over the whole card.
    const QColor under =
        parentWidget() ? parentWidget()->palette().color(QPalette::Window) : colour::mainPanel;
    QPainter p(this);
    roundedBox(&p, QRectF(rect()), 8, over(under, colour::cardFace),
               over(under, colour::cardBorder));
}

} // namespace servo::app
