/*
 * Paints the program's dark look. Picture widgets each draw one fixed picture into a cached pixmap
 * and redraw it only when their pixel size or scale changes. SkinStyle sits over Fusion and
 * redraws buttons, checkboxes, arrows, horizontal sliders, spin boxes, progress bars and
 * plain-text-edit frames; everything else falls through to Fusion. skinAs decides per look whether
 * a widget gets the shared style from skinStyle, a pixel-sized font from sized, and role colours
 * merged in through setColours. The style reads the widget properties "dialogButton", which skinAs
 * sets, and "changed". Card paints a rounded box whose colours are mixed in advance against its
 * parent's window colour.
 */
#include "app/Skin.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QRadialGradient>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace servo::app {
namespace {

// A rounded rectangle with a one-pixel border, drawn as two fills: filling is much cheaper
// than stroking an antialiased outline, and most of the window is made of these.
void roundedBox(QPainter* p, const QRectF& r, qreal radius, const QBrush& fill,
                const QColor& line) {
    // The inner shape is inset one pixel on every side, and its radius is one less, so its corners
    // follow the outer curve.
    QPainterPath inner;
    inner.addRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    QPainterPath ring; // odd-even filled: the outer shape less the inner one
    ring.addRoundedRect(r, radius, radius);
    // A QPainterPath fills odd-even by default, so the inner shape cuts a hole and filling the
    // ring paints only the one-pixel border.
    ring.addPath(inner);
    // Saving and restoring keeps the antialiasing and empty pen from leaking into the caller's
    // painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->fillPath(ring, line);
    // The ring and the inner shape do not overlap, so a translucent border colour is never laid
    // over the fill.
    p->fillPath(inner, fill);
    p->restore();
}

// `top` blended over the opaque `base`.
QColor over(const QColor& base, const QColor& top) {
    // The base colour's own alpha is ignored and the result is always opaque. Example: with a base
    // red of 0.1 and white on top at alpha 10/255 (about 0.039), the red becomes 0.1 × 0.961 +
    // 0.039 ≈ 0.135.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(base.redF() * (1 - a) + top.redF() * a),
                            float(base.greenF() * (1 - a) + top.greenF() * a),
                            float(base.blueF() * (1 - a) + top.blueF() * a));
}

// A top-to-bottom gradient of opaque colours, one solid row at a time: the same picture
// as a linear gradient brush, at a fraction of its cost for a wide banner.
void verticalGradient(QPainter& p, const QRect& r, std::initializer_list<QGradientStop> stops) {
    // The stops must be in ascending position order. With one stop the rect is filled solid, and
    // with none nothing is drawn.
    const QGradientStops s(stops);
    if (s.size() < 2) {
        if (!s.isEmpty()) p.fillRect(r, s.front().second);
        return;
    }
    // Dividing by height − 1 makes the last row land exactly on t = 1. The max keeps a one-row
    // rect from dividing by zero. Example: a height of 5 gives h = 4 and rows at t = 0, 0.25, 0.5,
    // 0.75 and 1.
    const int h = std::max(1, r.height() - 1);
    for (int y = 0; y < r.height(); ++y) {
        const double t = double(y) / h;
        // Moves i to the first stop at or past t, stopping at the last stop, so stops i−1 and i
        // bracket the row. Example with stops 0, 0.55 and 1 at t = 0.75: 0.55 < 0.75 moves i to 2,
        // which is the last stop.
        qsizetype i = 1;
        while (i + 1 < s.size() && s[i].first < t)
            ++i;
        const auto& [t0, c0] = s[i - 1];
        const auto& [t1, c1] = s[i];
        // This is the row's fraction through its segment. Two stops at the same position give 0
        // rather than a division by zero, and the clamp holds t outside the stops to the end
        // colours. Example: (0.75 − 0.55) / 0.45 ≈ 0.44.
        const double f = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 0.0;
        // Each channel is interpolated and rounded separately. Alpha is left out, so every row is
        // opaque.
        const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
        p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1),
                   QColor(mix(c0.red(), c1.red()), mix(c0.green(), c1.green()),
                          mix(c0.blue(), c1.blue())));
    }
}

} // namespace

