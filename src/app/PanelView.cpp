/*
 * Builds the controls of the "AAS" and "UPL" parameter pages at fixed positions and ties each one
 * to the panel model through a PanelBinding. Each control is registered by its object name, which
 * becomes its key for every later model query. User signals go straight to the model's user
 * setters. `refresh` copies values, ranges, list items, label texts and the enabled and visible
 * states from the model back into the widgets. `markChanged` recolours the controls whose names it
 * is given. The constructor builds both pages first and only then refreshes once.
 */
#include "app/PanelView.h"

#include "app/ObjectNames.h"
#include "app/Skin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace servo::app {

using Slider = PanelModel::Slider;
using Edit = PanelModel::Edit;

// ---- Binding -----------------------------------------------------------------------------

void PanelBinding::add(QWidget* w, Kind kind) {
    // The object name is captured here, so it must be set before a widget is bound, as every
    // builder below does; renaming a widget later does not change the key `refreshOne` and
    // `markChanged` look it up by.
    bound_.push_back({w, kind, w->objectName().toStdString()});
}

void PanelBinding::slider(QSlider* w, Slider role) {
    add(w, Kind::Slider);
    // Tracking is on: the model and the label follow while the handle is dragged.
    w->setTracking(true);
    // valueChanged would also fire for `refreshOne`'s own setValue calls; the signal blocker there
    // keeps those writes from coming back into the model.
    QObject::connect(w, &QSlider::valueChanged,
                     [this, role](int v) { model_.userMoveSlider(role, v); });
}

void PanelBinding::check(QCheckBox* w, void (PanelModel::*user)(bool)) {
    add(w, Kind::Check);
    // clicked, not toggled: only the user's hand runs the user rules.
    QObject::connect(w, &QCheckBox::clicked, [this, user](bool on) { (model_.*user)(on); });
}

void PanelBinding::edit(QDoubleSpinBox* w, Edit role) {
    add(w, Kind::Edit);
    // The value goes to the model when typing ends, not at every keystroke.
    w->setKeyboardTracking(false);
    // With keyboard tracking off, valueChanged fires when the text is confirmed or an arrow step
    // is taken, and the new value goes to the model then.
    QObject::connect(w, &QDoubleSpinBox::valueChanged,
                     [this, role](double v) { model_.userSetEdit(role, v); });
}

void PanelBinding::list(QComboBox* w) {
    add(w, Kind::List);
    // activated fires only for the user's choice, not for setCurrentIndex, and the row index goes
    // to the model as it is.
    QObject::connect(w, &QComboBox::activated, [this](int i) { model_.userSetLostPpm(i); });
}

void PanelBinding::label(QLabel* w) {
    add(w, Kind::Label);
}

void PanelBinding::refresh() {
    for (const Bound& b : bound_)
        refreshOne(b);
}

// `names` must be sorted ascending, because binary_search relies on it. Labels are never marked.
// The "changed" property skips widgets already in the wanted state, so the unmarked palette is
// saved exactly once and restored exactly once.
void PanelBinding::markChanged(const std::vector<std::string>& names) {
    for (const Bound& b : bound_) {
        if (b.kind == Kind::Label) continue;
        QWidget* w = b.widget;
        const bool on = std::binary_search(names.begin(), names.end(), b.name);
        if (w->property("changed").toBool() == on) continue;
        w->setProperty("changed", on);
        if (on) {
            unmarked_[w] = w->palette();
            QPalette p = w->palette();
            // Only the Active and Inactive colour groups are set, so a disabled control that is
            // marked keeps its usual disabled colours.
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                              QPalette::Highlight}) {
                p.setColor(QPalette::Active, role, colour::changed);
                p.setColor(QPalette::Inactive, role, colour::changed);
            }
            // The tooltip says so too: it is written afresh when shown (Tooltips.cpp).
            w->setPalette(p);
        } else {
            w->setPalette(unmarked_[w]);
            unmarked_.erase(w);
        }
    }
}

