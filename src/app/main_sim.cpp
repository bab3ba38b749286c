// The servo programmer wired to the simulated adapter instead of USB. A "Simulated world"
// window beside the main window plugs and pulls the adapter and the servo, spoils reports and
// makes sample firmware; at start a simulated adapter with a family-850 servo in it arrives.
//
// The simulated link takes as long as a full-speed USB HID link: 2 ms per report exchange,
// `--link-delay-ms N` for another figure.
//
// For tests: SERVOPROG_SIM_STATE=FILE makes the program write what happens into FILE (see
// SimStateLog.h).
#include "app/MainWindow.h"
#include "app/QtPorts.h"
#include "app/SimStateLog.h"
#include "app/SimWorldWindow.h"
#include "app/Startup.h"
#include "servoprog_version.h"
#include "sim/SimWorld.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kHelp =
    "usage: servoprog-sim [QT-OPTIONS]\n"
    "\n"
    "Opens the servo programmer on a simulated adapter, with the \"Simulated world\"\n"
    "window beside it; an adapter with a family-850 servo in it arrives at start.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "      --link-delay-ms N  every report exchange takes N ms, as on a USB link (default 2)\n"
    "\n"
    "The toolkit's own options (for example -platform NAME) are passed on to it.\n"
    "SERVOPROG_SIM_STATE=FILE writes what happens into FILE, one line each (for tests).\n";

} // namespace

int main(int argc, char** argv) {
    // Answered on the terminal before the toolkit starts, so they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("servoprog-sim %s\n", SERVOPROG_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    servo::app::SystemClock clock;
    servo::sim::SimWorld world;
    int linkDelayMs = 2;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--link-delay-ms") == 0) linkDelayMs = std::atoi(argv[i + 1]);
    world.setExchangeDelay(std::chrono::milliseconds(std::max(linkDelayMs, 0)));
    return servo::app::runProgram(
        argc, argv, [&]() -> servo::HidController& { return world; }, clock,
        [&](servo::app::MainWindow& form, const servo::Settings& settings) {
            // A window of its own, without the main window's skin. It goes with the main
            // window, and closing the main window alone ends the program.
            auto* hands = new servo::app::SimWorldWindow(world, settings);
            hands->setAttribute(Qt::WA_QuitOnClose, false);
            hands->pollRunning = [&form] { return form.programmer().link().PollBusy; };
            QObject::connect(&form, &QObject::destroyed, [hands] { delete hands; });
            hands->placeBeside(form);
            hands->show();
            const QByteArray state = qgetenv("SERVOPROG_SIM_STATE");
            if (!state.isEmpty())
                new servo::app::SimStateLog(QString::fromLocal8Bit(state), form, world, *hands);
            hands->plugServo();
            hands->plugAdapter();
        });
}
