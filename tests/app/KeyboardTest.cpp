// The main window from the keyboard: focus starts on Read, Tab walks every button and control
// in reading order with a visible ring, Tab leaves the pane, the keys work as clicks on their
// buttons (Shift variants with Shift), and the firmware-model warning answers No to Enter and
// Escape unless Yes has the focus.
#include "AppFixture.h"

#include "app/AdvancedPowerDialog.h"
#include "app/FirmwareWarningDialog.h"
#include "app/FocusRing.h"
#include "app/QtDialogs.h"
#include "app/Shortcuts.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace servo;

namespace {

struct Keyboard : Window {
    void SetUp() override {
        make();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->onHandlerClick = [this](const QString& b, bool shift) {
            clicks.emplace_back(b, shift);
        };
    }
    QWidget* focused() { return QApplication::focusWidget(); }
    QString focusedName() { return focused() ? focused()->objectName() : QString(); }
    QWidget* ring(QWidget* window) { return window->findChild<QWidget*>("focusRing"); }

    std::vector<std::pair<QString, bool>> clicks;
};

TEST_F(Keyboard, FocusStartsOnReadAndTabWalksEveryControlInReadingOrderWithAVisibleRing) {
    EXPECT_EQ(focusedName(), "vgcrnrbtnCornerButton1");
    const QStringList want = {
        "vgcrnrbtnCornerButton2", "vgcrnrbtnCornerButton3", "vgcrnrbtnCornerButton4",
        "vgcrnrbtnCornerButton5", "vgcrnrbtnCornerButton9", "vgcrnrbtnCornerButton6",
        "vghdmHudMemo1", "vgtrckbrAngle", "vgtrckbrNeutral", "vgtrckbrPWM", "vgtrckbrDamping",
        "vgtrckbrSensi", "vgchckbxCheckBox1", "vgchckbxCheckBox2", "vgchckbxCheckBox3",
        "vgchckbxCheckBox4", "vghdcmbtxtbxHudComboTextBox1", "vgchckbxCheckBox5",
        // The level edits are disabled until overload protection is on, and are skipped.
        "img8", "Image1", "img7", "vgcrnrbtnCornerButton1"};
    QStringList got;
    for (qsizetype i = 0; i < want.size(); ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        got << focusedName();
        // The ring stands around the control that has the focus.
        QWidget* r = ring(form.get());
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->isVisible()) << focusedName().toStdString();
        EXPECT_TRUE(r->geometry().contains(
            QRect(focused()->mapTo(form.get(), QPoint(0, 0)), focused()->size())))
            << focusedName().toStdString();
    }
    EXPECT_EQ(got, want);
    // With the levels enabled, Tab reaches them, power then time, level by level.
    panel().userSetOverload(true);
    child("vgchckbxCheckBox5")->setFocus(Qt::TabFocusReason);
    got.clear();
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        // A spin edit's focus sits in its line edit.
        QWidget* w = focused();
        got << (w->objectName().isEmpty() && w->parentWidget() ? w->parentWidget()->objectName()
                                                               : w->objectName());
    }
    EXPECT_EQ(got, (QStringList{"edtL1PWM", "edtL1Time", "edtL2PWM", "edtL2Time", "edtL3PWM",
                                "edtL3Time"}));
}

