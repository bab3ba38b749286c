// The parameter panel on screen: real mouse and key events on the widgets reach the panel
// model's user rules, and every model change shows on the widgets.
#include "AppFixture.h"

#include "app/AdvancedPowerDialog.h"
#include "params/Codecs.h"
#include "params/ParamImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <array>
#include <cmath>
#include <set>

using namespace servo;
using Slider = PanelModel::Slider;

namespace {

// Every test starts from a window built by the fixture's make.
struct Panel : Window {
    void SetUp() override { make(); }

    // Every widget named like a model control shows that control's state. The model-only
    // controls (the hidden twins) have no widget at all.
    std::vector<std::string> mismatches() {
        // Names the model knows but no widget carries; finding any widget for them counts as a
        // mismatch.
        static const std::set<std::string> modelOnly = {
            "rztrPPM",     "rztrAngle", "rztrNeutral", "rztrPWM", "rztrDamping", "rztrSensi",
            "ckSoftStart", "ckInv",     "ckNB",        "ckSSR",   "ckOLpro"};
        std::vector<std::string> out;
        const PanelModel& m = panel();
        // Each model name is looked up in the main window and in the advanced power dialog, and
        // outside the model-only set it must match exactly one widget.
        for (const std::string& name : m.names()) {
            const QString qname = QString::fromStdString(name);
            QList<QWidget*> found = form->findChildren<QWidget*>(qname);
            found += form->advancedPower().findChildren<QWidget*>(qname);
            if (modelOnly.count(name)) {
                if (!found.isEmpty()) out.push_back(name + ": a model-only control has a widget");
                continue;
            }
            // The dialog's OK button shares the Read button's name; the model's buttons are
            // Default and UPF, which exist once.
            if (found.size() != 1) {
                out.push_back(name + ": " + std::to_string(found.size()) + " widgets");
                continue;
            }
            QWidget* w = found.front();
            auto differ = [&](const std::string& what) { out.push_back(name + ": " + what); };
            // value() throws if the model gives no answer for a name, so such a name ends the test
            // with an exception instead of a listed mismatch.
            if (w->isEnabled() != m.enabled(name).value()) differ("enabled");
            // A widget is wrong when it is hidden exactly while the model calls it visible.
            if (w->isHidden() == m.visible(name).value()) differ("visible");
            if (auto* s = qobject_cast<QSlider*>(w)) {
                if (s->value() != *m.value(name)) differ("value");
                if (s->minimum() != m.range(name)->first || s->maximum() != m.range(name)->second)
                    differ("range");
            } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
                if (c->isChecked() != *m.checked(name)) differ("checked");
            } else if (auto* e = qobject_cast<QDoubleSpinBox*>(w)) {
                // The edits show one decimal, as in "60.0 %", so only a gap larger than half of
                // 0.1 counts.
                if (std::abs(e->value() - *m.value(name)) > 0.05) differ("value");
            } else if (auto* l = qobject_cast<QComboBox*>(w)) {
                QStringList items;
                const std::vector<std::string> want = m.items(name).value();
                for (const auto& i : want)
                    items << QString::fromStdString(i);
                QStringList have;
                for (int i = 0; i < l->count(); ++i)
                    have << l->itemText(i);
                if (have != items) differ("items");
                // The model's value for a list is the index of the selected entry.
                if (l->currentIndex() != *m.value(name)) differ("selection");
            } else if (auto* t = qobject_cast<QLabel*>(w)) {
                if (t->text().toStdString() != *m.label(name)) differ("text");
            } else if (!qobject_cast<QPushButton*>(w)) {
                differ("unexpected kind of widget");
            }
        }
        return out;
    }

    // The centre of a slider's handle, in the slider's coordinates.
    static QPoint handleCentre(QSlider* s) {
        QStyleOptionSlider opt;
        opt.initFrom(s);
        opt.orientation = s->orientation();
        opt.minimum = s->minimum();
        opt.maximum = s->maximum();
        opt.sliderPosition = s->sliderPosition();
        opt.sliderValue = s->value();
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return s->style()
            ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s)
            .center();
    }

    static ParamImage sample850() {
        ParamImage im{};
        im[0] = 0x3B, im[1] = 0xD0; // 2500 us: PPM preset 0
        im[4] = im[5] = 200;
        // The neutral byte is stored around 128: 108 appears on screen as "Servo Neutral: -20".
        im[6] = 128 - 20;
        im[10] = 0x01, im[11] = 0x2C; // damping 300
        im[12] = 0x30;                // sensitivity Medium
        im[18] = 255;
        im[21] = 20;
        im[25] = 0, im[26] = 120;
        im[37] = 0x80 | 0x40 | 0x20 | 0x08 | 0x02; // overload, neutral on loss, FUTABA SR, inverted
        const std::uint8_t levels[] = {153, 15, 102, 49, 74, 103};
        for (int i = 0; i < 6; ++i)
            im[53 + i] = levels[i];
        return im;
    }
};

