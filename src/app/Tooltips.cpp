/*
 * Keeps a fixed table of help entries keyed by object name. Each entry holds an accessible name, a
 * help text and a scale that says how to show the control's range. applyControlHelp walks every
 * descendant of a root and gives each matching control its accessible name, description and
 * tooltip. It also installs one shared event filter that rebuilds the tooltip from controlHelp on
 * every tooltip event, so the range shown is read from the control at that moment. controlHelp
 * joins the help text and the range as HTML paragraphs.
 */
#include "app/Tooltips.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace servo::app {
namespace {

// How a control's raw value reads to the user.
enum class Scale {
    None,        // a check box or a list
    Steps,       // whole steps of the servo's own scale
    Percent255,  // 0..255 shown as a percentage of full power
    Tenths,      // tenths of a second
    Sensitivity, // 0..3: Ultra High to Low
    // The range comes from the spin box itself: its minimum, maximum, step and suffix.
    Edit,        // a spin edit: its own unit suffix
};

// One control's help. name is compared with the widget's object name, accessible becomes its
// accessible name, and text becomes both its accessible description and the first paragraph of its
// tooltip.
struct Help {
    const char* name;
    const char* accessible;
    const char* text;
    Scale scale;
};

// Searched front to back, so the first entry with a matching name wins. The table order is also
// the order parameterControlNames returns. Renaming a control's object name silently drops its
// help.
const Help kHelp[] = {
    // Page "AAS"
    {"vgtrckbrAngle", "Travel range",
     "Travel range: how far the servo turns each way for a full stick throw. In the servo's own "
     "steps (no angle unit; higher turns further). Turning FUTABA SR on halves it, SANWA SR "
     "scales it by 100/247, to keep the same throw with the shorter pulses.",
     Scale::Steps},
    {"vgtrckbrNeutral", "Servo neutral",
     "Servo neutral: moves the centre position. In the servo's own steps, negative to one "
     "side, positive to the other; 0 is the factory centre.",
     Scale::Steps},
    {"vgtrckbrPWM", "PWM power",
     "PWM power: the highest motor power the servo uses, as a percentage of full power "
     "(the raw value x 100 / 255).",
     Scale::Percent255},
    {"vgtrckbrDamping", "Damping factor",
     "Damping factor: how strongly the servo brakes as it reaches the commanded position. "
     "A plain number without unit; higher damps more and overshoots less, lower is snappier.",
     Scale::Steps},
    {"vgtrckbrSensi", "Sensitivity",
     "Sensitivity: the smallest change of the signal the servo follows (its dead band): "
     "Ultra High, High, Medium or Low.",
     Scale::Sensitivity},
    {"vgchckbxCheckBox1", "Soft start",
     "Soft Start: after power-up the servo moves slowly to its first position instead of "
     "jumping there.",
     Scale::None},
    {"vgchckbxCheckBox2", "Inversion", "Inversion: the servo turns the other way.", Scale::None},
    {"vgchckbxCheckBox3", "FUTABA SR mode",
     "FUTABA SR (Super Response): the servo takes the short pulses of Futaba's SR mode, "
     "450 to 1050 microseconds, for receivers that send them. Only for such receivers: a "
     "servo in SR mode on a normal receiver does not work properly. Excludes SANWA SR.",
     Scale::None},
    {"vgchckbxCheckBox4", "SANWA SR mode",
     "SANWA SR: the servo takes the very short pulses of Sanwa's SR mode, 130 to 470 "
     "microseconds, for receivers that send them. Only for such receivers. Excludes FUTABA SR.",
     Scale::None},
    {"vghdcmbtxtbxHudComboTextBox1", "Lost signal behaviour",
     "Lost signal: what the servo does when the receiver's pulses stop: Release (no power), "
     "Keep Position, or Go Neutral Position.",
     Scale::None},
    {"vgchckbxCheckBox5", "Overload protection",
     "Overload Protection: when the servo is held against a load, it lowers its power in up "
     "to three levels, each after its time. Off: the level settings below are not used.",
     Scale::None},
    {"edtL1PWM", "Level 1 power",
     "Overload level 1: the power, as a percentage of full power, the servo falls back to.",
     Scale::Edit},
    {"edtL1Time", "Level 1 time",
     "Overload level 1: seconds of overload before the servo falls back to level 1's power.",
     Scale::Edit},
    {"edtL2PWM", "Level 2 power",
     "Overload level 2: the power, as a percentage of full power, the servo falls back to.",
     Scale::Edit},
    {"edtL2Time", "Level 2 time",
     "Overload level 2: seconds of overload before the servo falls back to level 2's power.",
     Scale::Edit},
    {"edtL3PWM", "Level 3 power",
     "Overload level 3: the power, as a percentage of full power, the servo falls back to.",
     Scale::Edit},
    {"edtL3Time", "Level 3 time",
     "Overload level 3: seconds of overload before the servo falls back to level 3's power.",
     Scale::Edit},
    // Page "UPL"
    {"rztr3", "PWM power",
     "PWM power: the highest motor power the servo uses, as a percentage of full power "
     "(the raw value x 100 / 255).",
     Scale::Percent255},
    {"rztr2", "ProPTL, protection time limit",
     "ProPTL (protection time limit): how long the servo may stay overloaded before its "
     "overload protection lowers the power. In seconds, in steps of 0.1 s.",
     Scale::Tenths},
    {"ck1", "Inversion", "Inversion: the servo turns the other way.", Scale::None},
    // The advanced power dialog
    {"tb_min", "Minimum power",
     "MinPower: the least power the servo applies to start moving. In the servo's own steps.",
     Scale::Steps},
    {"tb_samp", "System amplification",
     "SysAmp: the gain of the servo's position control. In the servo's own steps; higher "
     "reacts more strongly.",
     Scale::Steps},
};

// Linear search on every call; null or an unknown name gives null.
const Help* helpOf(const QWidget* w) {
    if (!w) return nullptr;
    for (const Help& h : kHelp)
        if (w->objectName() == QLatin1String(h.name)) return &h;
    return nullptr;
}

QString sensitivity(int v) {
    static const char* const names[] = {"Ultra High", "High", "Medium", "Low"};
    // Values outside 0..3 show as a plain number, for example 5 reads as "5".
    return v >= 0 && v < 4 ? QString::fromLatin1(names[v]) : QString::number(v);
}

// Chooses the text by the widget's actual type first, then by the scale. A slider with Scale::None
// or Scale::Edit leaves the switch, fails the later casts and gives an empty string.
QString rangeText(const QWidget* w, Scale scale) {
    if (const auto* s = qobject_cast<const QAbstractSlider*>(w)) {
        const int lo = s->minimum(), hi = s->maximum();
        switch (scale) {
        case Scale::Steps:
            return QStringLiteral("Range: %1 to %2 (now %3).").arg(lo).arg(hi).arg(s->value());
        case Scale::Percent255:
            // One decimal of the percentage: raw 0 to 255 reads "0.0 % to 100.0 % (raw 0 to 255)",
            // and raw 128 would be 128 x 100 / 255 = 50.2 %.
            return QStringLiteral("Range: %1 % to %2 % (raw %3 to %4).")
                .arg(lo * 100.0 / 255, 0, 'f', 1)
                .arg(hi * 100.0 / 255, 0, 'f', 1)
                .arg(lo)
                .arg(hi);
        case Scale::Tenths:
            // Raw tenths to seconds: a slider of 1..50 reads "Range: 0.1 s to 5.0 s."
            return QStringLiteral("Range: %1 s to %2 s.")
                .arg(lo * 0.1, 0, 'f', 1)
                .arg(hi * 0.1, 0, 'f', 1);
        case Scale::Sensitivity:
            // A slider of 0..3 reads "Range: Ultra High (0) to Low (3)."
            return QStringLiteral("Range: %1 (%2) to %3 (%4).")
                .arg(sensitivity(lo))
                .arg(lo)
                .arg(sensitivity(hi))
                .arg(hi);
        default:
            break;
        }
    }
    // Taken for any double spin box, whatever its scale. A suffix that trims to "S" is shown as "
    // s"; any other suffix is kept as it is. With 0..25.5, step 0.1 and suffix "S": "Range: 0.0 s
    // to 25.5 s, in steps of 0.1 s."
    if (const auto* e = qobject_cast<const QDoubleSpinBox*>(w)) {
        const QString unit =
            e->suffix().trimmed() == QLatin1String("S") ? QStringLiteral(" s") : e->suffix();
        // Each arg() fills the lowest-numbered marker still left, so the unit goes into all three
        // %3 places.
        return QStringLiteral("Range: %1%3 to %2%3, in steps of %4%3.")
            .arg(e->minimum(), 0, 'f', 1)
            .arg(e->maximum(), 0, 'f', 1)
            .arg(unit)
            .arg(e->singleStep(), 0, 'f', 1);
    }
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return QStringLiteral("%1 choices.").arg(c->count());
    // Check boxes and anything else get no range, so their tooltip is the help text alone.
    return {};
}

// Writes the tooltip afresh right before it shows.
class HelpRefresh : public QObject {
public:
    using QObject::QObject;
    // Runs for every event of every control it was installed on, but acts only on tooltip events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip)
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                // Built from the control's current minimum, maximum and value, so a range changed
                // since applyControlHelp shows correctly.
                QString help = controlHelp(w);
                // A value the user changed says so, below its help.
                if (w->property("changed").toBool())
                    help += QStringLiteral("\n\nChanged, not yet written to the servo.");
                // Set before the widget itself handles the event, so the toolkit shows the text
                // just written.
                w->setToolTip(help);
            }
        // Returns false so the event goes on to the widget, which shows the tooltip.
        return false;
    }
};

} // namespace

