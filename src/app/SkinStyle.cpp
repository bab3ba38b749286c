/*
 * A Fusion proxy style that paints the skin's controls in the `colour` values: it resizes check
 * box indicators and slider handles, lays out horizontal sliders and spin boxes itself, and paints
 * buttons, sliders, spin boxes, check boxes, arrows, the plain text edit's frame and progress
 * bars. Anything it does not handle falls through to Fusion. The painting methods ask
 * `subControlRect` for their geometry, so what is drawn matches where mouse presses land. Two
 * widget properties pick variants: "dialogButton" for the lighter button and "changed" for a
 * slider's marked fill. `skinStyle` makes one instance and parents it to the application object.
 */
#include "app/SkinStyle.h"

#include "app/SkinPalette.h"
#include "app/SkinPictures.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <tuple>

namespace servo::app {
namespace {

// Runs from the dark accent at the left of `r` to the full accent at its right. It fills the
// progress chunk and the done part of a slider's groove.
QLinearGradient horizontalAccent(const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, colour::accentDark);
    g.setColorAt(1, colour::accent);
    return g;
}

class SkinStyle : public QProxyStyle {
public:
    // Pixel sizes: the handle's square and the groove's thickness for sliders, and the width of a
    // spin box's arrow column.
    static constexpr int kSliderHandle = 16, kSliderGroove = 6, kSpinButtons = 16;

    // QProxyStyle takes ownership of the Fusion style it wraps.
    SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Slider length and thickness both equal the handle, so the space Fusion reserves for the
    // handle matches the circle drawn in `drawSlider`.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 16;
        case PM_CheckBoxLabelSpacing:
            return 9;
        case PM_SliderLength:
        case PM_SliderThickness:
        case PM_SliderControlThickness:
            return kSliderHandle;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Only horizontal sliders and spin boxes get their own geometry; vertical sliders and other
    // controls keep Fusion's.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const QRect r = option->rect;
        if (control == CC_Slider) {
            const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(option);
            if (so && so->orientation == Qt::Horizontal) {
                // The groove spans the slider; the handle travels all of it.
                const int cy = r.center().y();
                if (sub == SC_SliderGroove)
                    return QRect(r.x(), cy - kSliderGroove / 2, r.width(), kSliderGroove);
                if (sub == SC_SliderHandle) {
                    // The handle travels `width - kSliderHandle`, so at the maximum its right edge
                    // meets the slider's right edge. Example: width 200 over 0..100 at 50 gives a
                    // span of 184 and `at` 92, so the handle covers x 92..108. The +1 on y shifts
                    // the 16-pixel handle one pixel down from centred.
                    const int at =
                        sliderPositionFromValue(so->minimum, so->maximum, so->sliderPosition,
                                                r.width() - kSliderHandle, so->upsideDown);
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
                return QRect(r.left() + 8, r.top() + 2, bx - 4 - (r.left() + 8), r.height() - 4);
            default:
                break;
            }
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    // Horizontal sliders and spin boxes go to this file's painters; a failed cast or a vertical
    // slider falls back to Fusion.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override {
        if (control == CC_Slider) {
            const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(option);
            if (so && so->orientation == Qt::Horizontal) return drawSlider(so, p, widget);
        }
        if (control == CC_SpinBox) {
            if (const auto* so = qstyleoption_cast<const QStyleOptionSpinBox*>(option))
                return drawSpinBox(so, p, widget);
        }
        QProxyStyle::drawComplexControl(control, option, p, widget);
    }

    // Plain arrows and the spin box's arrow, plus and minus indicators all become the same
    // triangle. `PE_FrameDefaultButton` returns without painting, so a default button gets no
    // extra frame.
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
        case PE_PanelButtonCommand:
            drawButton(option, p, widget);
            return;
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
                // The option is copied so the brighter text colour applies to this draw only and
                // leaves the widget's palette unchanged.
                if ((o.state & State_Enabled) && (o.state & State_MouseOver))
                    o.palette.setColor(QPalette::ButtonText, colour::bright);
                QProxyStyle::drawControl(element, &o, p, widget);
                return;
            }
            break;
        case CE_ShapedFrame:
            // Only a QPlainTextEdit (the pane) gets the rounded translucent frame; every other
            // shaped frame stays Fusion's.
            if (qobject_cast<const QPlainTextEdit*>(widget)) {
                drawPaneFrame(option, p);
                return;
            }
            break;
        case CE_ProgressBarGroove:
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
                // The label is drawn centred across the whole bar in the window text colour,
                // instead of Fusion's placement.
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

    // Border precedence: disabled, then hovered (accent), then the normal border for its kind. A
    // pressed or checked button is drawn flat in `pressed` with that border, but only while
    // enabled, so a disabled button never looks pressed.
    static void drawButton(const QStyleOption* option, QPainter* p, const QWidget* widget) {
        const bool dialog = widget && widget->property("dialogButton").toBool();
        const bool enabled = option->state & State_Enabled;
        const QRectF r(option->rect);
        QColor line = dialog ? colour::dialogButtonBorder : colour::border;
        if (!enabled)
            line = colour::borderOff;
        else if (option->state & State_MouseOver)
            line = colour::accent;
        if (enabled && (option->state & (State_Sunken | State_On))) {
            drawRounded(p, r, 6, colour::pressed, line);
            return;
        }
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, dialog ? colour::dialogButtonTop : colour::buttonTop);
        g.setColorAt(1, dialog ? colour::dialogButtonBottom : colour::buttonBottom);
        drawRounded(p, r, 6, g, line);
    }