TEST_F(Panel, WidgetsMirrorTheModelAtStartAndAfterEveryDecoder) {
    EXPECT_EQ(mismatches(), std::vector<std::string>{});

    // The 850 decoder runs with the link's RecentServo flag set.
    form->programmer().link().RecentServo = true;
    const ParamImage aas = sample850();
    ASSERT_TRUE(LoadPanel850(panel(), aas));
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
    // Spot checks of what the decoder put on screen.
    EXPECT_EQ(child<QSlider>("vgtrckbrAngle")->value(), 200);
    EXPECT_EQ(child<QLabel>("lbl6")->text(), "Servo Neutral: -20");
    EXPECT_EQ(child<QLabel>("lbl3")->text(), "PWM Power: 100.0 %");
    EXPECT_EQ(child<QLabel>("lbl5")->text(), "Sensitivity: Medium");
    EXPECT_TRUE(child<QCheckBox>("vgchckbxCheckBox3")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("vgchckbxCheckBox4")->isEnabled());
    EXPECT_TRUE(child<QDoubleSpinBox>("edtL3Time")->isEnabled());
    EXPECT_EQ(child<QDoubleSpinBox>("edtL1PWM")->text(), "60.0 %");
    EXPECT_EQ(child<QComboBox>("vghdcmbtxtbxHudComboTextBox1")->currentIndex(), 2);
    EXPECT_TRUE(child("lbl1")->isHidden());

    // Family 438: SANWA SR hidden, the third lost-signal entry gone, overload fixed on.
    std::array<std::uint8_t, kImage438Size> small{};
    // The 438 decoder also sets the angle minimum to 130 and leaves the overload box disabled.
    small[9] = 180;
    small[4] = 240;
    small[20] = 0x10;
    form->programmer().link().Family = family::F438;
    ASSERT_TRUE(LoadPanel438(panel(), small));
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
    EXPECT_TRUE(child("vgchckbxCheckBox4")->isHidden());
    EXPECT_EQ(child<QComboBox>("vghdcmbtxtbxHudComboTextBox1")->count(), 2);
    EXPECT_EQ(child<QSlider>("vgtrckbrAngle")->minimum(), 130);
    EXPECT_FALSE(child("vgchckbxCheckBox5")->isEnabled());

    ParamImage upl{};
    upl[18] = 255;
    upl[37] = 0x02;
    upl[54] = 30;
    // Here the ProPTL label shows 3.0 s for the value 30, a tenth of a second per step.
    ASSERT_TRUE(LoadPanelUpl(panel(), upl));
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
    EXPECT_EQ(child<QLabel>("lbl13")->text(), "PWM Power: 100.0 %");
    EXPECT_EQ(child<QLabel>("lbl12")->text(), "ProPTL: 3.0 s");
    EXPECT_TRUE(child<QCheckBox>("ck1")->isChecked());
}

TEST_F(Panel, DraggingASliderMovesTheModelAndItsLabelWhileTheHandleMoves) {
    auto* angle = child<QSlider>("vgtrckbrAngle");
    ASSERT_TRUE(angle);
    // The press starts on the handle's centre, so the mouse moves drag it.
    const QPoint from = handleCentre(angle);
    QTest::mousePress(angle, Qt::LeftButton, {}, from);
    QTest::mouseMove(angle, from + QPoint(120, 0));
    // Still held: the model and the label have already followed.
    const int moved = panel().position(Slider::Angle);
    EXPECT_GT(moved, 19);
    EXPECT_EQ(angle->value(), moved);
    EXPECT_EQ(child<QLabel>("lbl2")->text(), QString("Travel Range: %1").arg(moved));
    QTest::mouseMove(angle, from + QPoint(60, 0));
    const int back = panel().position(Slider::Angle);
    EXPECT_LT(back, moved);
    EXPECT_GT(back, 19);
    QTest::mouseRelease(angle, Qt::LeftButton, {}, from + QPoint(60, 0));
    // The release adds no change of its own: the model keeps the last dragged value.
    EXPECT_EQ(panel().position(Slider::Angle), back);
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
}