void PanelBinding::refreshOne(const Bound& b) {
    QWidget* w = b.widget;
    // The blocker lasts to the end of the method and covers the enabled and visible writes too, so
    // a refresh never runs the user handlers.
    const QSignalBlocker blocker(w);
    switch (b.kind) {
    case Kind::Slider: {
        auto* s = static_cast<QSlider*>(w);
        // The range is set before the value, so the value is not clamped to the old range. For
        // example, going from 0..100 to 0..200 with value 150: setting the value first would leave
        // 100. Both numbers are truncated to int.
        if (auto r = model_.range(b.name))
            s->setRange(static_cast<int>(r->first), static_cast<int>(r->second));
        if (auto v = model_.value(b.name)) s->setValue(static_cast<int>(*v));
        break;
    }
    case Kind::Check:
        // With no checked state from the model, the box keeps whatever it shows.
        if (auto on = model_.checked(b.name)) static_cast<QCheckBox*>(w)->setChecked(*on);
        break;
    case Kind::Edit: {
        auto* e = static_cast<QDoubleSpinBox*>(w);
        // A missing value counts as 0 and a missing range as 0..0; either way the range is widened
        // below to take in the value.
        const double v = model_.value(b.name).value_or(0);
        const auto r = model_.range(b.name).value_or(std::pair(0.0, 0.0));
        // A value a decoder set outside the typing range is shown as it is.
        const double lo = std::min(r.first, v), hi = std::max(r.second, v);
        if (e->minimum() != lo || e->maximum() != hi) e->setRange(lo, hi);
        // Only a different value is written: rewriting it would disturb the user's typing.
        const double shown = QString::number(v, 'f', e->decimals()).toDouble();
        if (e->value() != shown) e->setValue(v);
        break;
    }
    case Kind::List: {
        auto* c = static_cast<QComboBox*>(w);
        QStringList items;
        for (const std::string& item : model_.items(b.name).value_or(std::vector<std::string>{}))
            items << QString::fromStdString(item);
        QStringList have;
        for (int i = 0; i < c->count(); ++i)
            have << c->itemText(i);
        // The items are replaced only when their texts differ, so an unchanged list is not
        // cleared. The index is then set from the model, and -1 (no value) leaves nothing
        // selected.
        if (have != items) {
            c->clear();
            c->addItems(items);
        }
        c->setCurrentIndex(static_cast<int>(model_.value(b.name).value_or(-1)));
        break;
    }
    case Kind::Label:
        static_cast<QLabel*>(w)->setText(QString::fromStdString(model_.label(b.name).value_or("")));
        break;
    }
    w->setEnabled(model_.enabled(b.name).value_or(true));
    // A widget the model gives no visibility for is treated as visible, including one hidden at
    // build time. setVisible is called only when the hidden state differs from the wanted one.
    const bool visible = model_.visible(b.name).value_or(true);
    if (w->isHidden() == visible) w->setVisible(visible);
}

// ---- Pages -------------------------------------------------------------------------------