TEST_F(Keyboard, TabInThePaneMovesOnAndTypesNothing) {
    auto* memo = child<QPlainTextEdit>("vghdmHudMemo1");
    memo->setFocus(Qt::MouseFocusReason);
    const QString before = memo->toPlainText();
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), before + "ab");
    EXPECT_EQ(focusedName(), "vgtrckbrAngle");
    // Long lines wrap instead of running off the pane.
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(Keyboard, KeysWorkAsClicksOnTheirButtonsAndShiftVariantsHoldShift) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* button;
        bool shift;
    } cases[] = {
        {Qt::Key_R, Qt::ControlModifier, "read", false},
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "read", true},
        {Qt::Key_W, Qt::ControlModifier, "write", false},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "write", true},
        {Qt::Key_O, Qt::ControlModifier, "open", false},
        {Qt::Key_S, Qt::ControlModifier, "save", false},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "save", true},
        {Qt::Key_U, Qt::ControlModifier, "upf", false},
        {Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier, "upf", true},
        {Qt::Key_D, Qt::ControlModifier, "default", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        clicks.clear();
        QTest::keyClick(focused(), static_cast<Qt::Key>(c.key), c.mods);
        EXPECT_EQ(clicks, (std::vector<std::pair<QString, bool>>{{c.button, c.shift}}));
    }
    // Open and Save asked for files (answered with a cancel).
    EXPECT_EQ(files.calls.size(), 3u);
    // Space and Enter on the focused button, Shift as held.
    clicks.clear();
    QTest::keyClick(child("vgcrnrbtnCornerButton1"), Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(child("vgcrnrbtnCornerButton2"), Qt::Key_Return);
    EXPECT_EQ(clicks, (std::vector<std::pair<QString, bool>>{{"read", true}, {"write", false}}));
    // A disabled button ignores its key.
    clicks.clear();
    child("vgcrnrbtnCornerButton9")->setEnabled(false);
    QTest::keyClick(focused(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(clicks.empty());
    // The platform's Quit key (Ctrl+Q where it has none) is Exit.
    const auto bindings = app::keyBindings();
    const auto quit = std::find_if(bindings.begin(), bindings.end(),
                                   [](const app::KeyBinding& b) { return b.button == "exit"; });
    ASSERT_NE(quit, bindings.end());
    if (!QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) {
        EXPECT_EQ(quit->keys, QKeySequence::keyBindings(QKeySequence::Quit).front());
    }
    QTest::keySequence(focused(), quit->keys);
    EXPECT_EQ(clicks, (std::vector<std::pair<QString, bool>>{{"exit", false}}));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Keyboard, EscapeClosesTheAdvancedPowerDialogAsItsOkDoes) {
    app::QtDialogs dialogs(*form, form->firmwareWarning(), form->advancedPower());
    dialogs.showAdvancedPower(50, 50);
    app::AdvancedPowerDialog& power = form->advancedPower();
    power.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &power; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(power.isVisible());
}

TEST_F(Keyboard, WarningAnswersNoToEnterAndEscapeUnlessYesHasTheFocus) {
    app::QtDialogs dialogs(*form, form->firmwareWarning(), form->advancedPower());
    app::FirmwareWarningDialog& warning = form->firmwareWarning();
    const struct {
        const char* keys; // typed once the warning is up
        bool yes;
    } cases[] = {
        {"Enter", false},      {"Escape", false},        {"Tab Enter", true},
        {"Tab Escape", false}, {"Tab Tab Enter", false}, {"Tab Space", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        QString startFocus;
        bool ringOnFocus = false;
        QTimer::singleShot(0, [&] {
            // The window system activates a dialog it shows; offscreen, the test does.
            warning.activateWindow();
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &warning; }))
                ADD_FAILURE() << "the warning is not active";
            startFocus = focusedName();
            QWidget* r = ring(&warning);
            ringOnFocus =
                r && r->isVisible() && focused() && r->geometry().contains(focused()->geometry());
            for (const QString& k : QString::fromLatin1(c.keys).split(' ')) {
                const Qt::Key key = k == "Tab"     ? Qt::Key_Tab
                                    : k == "Enter" ? Qt::Key_Return
                                    : k == "Space" ? Qt::Key_Space
                                                   : Qt::Key_Escape;
                QTest::keyClick(QApplication::focusWidget(), key);
                if (!warning.isVisible()) break;
            }
            if (warning.isVisible()) {
                ADD_FAILURE() << "the warning is still open";
                warning.close();
            }
        });
        EXPECT_EQ(dialogs.askFirmwareWarning("Firmware for [ X ]", 170, 200), c.yes);
        EXPECT_EQ(startFocus, "btn2"); // "No"
        EXPECT_TRUE(ringOnFocus);
        // It blocks the main window only.
        EXPECT_EQ(warning.windowModality(), Qt::WindowModal);
    }
}

} // namespace