TEST_F(Panel, KeysOnSlidersStepInWholeNumbersWithinTheRange) {
    auto* sensi = child<QSlider>("vgtrckbrSensi");
    sensi->setFocus();
    // One step right from the start gives 2, labelled Medium.
    QTest::keyClick(sensi, Qt::Key_Right);
    EXPECT_EQ(panel().position(Slider::Sensi), 2);
    EXPECT_EQ(child<QLabel>("lbl5")->text(), "Sensitivity: Medium");
    QTest::keyClick(sensi, Qt::Key_End);
    // After End has reached the top, Right stays at 3: keys never leave the range.
    QTest::keyClick(sensi, Qt::Key_Right);
    EXPECT_EQ(panel().position(Slider::Sensi), 3);
    EXPECT_EQ(child<QLabel>("lbl5")->text(), "Sensitivity: Low");
    // The "UPL" page's sliders label themselves once moved.
    form->programmer().shell().setPage(servo::PanelPage::Upl);
    auto* proptl = child<QSlider>("rztr2");
    QTest::keyClick(proptl, Qt::Key_Left);
    // One step left gives 63, shown as 6.3 s: the label divides the position by ten.
    EXPECT_EQ(panel().position(Slider::UplProPTL), 63);
    EXPECT_EQ(child<QLabel>("lbl12")->text(), "ProPTL: 6.3 s");
}

// A click on a check box's text, where a user's hand lands.
void clickBox(QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, box->height() / 2));
}

TEST_F(Panel, FutabaSrClickRunsTheInterlockAndTheTravelRescale) {
    auto* futaba = child<QCheckBox>("vgchckbxCheckBox3");
    auto* sanwa = child<QCheckBox>("vgchckbxCheckBox4");
    // Checking FUTABA SR also checks NB, halves the travel from 20 to 10 on the model, slider and
    // label, and disables the SANWA box.
    clickBox(futaba);
    EXPECT_TRUE(panel().isChecked(PanelModel::Check::NB));
    EXPECT_TRUE(futaba->isChecked());
    EXPECT_EQ(panel().position(Slider::Angle), 10);
    EXPECT_EQ(child<QSlider>("vgtrckbrAngle")->value(), 10);
    EXPECT_EQ(child<QLabel>("lbl2")->text(), "Travel Range: 10");
    EXPECT_FALSE(sanwa->isEnabled());
    // The disabled box ignores the hand.
    clickBox(sanwa);
    EXPECT_FALSE(panel().isChecked(PanelModel::Check::SSR));

    // Unchecking undoes the rescale back to 20 and enables SANWA again.
    clickBox(futaba);
    EXPECT_FALSE(futaba->isChecked());
    EXPECT_EQ(panel().position(Slider::Angle), 20);
    EXPECT_TRUE(sanwa->isEnabled());
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
}

TEST_F(Panel, ARefusedSrClickRedrawsTheBox) {
    clickBox(child("vgchckbxCheckBox4"));
    ASSERT_TRUE(panel().isChecked(PanelModel::Check::SSR));
    const int travel = panel().position(Slider::Angle);
    // The box can be reached only if something left it enabled; the model still refuses.
    panel().setEnabled("vgchckbxCheckBox3", true);
    auto* futaba = child<QCheckBox>("vgchckbxCheckBox3");
    clickBox(futaba);
    EXPECT_FALSE(panel().isChecked(PanelModel::Check::NB));
    EXPECT_FALSE(futaba->isChecked());
    EXPECT_EQ(panel().position(Slider::Angle), travel);
}

TEST_F(Panel, OverloadBoxEnablesTheLevelEditsAndTheEditsReachTheModel) {
    auto* edit = child<QDoubleSpinBox>("edtL1PWM");
    EXPECT_FALSE(edit->isEnabled());
    // The level edits stay disabled until the overload box is checked.
    clickBox(child("vgchckbxCheckBox5"));
    EXPECT_TRUE(panel().isChecked(PanelModel::Check::OLpro));
    for (const char* name :
         {"edtL1PWM", "edtL1Time", "edtL2PWM", "edtL2Time", "edtL3PWM", "edtL3Time"})
        EXPECT_TRUE(child(name)->isEnabled()) << name;

    // Arrow steps: 0.1 % and 0.2 S.
    const struct {
        const char* name;
        PanelModel::Edit edit;
        Qt::Key key;
        double expected;
    } steps[] = {
        {"edtL1PWM", PanelModel::Edit::L1PWM, Qt::Key_Up, 60.1},
        {"edtL2Time", PanelModel::Edit::L2Time, Qt::Key_Up, 5.2},
        {"edtL3Time", PanelModel::Edit::L3Time, Qt::Key_Down, 10.3},
    };
    for (const auto& s : steps) {
        QTest::keyClick(child(s.name), s.key);
        // Adding decimal steps leaves small binary rounding errors, hence the tolerance.
        EXPECT_NEAR(panel().editValue(s.edit), s.expected, 1e-9) << s.name;
    }

    // Typed text reaches the model when typing ends, not at every keystroke.
    edit->setFocus();
    edit->selectAll();
    // Typed with the locale's decimal separator so the spin box parses it as 45.5 under any
    // locale.
    QTest::keyClicks(edit, QLocale().toString(45.5, 'f', 1));
    // The model still holds the arrow-stepped 60.1 until Return ends the typing.
    EXPECT_NEAR(panel().editValue(PanelModel::Edit::L1PWM), 60.1, 1e-9);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(panel().editValue(PanelModel::Edit::L1PWM), 45.5);

    // Off again: disabled, values kept.
    clickBox(child("vgchckbxCheckBox5"));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->value(), 45.5);
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
}

