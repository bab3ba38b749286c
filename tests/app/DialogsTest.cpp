// The two small windows and the progress bar: the warning's answers, the advanced power
// dialog on the panel model, and progress shown without handling other events.
#include "AppFixture.h"

#include "app/AdvancedPowerDialog.h"
#include "app/FirmwareWarningDialog.h"
#include "app/QtDialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace servo;

namespace {

struct Dialogs : Window {
    void SetUp() override {
        make();
        form->move(120, 80);
        dialogs =
            std::make_unique<app::QtDialogs>(*form, form->firmwareWarning(), form->advancedPower());
    }
    app::FirmwareWarningDialog& warning() { return form->firmwareWarning(); }
    // Runs `hand` once the modal warning is up.
    void whileShown(std::function<void()> hand) { QTimer::singleShot(0, std::move(hand)); }

    std::unique_ptr<app::QtDialogs> dialogs;
};

TEST_F(Dialogs, WarningAnswersYesOrNoAndAnyOtherCloseIsNo) {
    auto* yes = warning().findChild<QPushButton*>("btn1");
    auto* no = warning().findChild<QPushButton*>("btn2");
    ASSERT_TRUE(yes && no);

    QPoint shownAt;
    QString shownText;
    whileShown([&] {
        shownAt = warning().pos();
        shownText = warning().findChild<QLabel*>("ilbl1")->text();
        EXPECT_TRUE(warning().isModal());
        QTest::mouseClick(yes, Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs->askFirmwareWarning("Firmware for [ X ]", 170, 200));
    EXPECT_TRUE(warning().answeredYes());
    EXPECT_EQ(shownAt, QPoint(120 + 170, 80 + 200));
    EXPECT_EQ(shownText, "Firmware for [ X ]");
    EXPECT_FALSE(warning().isVisible());

    whileShown([&] { QTest::mouseClick(no, Qt::LeftButton); });
    EXPECT_FALSE(dialogs->askFirmwareWarning("again", 170, 200));
    EXPECT_FALSE(warning().answeredYes());

    // Yes first, then a close by the Escape key: the earlier Yes does not carry over.
    whileShown([&] { QTest::mouseClick(yes, Qt::LeftButton); });
    ASSERT_TRUE(dialogs->askFirmwareWarning("once more", 170, 200));
    whileShown([&] { QTest::keyClick(&warning(), Qt::Key_Escape); });
    EXPECT_FALSE(dialogs->askFirmwareWarning("and again", 170, 200));
    EXPECT_FALSE(warning().answeredYes());
}

TEST_F(Dialogs, WarningIsAFramelessWindowOfItsOwnWithTheFormsLayout) {
    EXPECT_EQ(warning().size(), QSize(442, 196));
    EXPECT_TRUE(warning().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(warning().parent(), nullptr);
    EXPECT_EQ(warning().findChild<QWidget*>("img1")->geometry(), QRect(0, 0, 442, 196));
    EXPECT_EQ(warning().findChild<QWidget*>("ilbl1")->geometry(), QRect(16, 48, 417, 64));
    EXPECT_EQ(warning().findChild<QWidget*>("btn1")->geometry(), QRect(56, 138, 113, 33));
    EXPECT_EQ(warning().findChild<QWidget*>("btn2")->geometry(), QRect(264, 138, 113, 33));
}

TEST_F(Dialogs, AdvancedPowerShowsBesideTheMainWindowAndOkHidesIt) {
    app::AdvancedPowerDialog& power = form->advancedPower();
    EXPECT_FALSE(power.isVisible());
    // Its OK button repeats the Read button's name: the main window still finds Read.
    EXPECT_EQ(form->findChild<QPushButton*>("vgcrnrbtnCornerButton1")->text(), "Read");

    dialogs->showAdvancedPower(50, 50);
    EXPECT_TRUE(power.isVisible());
    EXPECT_FALSE(power.isModal());
    EXPECT_EQ(power.pos(), QPoint(170, 130));
    // Not a child of the main window, but kept above it.
    EXPECT_EQ(power.parent(), nullptr);
    EXPECT_EQ(power.windowHandle()->transientParent(), form->windowHandle());

    // Its sliders are the panel model's MinPower and SysAmp.
    auto* minPower = power.findChild<QSlider*>("tb_min");
    QTest::keyClick(minPower, Qt::Key_Right);
    EXPECT_EQ(panel().position(PanelModel::Slider::MinPower), 2);
    EXPECT_EQ(power.findChild<QLabel*>("vglblLabel1")->text(), "MinPower:  2");
    panel().setPosition(PanelModel::Slider::SysAmp, 3); // clamped to 6..255
    panel().setPosition(PanelModel::Slider::SysAmp, 200);
    EXPECT_EQ(power.findChild<QSlider*>("tb_samp")->value(), 200);
    EXPECT_EQ(power.findChild<QLabel*>("vglblLabel2")->text(), "SysAmp:  200");

    auto* ok = power.findChild<QPushButton*>("vgcrnrbtnCornerButton1");
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(power.isVisible());
    // Shown again, it keeps its values.
    dialogs->showAdvancedPower(50, 50);
    EXPECT_EQ(power.findChild<QSlider*>("tb_min")->value(), 2);
}

TEST_F(Dialogs, ProgressShowsAtOnceWithoutHandlingOtherEventsAndHidesWhenFinished) {
    auto* bar = child<QProgressBar>("progressBar");
    auto* step = child<QLabel>("progressStep");
    ASSERT_TRUE(bar && step);
    EXPECT_FALSE(bar->isVisible());

    bool otherEventRan = false;
    QTimer::singleShot(0, [&] { otherEventRan = true; });
    form->progress().progress(0.25, "Erasing");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(step->isVisible());
    EXPECT_EQ(bar->value() * 4, bar->maximum());
    EXPECT_EQ(step->text(), "Erasing");
    form->progress().progress(1.0, "Writing block 9 of 9");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(step->text(), "Writing block 9 of 9");
    // The work blocks the window thread: nothing else may run inside progress().
    EXPECT_FALSE(otherEventRan);

    form->progress().finished();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(step->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(otherEventRan);
}

TEST_F(Dialogs, ProgressBarIsPaintedWhenItsPercentageChanges) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* bar = child<QProgressBar>("progressBar");
    PaintCount count(bar);
    form->progress().progress(0.25, "Writing");
    const int shown = count.paints;
    EXPECT_GT(shown, 0);
    // Still 25 %: the value is kept, nothing is painted.
    form->progress().progress(0.2514, "Writing");
    EXPECT_EQ(bar->value(), 251);
    EXPECT_EQ(count.paints, shown);
    form->progress().progress(0.26, "Writing");
    EXPECT_GT(count.paints, shown);
    // Shown again after it finished, it is painted even at the same value.
    form->progress().finished();
    const int hidden = count.paints;
    form->progress().progress(0.26, "Writing");
    EXPECT_GT(count.paints, hidden);
}

} // namespace