// Only link pictures get a pointing-hand cursor. The kind and text are kept for painting.
Picture::Picture(Kind kind, const QString& name, QWidget* parent, const QString& text)
    : QWidget(parent), kind_(kind), text_(text) {
    setObjectName(name);
    if (kind == Kind::Link) setCursor(Qt::PointingHandCursor);
}

void Picture::mousePressEvent(QMouseEvent* e) {
    // pressed fires on any press. Accepting the event keeps it from reaching the parent.
    emit pressed();
    e->accept();
}

void Picture::mouseReleaseEvent(QMouseEvent* e) {
    // clicked fires only if the release is inside the widget, so dragging off before letting go
    // cancels it.
    if (rect().contains(e->position().toPoint())) emit clicked();
    e->accept();
}

// A link badge is drawn at the bottom of its picture; the rest lets clicks through.
static QRect linkBox(const QRect& r) {
    // The badge is one pixel in from each side and runs from 27 to 3 pixels above the bottom, so
    // it is 24 pixels tall. Example: a 100×60 picture gives a box with left 1, top 33, width 98
    // and height 24.
    return r.adjusted(1, r.height() - 27, -1, -3);
}

void Picture::resizeEvent(QResizeEvent*) {
    // The mask limits both painting and mouse input to the badge, so clicks elsewhere reach
    // whatever lies beneath.
    if (kind_ == Kind::Link) setMask(QRegion(linkBox(rect())));
}

void Picture::paintEvent(QPaintEvent* e) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // The cached drawing is rebuilt only when the pixel size or scale changes; every other repaint
    // reuses it.
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != dpr) {
        // A new pixmap's contents are undefined. Opaque kinds paint every pixel themselves; the
        // others are cleared to transparent first.
        drawn_ = QPixmap(pixels);
        drawn_.setDevicePixelRatio(dpr);
        // The backgrounds cover their whole picture: without an alpha channel, a repaint
        // copies them instead of blending.
        const bool opaque =
            kind_ == Kind::Banner || kind_ == Kind::Bar || kind_ == Kind::WarningBackground;
        if (!opaque) drawn_.fill(Qt::transparent);
        // This painter ends with the block, so the pixmap is finished before it is copied to the
        // widget.
        QPainter p(&drawn_);
        draw(p);
    }
    const QRectF exposed = e->rect();
    QPainter p(this);
    // The pixmap is in device pixels, so the source rect is the exposed rect scaled by the ratio.
    // Example: at ratio 2, exposed (10,10 20×20) reads (20,20 40×40).
    p.drawPixmap(exposed, drawn_, QRectF(exposed.topLeft() * dpr, exposed.size() * dpr));
}