namespace {

// Rows of a card: a value label at the left, its slider at the right.
constexpr int kRowLabelX = 20, kRowLabelW = 200;
// Rows are 54 px apart from y 52. The fifth "AAS" row starts at 52 + 4·54 = 268 and ends at 294,
// inside the MOTION card's 334 px height.
constexpr int kRowSliderX = 230, kRowSliderW = 280;
constexpr int kRowH = 26;
constexpr int kRowStep = 54;
constexpr int kFirstRowY = 52;

QLabel* staticLabel(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

} // namespace

// Every control has to exist and be bound before the single refresh, or the ones built later would
// show no model state until the next refresh.
PanelView::PanelView(PanelModel& model, QWidget* aasPage, QWidget* uplPage) : binding_(model) {
    buildAas(aasPage);
    buildUpl(uplPage);
    binding_.refresh();
}

// The title is inset 16 px on each side: a 534 px card gets a 502 px title label. An empty title
// adds no label, as the identity and overload cards do.
QFrame* PanelView::card(QWidget* page, const QString& title, const QRect& geometry) {
    auto* f = new Card(page);
    f->setGeometry(geometry);
    if (!title.isEmpty()) {
        auto* t = staticLabel(f, title, QRect(16, 10, geometry.width() - 32, 22));
        skinAs(t, Look::CardTitle);
    }
    return f;
}

PanelView::IdentityCard PanelView::identityCard(QWidget* page, const char* name, const char* manuf,
                                                const char* firm) {
    // The three labels sit 27 px apart from y 10, at 10, 37 and 64; the last ends at 88, inside
    // the card's 98 px height.
    QFrame* f = card(page, {}, QRect(16, 10, 360, 98));
    int y = 10;
    auto label = [&](const char* n) {
        auto* l = new QLabel(f);
        l->setObjectName(n);
        skinAs(l, Look::Identity);
        l->setGeometry(16, y, 332, 24);
        y += 27;
        return l;
    };
    IdentityCard c;
    c.name = label(name);
    c.manufactured = label(manuf);
    c.firmware = label(firm);
    return c;
}

void PanelView::showIdentity(PanelPage page, const IdentityText& identity) {
    const IdentityCard& c = page == PanelPage::Upl ? uplIdentity_ : aasIdentity_;
    if (!c.name) return; // pages "ANS" and "9806" show no identity
    // Each line is a fixed caption followed by the identity text, read from std::string as UTF-8.
    c.name->setText(QStringLiteral("Servo Name: ") + QString::fromStdString(identity.name));
    c.manufactured->setText(QStringLiteral("Manufacture: ") +
                            QString::fromStdString(identity.manufactured));
    c.firmware->setText(QStringLiteral("Firmware: ") + QString::fromStdString(identity.firmware));
}

// The label is bound before its slider, so `refresh` writes the row's label first, in the order of
// `bound_`.
QSlider* PanelView::sliderRow(QWidget* card, int y, const char* sliderName, const char* labelName,
                              Slider role) {
    auto* l = new QLabel(card);
    l->setObjectName(labelName);
    skinAs(l, Look::Value);
    l->setGeometry(kRowLabelX, y, kRowLabelW, kRowH);
    binding_.label(l);
    auto* s = new QSlider(Qt::Horizontal, card);
    s->setObjectName(sliderName);
    s->setGeometry(kRowSliderX, y, kRowSliderW, kRowH);
    s->setSingleStep(1);
    skinAs(s, Look::Slider);
    binding_.slider(s, role);
    return s;
}

QCheckBox* PanelView::checkBox(QWidget* parent, const char* name, const QString& text,
                               void (PanelModel::*user)(bool)) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    skinAs(c, Look::CheckBox);
    binding_.check(c, user);
    return c;
}

// A time edit gets " S" and steps of 0.2 (1.0 S goes up to 1.2 S); a power edit gets " %" and
// steps of 0.1.
QDoubleSpinBox* PanelView::spinEdit(QWidget* parent, const char* name, Edit role, bool time) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(name);
    skinAs(e, Look::SpinEdit);
    // "0.0 S" and "0.0 %": one decimal and the unit.
    e->setDecimals(1);
    // Numbers read and typed with a "." whatever the user's locale, as the labels show them.
    e->setLocale(QLocale::c());
    e->setSuffix(time ? QStringLiteral(" S") : QStringLiteral(" %"));
    e->setSingleStep(time ? 0.2 : 0.1);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    binding_.edit(e, role);
    return e;
}