TEST_F(Panel, TheLostSignalChoiceReachesTheModel) {
    auto* list = child<QComboBox>("vghdcmbtxtbxHudComboTextBox1");
    list->setFocus();
    // Each Down moves the lost-signal choice one entry, and the model's lostPpm follows it: 1,
    // then 2.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(panel().lostPpm(), 1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(panel().lostPpm(), 2);
}

TEST_F(Panel, ScriptedChangesRunTheSameRulesAsTheHand) {
    // userSet is what a scenario's `set` calls; the widgets follow it.
    EXPECT_EQ(panel().userSet("vgtrckbrAngle", 255), PanelModel::UserResult::Done);
    EXPECT_EQ(panel().userSet("vgchckbxCheckBox3", 1), PanelModel::UserResult::Done);
    // The slider shows 128, not the 255 that was set: the widgets show what the model kept after
    // its rules ran.
    EXPECT_EQ(child<QSlider>("vgtrckbrAngle")->value(), 128);
    EXPECT_TRUE(child<QCheckBox>("vgchckbxCheckBox3")->isChecked());
    EXPECT_EQ(mismatches(), std::vector<std::string>{});
}

// ---- Clicks made while a handler blocks ----------------------------------------------------

TEST_F(Panel, ClicksMadeWhileAHandlerBlocksAreDroppedNotReplayed) {
    std::vector<QString> clicks;
    form->onHandlerClick = [&](const QString& b, bool) {
        clicks.push_back(b);
        // The handler advances the fake clock by 5000 ms, as if Read blocked that long; clicks
        // stamped within that time are the ones to drop.
        if (b == "read") nowMs += 5000; // Read holds the window thread for five seconds
    };
    QTest::mouseClick(child("vgcrnrbtnCornerButton1"), Qt::LeftButton);
    ASSERT_EQ(clicks, std::vector<QString>{"read"});

    // Made during those five seconds, delivered after them.
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton);
    clickBox(child("vgchckbxCheckBox1"));
    // Neither the Write click nor the check box click reached a handler or the model, and the box
    // was not redrawn as checked.
    EXPECT_EQ(clicks, std::vector<QString>{"read"});
    EXPECT_FALSE(panel().isChecked(PanelModel::Check::SoftStart));
    EXPECT_FALSE(child<QCheckBox>("vgchckbxCheckBox1")->isChecked());

    // Made after the handler returned.
    QTest::mouseClick(child("vgcrnrbtnCornerButton2"), Qt::LeftButton, {}, QPoint(), 6000);
    clickBox(child("vgchckbxCheckBox1"));
    EXPECT_EQ(clicks, (std::vector<QString>{"read", "write"}));
    EXPECT_TRUE(panel().isChecked(PanelModel::Check::SoftStart));
}

TEST_F(Panel, ClicksAfterAQuickHandlerArePassed) {
    std::vector<QString> clicks;
    form->onHandlerClick = [&](const QString& b, bool) {
        clicks.push_back(b);
        nowMs += 10; // well within the time between two clicks
    };
    for (const char* name : {"vgcrnrbtnCornerButton1", "vgcrnrbtnCornerButton2",
                             "vgcrnrbtnCornerButton1", "vgcrnrbtnCornerButton2"})
        QTest::mouseClick(child(name), Qt::LeftButton);
    // With only 10 ms per handler, all four clicks reach the handlers in the order they were made.
    EXPECT_EQ(clicks, (std::vector<QString>{"read", "write", "read", "write"}));
}

} // namespace