// Coordinates are logical pixels, because the pixmap carries the device pixel ratio. Each kind
// draws at fixed offsets from the top left.
void Picture::draw(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    switch (kind_) {
    case Kind::Banner: {
        verticalGradient(p, r.toRect(),
                         {{0, QColor(0x2b, 0x30, 0x3c)},
                          {0.55, QColor(0x16, 0x19, 0x21)},
                          {1, QColor(0x0e, 0x10, 0x15)}});
        // A thin accent line under the buttons and a faint sweep across the banner.
        p.fillRect(QRectF(0, 44, r.width(), 1), QColor(0x4a, 0xa3, 0xff, 90));
        // The control points are fixed pixel positions; only the end point follows the width, so
        // the sweep always reaches the right edge.
        QPainterPath sweep;
        sweep.moveTo(0, 90);
        sweep.cubicTo(300, 40, 650, 120, r.width(), 60);
        // Two thin strokes a pixel apart look like one two-pixel line and take the fast
        // path for thin lines instead of outlining a wide pen.
        p.setPen(QPen(QColor(0x4a, 0xa3, 0xff, 40), 1));
        p.drawPath(sweep);
        p.drawPath(sweep.translated(0, 1));
        p.setPen(QColor(0xe6, 0xe8, 0xee));
        QFont f = font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        // The picture's text is the bold 20-pixel title at the top left, above the accent line at
        // y = 44.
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
        verticalGradient(p, r.toRect(),
                         {{0, QColor(0x22, 0x26, 0x30)}, {1, QColor(0x12, 0x14, 0x1a)}});
        // A one-pixel lighter line along the top edge separates the bar from what is above it.
        p.fillRect(QRectF(0, 0, r.width(), 1), QColor(0x3b, 0x42, 0x52));
        break;
    }
    case Kind::Connected:
    case Kind::NotConnected: {
        const QColor c =
            kind_ == Kind::Connected ? QColor(0x3d, 0xd6, 0x6b) : QColor(0xe0, 0x4f, 0x4f);
        // The radial gradient is centred with a radius of half the width: lighter at the middle,
        // the base colour at 70%, darker at the rim. The ellipse is inset three pixels so its
        // 1.5-pixel outline is not clipped.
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
        // Half-pixel insets put the one-pixel outline on pixel centres, so antialiasing keeps it
        // sharp.
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // A warning sign and the title in the strip above the text.
        QPainterPath sign;
        // A triangle with its apex at (27,10) and its base from x 15 to 39 at y 32. The line and
        // dot drawn after it sit inside it as the mark.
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
        // The title starts at x = 50, right of the sign, and stops 10 pixels short of the right
        // edge.
        p.drawText(QRectF(50, 8, r.width() - 60, 28), Qt::AlignVCenter | Qt::AlignLeft, text_);
        break;
    }
    case Kind::Link: {
        // The same box the mask uses, so the badge fills exactly the part of the picture that can
        // be seen and clicked.
        QRectF box = linkBox(rect());
        roundedBox(&p, box, 10, QColor(0x1b, 0x1f, 0x27), QColor(0x4a, 0xa3, 0xff, 160));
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

// Unpacks 0xRRGGBB; bits above the low 24 are ignored. Example: 0x4aa3ff becomes red 0x4a, green
// 0xa3, blue 0xff.
QColor rgb(unsigned v, int alpha = 255) {
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, alpha);
}

// The skin's colours.
namespace colour {
// Namespace-scope colours shared by the style, the palette and the skinning functions below.
const QColor text = rgb(0xe6e8ee), dim = rgb(0x6b707a), label = rgb(0xc3c3c3);
const QColor accent = rgb(0x4aa3ff), accentDark = rgb(0x2f6fb5);
const QColor field = rgb(0x15171c), fieldOff = rgb(0x1d1f24);
const QColor border = rgb(0x3b4252), borderOff = rgb(0x2a2e36), pressed = rgb(0x1d2129);
} // namespace colour

// Runs left to right from the darker accent to the accent. Slider fills and progress chunks use
// it.
QLinearGradient horizontalAccent(const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, colour::accentDark);
    g.setColorAt(1, colour::accent);
    return g;
}

// Wraps Fusion and replaces drawing, geometry and a few metrics for the controls it handles; every
// other request goes to Fusion unchanged.
class SkinStyle : public QProxyStyle {
public:
    // Pixel sizes for the round slider handle, the groove height and the width of the spin-box
    // arrow column.
    static constexpr int kSliderHandle = 16, kSliderGroove = 6, kSpinButtons = 16;

    // The proxy takes ownership of the Fusion style it wraps.
    SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            // Checkbox indicators are 16 pixels, the same size drawCheck insets its box from.
            return 16;
        case PM_CheckBoxLabelSpacing:
            return 9;
        case PM_SliderLength:
        case PM_SliderThickness:
        case PM_SliderControlThickness:
            // Length and thickness are equal, so the slider handle's rect is a square and it draws
            // as a circle.
            return kSliderHandle;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        // The geometry returned here is used both to draw the control and to hit-test the mouse,
        // so the two always agree.
        const QRect r = option->rect;
        if (control == CC_Slider) {
            const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(option);
            if (so && so->orientation == Qt::Horizontal) {
                // The groove spans the slider; the handle travels all of it.
                const int cy = r.center().y();
                if (sub == SC_SliderGroove)
                    return QRect(r.x(), cy - kSliderGroove / 2, r.width(), kSliderGroove);
                if (sub == SC_SliderHandle) {
                    // The handle's left edge is placed within 0 to width − 16, so its right edge
                    // reaches the slider's right end at the maximum. Example: a width of 200,
                    // range 0–100 and position 50 give at = 92.
                    const int at =
                        sliderPositionFromValue(so->minimum, so->maximum, so->sliderPosition,
                                                r.width() - kSliderHandle, so->upsideDown);
                    // The +1 moves the handle one pixel below the true centre.
                    return QRect(r.x() + at, cy - kSliderHandle / 2 + 1, kSliderHandle,
                                 kSliderHandle);
                }
            }
        }
        if (control == CC_SpinBox) {
            // One pixel of border, 2 x 8 pixels of padding, the arrows at the right.
            const int half = (r.height() - 4) / 2;
            const int bx = r.right() - 2 - kSpinButtons + 1;
            switch (sub) {
            case SC_SpinBoxFrame:
                return r;
            case SC_SpinBoxUp:
                return QRect(bx, r.top() + 2, kSpinButtons, half);
            case SC_SpinBoxDown:
                return QRect(bx, r.top() + 2 + half, kSpinButtons, r.height() - 4 - half);
            case SC_SpinBoxEditField:
                // The edit field ends four pixels before the arrow column.
                return QRect(r.left() + 8, r.top() + 2, bx - 4 - (r.left() + 8), r.height() - 4);
            default:
                break;
            }
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override {
        if (control == CC_Slider) {
            const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(option);
            // Vertical sliders fall through to Fusion.
            if (so && so->orientation == Qt::Horizontal) return drawSlider(so, p, widget);
        }
        if (control == CC_SpinBox) {
            if (const auto* so = qstyleoption_cast<const QStyleOptionSpinBox*>(option))
                return drawSpinBox(so, p, widget);
        }
        QProxyStyle::drawComplexControl(control, option, p, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_IndicatorCheckBox:
            // Replaces Fusion's checkbox indicator with the rounded box drawn by drawCheck.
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
        case PE_PanelButtonCommand:
            // Push-button backgrounds are drawn by drawButton, which also reads the button's
            // dialogButton property.
            drawButton(option, p, widget);
            return;
        // Drawing nothing for the default-button frame makes a default button look like any other.
        case PE_FrameDefaultButton:
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, p, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        switch (element) {
        case CE_PushButtonLabel:
            if (const auto* bo = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                // Hovered buttons light their text.
                QStyleOptionButton o = *bo;
                if ((o.state & State_Enabled) && (o.state & State_MouseOver))
                    o.palette.setColor(QPalette::ButtonText, Qt::white);
                QProxyStyle::drawControl(element, &o, p, widget);
                return;
            }
            break;
        case CE_ShapedFrame:
            // Only QPlainTextEdit frames become the translucent pane; every other shaped frame
            // goes to Fusion.
            if (qobject_cast<const QPlainTextEdit*>(widget)) {
                drawPaneFrame(option, p);
                return;
            }
            break;
        case CE_ProgressBarGroove:
            // The groove is a rounded field-coloured box. The chunk is drawn inside its one-pixel
            // border.
            drawRounded(p, QRectF(option->rect), 4, colour::field, colour::border);
            return;
        case CE_ProgressBarContents:
            if (const auto* po = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
                drawProgressChunk(po, p);
                return;
            }
            break;
        case CE_ProgressBarLabel:
            if (const auto* po = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
                p->save();
                // The label is centred over the whole bar in the palette's WindowText colour,
                // which skinAs sets for progress bars.
                p->setPen(po->palette.color(QPalette::WindowText));
                p->drawText(po->rect, Qt::AlignCenter, po->text);
                p->restore();
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawControl(element, option, p, widget);
    }

private:
    static void drawRounded(QPainter* p, const QRectF& r, qreal radius, const QBrush& fill,
                            const QColor& line) {
        roundedBox(p, r, radius, fill, line);
    }

    static void drawButton(const QStyleOption* option, QPainter* p, const QWidget* widget) {
        // The property is set by skinAs. Without a widget the lighter dialog colours are not used.
        const bool dialog = widget && widget->property("dialogButton").toBool();
        const bool enabled = option->state & State_Enabled;
        const QRectF r(option->rect);
        QColor line = dialog ? rgb(0x5a606c) : colour::border;
        // Border precedence: disabled first, then hover in accent, then the normal border.
        if (!enabled)
            line = colour::borderOff;
        else if (option->state & State_MouseOver)
            line = colour::accent;
        // Enabled buttons that are pressed or checked get a flat dark fill instead of the
        // gradient.
        if (enabled && (option->state & (State_Sunken | State_On))) {
            drawRounded(p, r, 6, colour::pressed, line);
            return;
        }
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, dialog ? rgb(0x4a505c) : rgb(0x3a404d));
        g.setColorAt(1, dialog ? rgb(0x30343d) : rgb(0x262a33));
        drawRounded(p, r, 6, g, line);
    }

    static void drawPaneFrame(const QStyleOption* option, QPainter* p) {
        // Alpha 220 leaves the pane slightly translucent over whatever lies behind it.
        drawRounded(p, QRectF(option->rect), 6, rgb(0x252527, 220), colour::border);
    }

    static void drawProgressChunk(const QStyleOptionProgressBar* po, QPainter* p) {
        // Widening to 64 bits keeps maximum − minimum from overflowing int. An empty range, or
        // progress at or below the minimum, draws nothing.
        const qint64 span = qint64(po->maximum) - po->minimum;
        if (span <= 0 || po->progress <= po->minimum) return;
        const QRectF inner = QRectF(po->rect).adjusted(1, 1, -1, -1);
        // Example: an inner width of 198, range 0–100 and progress 25 give w = 49.5. The qMin
        // below caps progress beyond the maximum at the full width.
        const qreal w = inner.width() * qreal(qint64(po->progress) - po->minimum) / qreal(span);
        const QRectF chunk(inner.left(), inner.top(), qMin(w, inner.width()), inner.height());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        // The gradient spans the whole inner rect, not just the chunk, so a given x always has the
        // same colour whatever the progress.
        p->setBrush(horizontalAccent(inner));
        p->drawRoundedRect(chunk, 3, 3);
        p->restore();
    }

    void drawSlider(const QStyleOptionSlider* so, QPainter* p, const QWidget* widget) const {
        const bool enabled = so->state & State_Enabled;
        // Uses this style's own geometry so that the drawing matches the hit-testing.
        const QRectF groove = subControlRect(CC_Slider, so, SC_SliderGroove, widget);
        const QRectF handle = subControlRect(CC_Slider, so, SC_SliderHandle, widget);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(rgb(0x3b3437), 1));
        p->setBrush(colour::field);
        // The half-pixel inset keeps the one-pixel groove outline on pixel centres.
        p->drawRoundedRect(groove.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        // The part of the groove left of the handle's centre is filled.
        const QRectF done(groove.left(), groove.top(), handle.center().x() - groove.left(),
                          groove.height());
        p->setPen(Qt::NoPen);
        // A value changed and not yet written is filled in the marking colour.
        const bool changed = widget && widget->property("changed").toBool();
        // Fill precedence: disabled grey, then the palette's Highlight for a changed value, then
        // the accent gradient.
        p->setBrush(!enabled  ? QBrush(rgb(0x4b4f57))
                    : changed ? QBrush(so->palette.color(QPalette::Highlight))
                              : QBrush(horizontalAccent(groove)));
        p->drawRoundedRect(done, 3, 3);
        const bool hover =
            enabled && (so->state & State_MouseOver) && (so->activeSubControls & SC_SliderHandle);
        p->setPen(QPen(hover ? colour::accent : rgb(0x1b1f27), 1));
        p->setBrush(!enabled ? rgb(0x7a7e86) : hover ? QColor(Qt::white) : colour::text);
        p->drawEllipse(handle.adjusted(0.5, 0.5, -0.5, -0.5));
        p->restore();
    }

    void drawSpinBox(const QStyleOptionSpinBox* so, QPainter* p, const QWidget* widget) const {
        const bool enabled = so->state & State_Enabled;
        QColor line = enabled ? colour::border : colour::borderOff;
        if (enabled && (so->state & State_MouseOver)) line = colour::accent;
        // Both the frame and the field background come from one rounded box, which is why skinAs
        // makes the spin box's own Base transparent.
        drawRounded(p, QRectF(so->rect), 5, enabled ? colour::field : colour::fieldOff, line);
        // With NoButtons only the frame is drawn.
        if (so->buttonSymbols == QAbstractSpinBox::NoButtons) return;
        for (auto [sub, step, element] :
             {std::tuple(SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, PE_IndicatorSpinUp),
              std::tuple(SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled,
                         PE_IndicatorSpinDown)}) {
            // A copy per arrow, so its rect and state do not alter the spin-box option.
            QStyleOption arrow = *so;
            arrow.rect = subControlRect(CC_SpinBox, so, sub, widget);
            // An arrow is greyed when the whole box is disabled or when that step is not allowed,
            // such as up at the maximum.
            if (!enabled || !(so->stepEnabled & step)) arrow.state &= ~State_Enabled;
            drawArrow(&arrow, p, element == PE_IndicatorSpinUp);
        }
    }

    static void drawCheck(const QStyleOption* option, QPainter* p) {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool hover = enabled && (option->state & State_MouseOver);
        // A 1.5-pixel inset on each side puts the one-pixel outline on pixel centres. Example: a
        // 16-pixel indicator gives a 13-pixel box.
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor border = hover ? colour::accent : colour::dim;
        QColor fill = colour::field;
        // A checked box is filled and bordered in the accent; the disabled colours below override
        // this.
        if (on) border = fill = colour::accent;
        if (!enabled) {
            border = QColor(0x3b, 0x40, 0x48);
            fill = on ? rgb(0x4b4f57) : colour::fieldOff;
        }
        p->setPen(QPen(border, 1));
        p->setBrush(fill);
        p->drawRoundedRect(box, 3, 3);
        if (on) {
            QPainterPath tick;
            // The tick's points are fractions of the box, so it scales with the indicator size.
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            p->setPen(QPen(enabled ? QColor(Qt::white) : rgb(0x9a9ea6), 2, Qt::SolidLine,
                           Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPath(tick);
        }
        p->restore();
    }

    static void drawArrow(const QStyleOption* option, QPainter* p, bool up) {
        // The triangle is 8 pixels wide and 5 tall around the rect's centre. For up the base is
        // below the centre and the apex above it.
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
        p->setBrush((option->state & State_Enabled) ? colour::label : rgb(0x4b4f57));
        p->drawPath(arrow);
        p->restore();
    }
};

QFont sized(int pixels, int weight = QFont::Normal) {
    // Starts from the application font, so the family and other settings are kept and only size
    // and weight change.
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

void setColours(QWidget* w, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles,
                const QColor& disabledText = QColor()) {
    // Starting from the widget's current palette keeps every role that is not listed.
    QPalette pal = w->palette();
    for (const auto& [role, c] : roles)
        pal.setColor(role, c);
    // An invalid colour, the default, leaves the disabled text roles unchanged.
    if (disabledText.isValid())
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Disabled, role, disabledText);
    w->setPalette(pal);
}

} // namespace

QPalette skinPalette() {
    // Built from a default QPalette, so it does not depend on any widget's palette.
    QPalette pal;
    pal.setColor(QPalette::Window, rgb(0x1b1f27));
    pal.setColor(QPalette::Base, colour::field);
    pal.setColor(QPalette::AlternateBase, rgb(0x1b1f27));
    pal.setColor(QPalette::Button, rgb(0x232730));
    pal.setColor(QPalette::Light, colour::border);
    pal.setColor(QPalette::Midlight, rgb(0x303540));
    pal.setColor(QPalette::Mid, colour::borderOff);
    pal.setColor(QPalette::Dark, rgb(0x101216));
    pal.setColor(QPalette::Shadow, rgb(0x08090c));
    pal.setColor(QPalette::Highlight, colour::accentDark);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, colour::text);
    // These Disabled entries come after the all-group entries above, which would otherwise
    // overwrite them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, colour::dim);
    pal.setColor(QPalette::Disabled, QPalette::Button, colour::fieldOff);
    return pal;
}

QStyle* skinStyle() {
    // One for the application's lifetime; it goes with the application object.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SkinStyle;
        // Parenting ties the style's lifetime to the application object, so one must exist before
        // the first call.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void skinWindow(QWidget* top, const QColor& window) {
    QPalette pal = skinPalette();
    // The given window colour replaces the skin's, and the labels' text uses the label grey.
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::WindowText, colour::label);
    top->setPalette(pal);
    top->setFont(sized(13));
    // Without automatic fill the Window colour would not be painted behind the window's children.
    top->setAutoFillBackground(true);
}

void skinBackground(QWidget* widget, const QColor& c) {
    setColours(widget, {{QPalette::Window, c}});
    // Automatic fill is what makes the new Window colour show.
    widget->setAutoFillBackground(true);
}

void skinAs(QWidget* w, Look look) {
    switch (look) {
    case Look::CornerButton:
    case Look::DialogButton:
        w->setStyle(skinStyle());
        w->setFont(look == Look::CornerButton ? sized(12, QFont::DemiBold)
                                              : sized(13, QFont::Bold));
        // Stored on the widget so drawButton can choose the lighter dialog colours.
        w->setProperty("dialogButton", look == Look::DialogButton);
        setColours(w, {{QPalette::ButtonText, colour::text}}, colour::dim);
        break;
    case Look::Pane: {
        w->setStyle(skinStyle());
        QFont f = sized(12);
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        f.setStyleHint(QFont::TypeWriter);
        w->setFont(f);
        // The frame paints the pane's translucent background under the text.
        setColours(w, {{QPalette::Text, colour::label},
                       {QPalette::Base, Qt::transparent},
                       {QPalette::Highlight, colour::accent}});
        break;
    }
    case Look::Identity:
        w->setFont(sized(14, QFont::DemiBold));
        setColours(w, {{QPalette::WindowText, rgb(0xe8c37a)}});
        break;
    case Look::CardTitle:
        w->setFont(sized(11, QFont::Bold));
        setColours(w, {{QPalette::WindowText, rgb(0x8fb8e8)}});
        break;
    case Look::Value:
        setColours(w, {{QPalette::WindowText, rgb(0xe0e0e0)}}, colour::dim);
        break;
    case Look::ColumnHead:
        w->setFont(sized(11));
        setColours(w, {{QPalette::WindowText, rgb(0x8a909c)}});
        break;
    case Look::CheckBox:
        w->setStyle(skinStyle());
        setColours(w, {{QPalette::WindowText, rgb(0xe0e0e0)}}, colour::dim);
        break;
    case Look::SpinEdit:
        w->setStyle(skinStyle());
        setColours(w,
                   {{QPalette::Text, colour::text},
                    {QPalette::Base, Qt::transparent},
                    {QPalette::Highlight, colour::accent}},
                   colour::dim);
        break;
    case Look::List:
        w->setStyle(skinStyle());
        // The whole skin palette replaces the widget's, not just a few roles merged in.
        w->setPalette(skinPalette());
        // The drop-down list is a window of its own and inherits no colours: it gets them
        // here, so that it opens dark like the rest.
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            QPalette pal = skinPalette();
            pal.setColor(QPalette::Highlight, colour::accentDark);
            list->view()->setPalette(pal);
            // Both the view and the popup window that holds it are set, so the popup's background
            // and the list's items are dark.
            list->view()->window()->setPalette(pal);
        }
        break;
    case Look::Menu:
        w->setPalette(skinPalette());
        break;
    case Look::Slider:
        w->setStyle(skinStyle());
        break;
    case Look::ProgressBar:
        w->setStyle(skinStyle());
        w->setFont(sized(10));
        setColours(w, {{QPalette::WindowText, colour::text}});
        break;
    case Look::ProgressStep:
        w->setFont(sized(12));
        setColours(w, {{QPalette::WindowText, rgb(0x9cccff)}});
        break;
    case Look::Message: {
        QFont f = sized(13);
        f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans Condensed")});
        w->setFont(f);
        setColours(w, {{QPalette::WindowText, Qt::white}});
        break;
    }
    }
}

Card::Card(QWidget* parent) : QFrame(parent) {}

// Rounded eight-pixel box with its fill and border mixed in advance against the parent's window
// colour.
void Card::paintEvent(QPaintEvent*) {
    // A faint white over the panel's background, mixed beforehand: an opaque fill is much
    // cheaper to paint than blending a translucent one over the whole card.
    const QColor under = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                        : QColor(0x23, 0x18, 0x15);
    QPainter p(this);
    // Fill is white at alpha 10 and border white at alpha 30, each mixed over the colour
    // underneath, so both are opaque.
    roundedBox(&p, QRectF(rect()), 8, over(under, QColor(255, 255, 255, 10)),
               over(under, QColor(255, 255, 255, 30)));
}

} // namespace servo::app