void PanelView::buildAas(QWidget* page) {
    aasIdentity_ =
        identityCard(page, objname::AasServoName, objname::AasManufacture, objname::AasFirmware);

    QFrame* motion = card(page, QStringLiteral("MOTION"), QRect(16, 120, 534, 334));
    const struct {
        const char* slider;
        const char* label;
        Slider role;
    } rows[] = {
        {"vgtrckbrAngle", "lbl2", Slider::Angle}, {"vgtrckbrNeutral", "lbl6", Slider::Neutral},
        {"vgtrckbrPWM", "lbl3", Slider::PWM},     {"vgtrckbrDamping", "lbl4", Slider::Damping},
        {"vgtrckbrSensi", "lbl5", Slider::Sensi},
    };
    // With the five rows below, the sliders start at y 52, 106, 160, 214 and 268.
    int y = kFirstRowY;
    for (const auto& r : rows) {
        sliderRow(motion, y, r.slider, r.label, r.role);
        y += kRowStep;
    }
    // The PPM range preset is never shown; its label exists hidden, as on the form.
    auto* lbl1 = new QLabel(motion);
    lbl1->setObjectName("lbl1");
    lbl1->hide();
    binding_.label(lbl1);

    QFrame* signal = card(page, QStringLiteral("PULSE AND SIGNAL"), QRect(566, 10, 413, 178));
    checkBox(signal, "vgchckbxCheckBox1", QStringLiteral("Soft Start"),
             &PanelModel::userSetSoftStart)
        ->setGeometry(20, 44, 180, 26);
    checkBox(signal, "vgchckbxCheckBox2", QStringLiteral("Inversion"),
             &PanelModel::userSetInversion)
        ->setGeometry(210, 44, 180, 26);
    checkBox(signal, "vgchckbxCheckBox3", QStringLiteral("FUTABA SR"), &PanelModel::userSetFutabaSR)
        ->setGeometry(20, 80, 180, 26);
    checkBox(signal, "vgchckbxCheckBox4", QStringLiteral("SANWA SR"), &PanelModel::userSetSanwaSR)
        ->setGeometry(210, 80, 180, 26);
    staticLabel(signal, QStringLiteral("Lost signal:"), QRect(20, 126, 110, 28));
    auto* lost = new QComboBox(signal);
    // This name comes from `ctl`, not `objname`, and is the key the model is asked for the list's
    // items and index.
    lost->setObjectName(ctl::LostPpmList);
    skinAs(lost, Look::List);
    lost->setGeometry(130, 126, 260, 28);
    binding_.list(lost);

    QFrame* overload = card(page, {}, QRect(566, 200, 413, 254));
    checkBox(overload, "vgchckbxCheckBox5", QStringLiteral("Overload Protection"),
             &PanelModel::userSetOverload)
        ->setGeometry(16, 10, 360, 26);
    // The column heads are 120 px wide at x 130 and 270, the same columns as the power and time
    // edits under them.
    auto* powerHead = staticLabel(overload, QStringLiteral("Power"), QRect(130, 52, 120, 20));
    auto* timeHead = staticLabel(overload, QStringLiteral("Time"), QRect(270, 52, 120, 20));
    for (QLabel* h : {powerHead, timeHead}) {
        skinAs(h, Look::ColumnHead);
        h->setAlignment(Qt::AlignCenter);
    }
    const struct {
        const char* text;
        const char* pwm;
        Edit pwmRole;
        const char* time;
        Edit timeRole;
    } levels[] = {
        {"Level 1: ", "edtL1PWM", Edit::L1PWM, "edtL1Time", Edit::L1Time},
        {"Level 2: ", "edtL2PWM", Edit::L2PWM, "edtL2Time", Edit::L2Time},
        {"Level 3: ", "edtL3PWM", Edit::L3PWM, "edtL3Time", Edit::L3Time},
    };
    // The level rows start at 82, 134 and 186; the last edit ends at 216, inside the card's 254 px
    // height.
    y = 82;
    for (const auto& l : levels) {
        staticLabel(overload, QString::fromLatin1(l.text), QRect(20, y, 100, 30));
        spinEdit(overload, l.pwm, l.pwmRole, false)->setGeometry(130, y, 120, 30);
        spinEdit(overload, l.time, l.timeRole, true)->setGeometry(270, y, 120, 30);
        y += 52;
    }
}

void PanelView::buildUpl(QWidget* page) {
    uplIdentity_ =
        identityCard(page, objname::UplServoName, objname::UplManufacture, objname::UplFirmware);
    QFrame* settings = card(page, QStringLiteral("SETTINGS"), QRect(16, 120, 534, 206));
    // The two "UPL" sliders take rows at y 52 and 106, and the check box below takes the third row
    // position, 160, lined up with the value labels at x 20.
    sliderRow(settings, kFirstRowY, "rztr3", "lbl13", Slider::UplPWM);
    sliderRow(settings, kFirstRowY + kRowStep, "rztr2", "lbl12", Slider::UplProPTL);
    checkBox(settings, "ck1", QStringLiteral("Inversion"), &PanelModel::userSetUplInversion)
        ->setGeometry(kRowLabelX, kFirstRowY + 2 * kRowStep, 180, 26);
}

} // namespace servo::app