    static void drawPaneFrame(const QStyleOption* option, QPainter* p) {
        drawRounded(p, QRectF(option->rect), 6, colour::pane, colour::border);
    }

    static void drawProgressChunk(const QStyleOptionProgressBar* po, QPainter* p) {
        // The range is taken as 64-bit so `maximum - minimum` cannot overflow when the range spans
        // most of `int`. An empty or inverted range, or progress at or below the minimum, draws no
        // chunk.
        const qint64 span = qint64(po->maximum) - po->minimum;
        if (span <= 0 || po->progress <= po->minimum) return;
        const QRectF inner = QRectF(po->rect).adjusted(1, 1, -1, -1);
        // Example: range 0..200 at 50 with an inner width of 98 gives w = 24.5. `qMin` caps
        // progress past the maximum at the full width. The gradient spans the whole inner rect, so
        // a short chunk shows only its dark end.
        const qreal w = inner.width() * qreal(qint64(po->progress) - po->minimum) / qreal(span);
        const QRectF chunk(inner.left(), inner.top(), qMin(w, inner.width()), inner.height());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(horizontalAccent(inner));
        p->drawRoundedRect(chunk, 3, 3);
        p->restore();
    }

    void drawSlider(const QStyleOptionSlider* so, QPainter* p, const QWidget* widget) const {
        const bool enabled = so->state & State_Enabled;
        // Geometry comes from `subControlRect`, so the handle's position and size are the ones
        // used for hit tests.
        const QRectF groove = subControlRect(CC_Slider, so, SC_SliderGroove, widget);
        const QRectF handle = subControlRect(CC_Slider, so, SC_SliderHandle, widget);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(colour::grooveBorder, 1));
        p->setBrush(colour::field);
        // The half-pixel inset puts the one-pixel pen on whole pixels so the border stays sharp.
        p->drawRoundedRect(groove.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        // The part of the groove left of the handle's centre is filled.
        const QRectF done(groove.left(), groove.top(), handle.center().x() - groove.left(),
                          groove.height());
        p->setPen(Qt::NoPen);
        // A value changed and not yet written is filled in the marking colour.
        const bool changed = widget && widget->property("changed").toBool();
        // Fill precedence: disabled first, then a "changed" slider in its palette's Highlight
        // colour, otherwise the accent gradient.
        p->setBrush(!enabled  ? QBrush(colour::off)
                    : changed ? QBrush(so->palette.color(QPalette::Highlight))
                              : QBrush(horizontalAccent(groove)));
        p->drawRoundedRect(done, 3, 3);
        // Hover lights the handle only when the pointer is over the handle itself, not just
        // anywhere on the slider.
        const bool hover =
            enabled && (so->state & State_MouseOver) && (so->activeSubControls & SC_SliderHandle);
        p->setPen(QPen(hover ? colour::accent : colour::handleBorder, 1));
        p->setBrush(!enabled ? colour::handleOff : hover ? colour::bright : colour::text);
        p->drawEllipse(handle.adjusted(0.5, 0.5, -0.5, -0.5));
        p->restore();
    }

    void drawSpinBox(const QStyleOptionSpinBox* so, QPainter* p, const QWidget* widget) const {
        const bool enabled = so->state & State_Enabled;
        QColor line = enabled ? colour::border : colour::borderOff;
        if (enabled && (so->state & State_MouseOver)) line = colour::accent;
        drawRounded(p, QRectF(so->rect), 5, enabled ? colour::field : colour::fieldOff, line);
        // The frame is drawn first; with `NoButtons` nothing else is painted.
        if (so->buttonSymbols == QAbstractSpinBox::NoButtons) return;
        for (auto [sub, step, element] :
             {std::tuple(SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, PE_IndicatorSpinUp),
              std::tuple(SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled,
                         PE_IndicatorSpinDown)}) {
            QStyleOption arrow = *so;
            arrow.rect = subControlRect(CC_SpinBox, so, sub, widget);
            // An arrow is greyed when the whole box is disabled or its step is not allowed, such
            // as the up arrow at the maximum.
            if (!enabled || !(so->stepEnabled & step)) arrow.state &= ~State_Enabled;
            drawArrow(&arrow, p, element == PE_IndicatorSpinUp);
        }
    }

    // Precedence: a hovered border, then checked (accent border and fill), then disabled, which
    // overrides both. The tick's points are fractions of the box, so they scale with the
    // indicator: a 16-pixel indicator gives a 13-pixel box.
    static void drawCheck(const QStyleOption* option, QPainter* p) {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool hover = enabled && (option->state & State_MouseOver);
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor border = hover ? colour::accent : colour::dim;
        QColor fill = colour::field;
        if (on) border = fill = colour::accent;
        if (!enabled) {
            border = colour::checkBorderOff;
            fill = on ? colour::off : colour::fieldOff;
        }
        p->setPen(QPen(border, 1));
        p->setBrush(fill);
        p->drawRoundedRect(box, 3, 3);
        if (on) {
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            p->setPen(QPen(enabled ? colour::bright : colour::tickOff, 2, Qt::SolidLine,
                           Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPath(tick);
        }
        p->restore();
    }

    // An 8-by-5 triangle centred in the option's rect; `up` picks which way its point faces.
    // Disabled arrows are drawn in `off`.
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
        p->setBrush((option->state & State_Enabled) ? colour::label : colour::off);
        p->drawPath(arrow);
        p->restore();
    }
};

} // namespace

// The QPointer becomes null once the style is deleted along with the application object, so a
// later call builds a new one instead of returning a dangling pointer.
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