QString controlHelp(const QWidget* control) {
    const Help* h = helpOf(control);
    if (!h) return {};
    // Rich text, so that the toolkit wraps the tooltip into a readable column.
    QString tip = QStringLiteral("<p>%1</p>").arg(QString::fromLatin1(h->text).toHtmlEscaped());
    const QString range = rangeText(control, h->scale);
    // Controls without a range get only the help paragraph.
    if (!range.isEmpty()) tip += QStringLiteral("<p>%1</p>").arg(range.toHtmlEscaped());
    return tip;
}

void applyControlHelp(QWidget* root) {
    // One filter shared by all the controls, parented to root so it lives as long as root does.
    auto* refresh = new HelpRefresh(root);
    // findChildren searches recursively, so nested controls are found, but only those that already
    // exist at this call.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const Help* h = helpOf(w);
        if (!h) continue;
        w->setAccessibleName(QString::fromLatin1(h->accessible));
        w->setAccessibleDescription(QString::fromLatin1(h->text));
        // A first tooltip is set now. The filter replaces it each time the tooltip is about to
        // show.
        w->setToolTip(controlHelp(w));
        w->installEventFilter(refresh);
    }
}

QStringList parameterControlNames() {
    QStringList names;
    // In table order, one name per entry.
    for (const Help& h : kHelp)
        names << QString::fromLatin1(h.name);
    return names;
}

} // namespace servo::app
