// servoshots OUTDIR: draws the main window and the two small windows offscreen, filled with
// simulated servos found by the poll, and writes them as PNG pictures into OUTDIR.
#include "app/QtPorts.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "sim/SimWorld.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <cstdio>

using namespace servo;

namespace {

bool save(QWidget& w, const QDir& dir, const char* file) {
    const QString path = dir.filePath(QString::fromLatin1(file));
    if (!w.grab().save(path)) {
        std::fprintf(stderr, "servoshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: servoshots OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "servoshots: cannot make %s\n", argv[1]);
        return 1;
    }

    sim::SimWorld world;
    sim::RecordingClock clock;
    sim::ScriptedTimer timer;
    app::TForm1 form(app::Form1Ports{world, clock, &timer, Settings{}, [](const QString&) {}});
    form.show();
    world.plugAdapter();
    Programmer& p = form.programmer();
    bool ok = true;

    // At start: the form's values, the overload levels disabled.
    ok &= save(form, dir, "main-start.png");

    // Family 850 on page "AAS": a simulated servo found by the poll.
    world.plugServo(family::F850);
    p.tmr1Timer();
    ok &= save(form, dir, "main-aas-850.png");

    // Family 855 on page "UPL".
    world.unplugServo();
    p.tmr1Timer();
    world.plugServo(family::F855);
    p.tmr1Timer();
    ok &= save(form, dir, "main-upl-855.png");

    // Long work under way: the step and the bar under the button row.
    p.shell().setPage("cxtbsht1");
    form.pane().clearVisible();
    form.pane().appendVisibleLine("42%");
    form.progress().progress(0.42, "Writing the firmware");
    ok &= save(form, dir, "main-progress.png");
    form.progress().finished();

    form.form3().show();
    ok &= save(form.form3(), dir, "tform3.png");

    auto* text = form.form2().findChild<QLabel*>("ilbl1");
    text->setText(QStringLiteral(
        "Unable to determine the current module model.The firmware you currently select is "
        "suitable for module [ AAS-850 ].If you select an inappropriate firmware to update to "
        "the current module, it may cause damage.Please select YES to update, else please "
        "choose No."));
    form.form2().show();
    ok &= save(form.form2(), dir, "tform2.png");
    form.form2().hide();
    return ok ? 0 : 1;
}
