// The servo programmer wired to the simulated adapter instead of USB. A "Simulated world"
// window beside the main window plugs and pulls the adapter and the servo, spoils reports and
// makes sample firmware; at start a simulated adapter with a family-850 servo in it arrives.
//
// The simulated link takes as long as a full-speed USB HID link: 2 ms per report exchange,
// `--link-delay-ms N` for another figure.
//
// For tests: SERVOPROG_SIM_STATE=FILE makes the program write what happens into FILE (see
// SimStateLog.h).
#include "app/QtPorts.h"
#include "app/SimStateLog.h"
#include "app/SimWorldWindow.h"
#include "app/Startup.h"
#include "app/TForm1.h"
#include "sim/SimWorld.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    servo::app::SystemClock clock;
    servo::sim::SimWorld world;
    int linkDelayMs = 2;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--link-delay-ms") == 0) linkDelayMs = std::atoi(argv[i + 1]);
    world.setExchangeDelay(std::chrono::milliseconds(std::max(linkDelayMs, 0)));
    return servo::app::runProgram(
        argc, argv, [&]() -> servo::HidController& { return world; }, clock,
        [&](servo::app::TForm1& form, const servo::Settings& settings) {
            // A window of its own, without the main window's skin. It goes with the main
            // window, and closing the main window alone ends the program.
            auto* hands = new servo::app::SimWorldWindow(world, settings);
            hands->setAttribute(Qt::WA_QuitOnClose, false);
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
