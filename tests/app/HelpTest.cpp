// Every parameter control explains itself: a tooltip with what it does, its unit and its
// range as it stands now, and an accessible name; the About box names the version, the
// licence, the settings file, the user's preferences and the backup folder.
#include "AppFixture.h"

#include "app/AboutBox.h"
#include "app/AdvancedPowerDialog.h"
#include "app/Preferences.h"
#include "app/Tooltips.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QSlider>

using namespace servo;

namespace {

QString tipNow(QWidget* w) {
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &e);
    return w->toolTip();
}

TEST_F(Window, EveryParameterControlHasATooltipWithItsRangeAndAnAccessibleName) {
    make();
    const QStringList names = app::parameterControlNames();
    ASSERT_GE(names.size(), 22);
    for (const QString& name : names) {
        QWidget* w = form->findChild<QWidget*>(name);
        if (!w) w = form->advancedPower().findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name.toStdString();
        EXPECT_GT(w->toolTip().size(), 30) << name.toStdString();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << name.toStdString();
        if (qobject_cast<QAbstractSlider*>(w) || name.startsWith("edt")) {
            EXPECT_TRUE(w->toolTip().contains("Range: ")) << name.toStdString();
        }
    }
    // The units and the terms a newcomer does not know.
    EXPECT_TRUE(child("vgtrckbrPWM")->toolTip().contains("Range: 0.4 % to 100.0 %"));
    EXPECT_TRUE(child("rztr2")->toolTip().contains("Range: 0.0 s to 25.5 s"));
    EXPECT_TRUE(child("rztr2")->toolTip().contains("protection time limit"));
    EXPECT_TRUE(child("vgchckbxCheckBox3")->toolTip().contains("450 to 1050 microseconds"));
    EXPECT_TRUE(child("vgchckbxCheckBox4")->toolTip().contains("130 to 470 microseconds"));
    EXPECT_TRUE(child("edtL1Time")->toolTip().contains("Range: 0.0 s to 25.5 s"));
    EXPECT_TRUE(child("edtL1PWM")->toolTip().contains("Range: 1.0 % to 100.0 %"));
    EXPECT_TRUE(child("vgtrckbrSensi")->toolTip().contains("Ultra High (0) to Low (3)"));

    // A family changes the ranges; the tooltip shows the range of the moment.
    EXPECT_TRUE(tipNow(child("vgtrckbrAngle")).contains("Range: 1 to 255"));
    world.plugServo(family::F438);
    world.plugAdapter();
    form->programmer().pollTick();
    form->programmer().pollTick();
    ASSERT_EQ(form->programmer().link().Family, family::F438);
    EXPECT_TRUE(tipNow(child("vgtrckbrAngle")).contains("Range: 130 to 255"));
    EXPECT_TRUE(tipNow(child("vgtrckbrNeutral")).contains("Range: -14 to 14"));
    // The buttons name their keys.
    EXPECT_TRUE(child("vgcrnrbtnCornerButton1")->toolTip().contains("Ctrl+R"));
}

TEST_F(Window, AboutBoxNamesVersionLicenceSettingsPreferencesAndBackups) {
    qputenv("XDG_DATA_HOME", "/tmp/data-home");
    const QString text = app::aboutText("/opt/servo/share/servoprog/servoprog.ini");
    EXPECT_TRUE(text.contains(QString::fromLatin1(kVersionLine)));
    EXPECT_TRUE(text.contains("see LICENSE"));
    EXPECT_TRUE(text.contains("/opt/servo/share/servoprog/servoprog.ini"));
    EXPECT_TRUE(text.contains(app::Preferences::fileName().toHtmlEscaped()));
    EXPECT_TRUE(text.contains("/tmp/data-home/servoprog/backups/"));
    EXPECT_TRUE(app::aboutText({}).contains("none found"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(app::backupFolder().endsWith("/.local/share/servoprog/backups/"));
}

} // namespace
