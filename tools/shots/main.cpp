// servoshots OUTDIR: draws the main window and the two small windows offscreen, filled with
// plausible servo data, and writes them as PNG pictures into OUTDIR.
#include "app/QtPorts.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "params/Codecs.h"
#include "params/ParamImage.h"
#include "sim/SimWorld.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <cstdio>

using namespace servo;

namespace {

// A family 850 servo: travel 200, neutral +5, PWM power 200, damping 180, sensitivity High,
// soft start on, keep position on signal loss, overload protection on with three levels.
ParamImage image850() {
    ParamImage im{};
    im[0] = 15312 >> 8, im[1] = 15312 & 0xFF; // 2500 us
    im[2] = 3062 >> 8, im[3] = 3062 & 0xFF;   // 500 us
    im[4] = im[5] = 200;
    im[6] = 128 + 5;
    im[8] = 0, im[9] = 120;
    im[10] = 0, im[11] = 180;
    im[12] = 0x20;
    im[15] = 180, im[17] = im[18] = im[19] = 200;
    im[20] = 28, im[21] = 20, im[22] = 16, im[23] = 12;
    im[25] = 0, im[26] = 120;
    im[37] = 0xD0;
    im[39] = 0, im[40] = 180;
    const std::uint8_t levels[] = {153, 15, 102, 49, 74, 103};
    for (int i = 0; i < 6; ++i)
        im[53 + i] = levels[i];
    return im;
}

// A family 855 servo: PWM power 180, ProPTL 3.0 s, inverted.
ParamImage image855() {
    ParamImage im{};
    im[18] = 180;
    im[37] = 0x02;
    im[54] = 30;
    return im;
}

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

    // Family 850 on page "AAS".
    p.link().RecentServo = true;
    p.AppendLog("Servo plug-in!");
    p.shell().setPage("cxtbsht1");
    p.shell().setLabel("cxlblServoName", "Servo Name: AAS-850");
    p.shell().setLabel("cxlblManuf", "Manufacture: 2024-03-18");
    p.shell().setLabel("cxlblFirm", "Firmware: V030102");
    const ParamImage aas = image850();
    LoadPanel850(p.panel(), aas);
    ok &= save(form, dir, "main-aas-850.png");

    // Family 855 on page "UPL".
    p.AppendLog("Servo remove!");
    p.AppendLog("Servo plug-in!");
    p.shell().setPage("cxtbsht4");
    p.shell().setLabel("cxlbl5", "Servo Name: UPL-855");
    p.shell().setLabel("cxlbl6", "Manufacture: 2023-11-02");
    p.shell().setLabel("cxlbl7", "Firmware: V020005");
    const ParamImage upl = image855();
    LoadPanelUpl(p.panel(), upl);
    ok &= save(form, dir, "main-upl-855.png");

    // Long work under way: the step and the bar under the button row.
    p.shell().setPage("cxtbsht1");
    form.pane().clearVisible();
    form.pane().appendVisibleLine("42%");
    form.progress().progress(0.42, "Writing firmware: block 42 of 100");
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
