// servoshots OUTDIR: draws the main window and the two small windows offscreen, filled with
// simulated servos found by the poll, a firmware update under way, and the demo program's
// "Simulated world" window, and writes them as PNG pictures into OUTDIR.
#include "app/AdvancedPowerDialog.h"
#include "app/FirmwareWarningDialog.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/QtPorts.h"
#include "app/SampleFirmware.h"
#include "app/SimWorldWindow.h"
#include "link/Commands.h"
#include "sim/SimWorld.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdio>

using namespace servo;

namespace {

// Every open dialog picks the same file.
struct OneFile : FileDialogPort {
    std::string path;
    std::optional<std::string> openFile(const std::string&, int) override { return path; }
    std::optional<std::string> saveFile(const std::string&, int) override { return path; }
};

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

    // The settings of the source tree: the firmware key and the bootloader's patterns.
    const auto settings = Settings::load(SERVOSHOTS_SETTINGS);
    if (!settings) {
        std::fprintf(stderr, "servoshots: cannot read %s\n", SERVOSHOTS_SETTINGS);
        return 1;
    }
    QTemporaryDir scratch;
    OneFile firmware;
    firmware.path = QDir(scratch.path()).filePath("sample.sfw").toStdString();

    sim::SimWorld world;
    world.setSettings(*settings);
    sim::RecordingClock clock;
    sim::ScriptedTimer timer;
    app::MainWindowPorts ports{world, clock, &timer, *settings, [](const QString&) {}};
    ports.files = &firmware;
    app::MainWindow form(std::move(ports));
    form.show();
    world.plugAdapter();
    Programmer& p = form.programmer();
    bool ok = true;

    // At start: the form's values, the overload levels disabled.
    ok &= save(form, dir, "main-start.png");

    // Family 850 on page "AAS": a simulated servo found by the poll.
    world.plugServo(family::F850);
    p.pollTick();
    ok &= save(form, dir, "main-aas-850.png");

    // Family 855 on page "UPL".
    world.unplugServo();
    p.pollTick();
    world.plugServo(family::F855);
    p.pollTick();
    ok &= save(form, dir, "main-upl-855.png");

    // A firmware update under way on the family-850 servo, caught as the bootloader takes
    // the 20th frame: the pane and the bar show the lines sent before it.
    world.unplugServo();
    p.pollTick();
    world.plugServo(family::F850);
    p.pollTick();
    std::string why;
    if (!app::writeSampleFirmware(firmware.path, *settings, 0x12, 0x34, "SRV850", why)) {
        std::fprintf(stderr, "servoshots: %s\n", why.c_str());
        return 1;
    }
    int frames = 0;
    bool caught = false;
    world.onTrace = [&](const std::string& direction, const ReportBytes& report) {
        if (direction == "out" && report[1] == cmd::BootFrame && ++frames == 20)
            caught = save(form, dir, "main-firmware-update.png");
    };
    p.updateFirmware(false);
    world.onTrace = nullptr;
    if (!caught) std::fprintf(stderr, "servoshots: the update did not get to its 20th frame\n");
    ok &= caught;

    form.advancedPower().show();
    ok &= save(form.advancedPower(), dir, "tform3.png");

    auto* text = form.firmwareWarning().findChild<QLabel*>(app::objname::WarningText);
    text->setText(QStringLiteral(
        "Unable to determine the current module model.The firmware you currently select is "
        "suitable for module [ AAS-850 ].If you select an inappropriate firmware to update to "
        "the current module, it may cause damage.Please select YES to update, else please "
        "choose No."));
    form.firmwareWarning().show();
    ok &= save(form.firmwareWarning(), dir, "tform2.png");
    form.firmwareWarning().hide();

    // The demo program's hands, on a world of their own.
    sim::SimWorld demo;
    app::SimWorldWindow hands(demo, *settings);
    hands.show();
    hands.plugServo();
    hands.plugAdapter();
    ok &= save(hands, dir, "sim-world.png");
    return ok ? 0 : 1;
}
