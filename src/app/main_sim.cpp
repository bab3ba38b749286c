// The servo programmer wired to the simulated adapter instead of USB. A "Simulated world"
// window beside the main window plugs and pulls the adapter and the servo, spoils reports and
// makes sample firmware; at start a simulated adapter with a family-850 servo in it arrives.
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

int main(int argc, char** argv) {
    servo::app::SystemClock clock;
    servo::sim::SimWorld world;
    return servo::app::runProgram(
        argc, argv, [&]() -> servo::HidController& { return world; }, clock,
        [&](servo::app::TForm1& form, const servo::Settings& settings) {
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
