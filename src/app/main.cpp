// The servo programmer on real USB adapters.
#include "app/EventPump.h"
#include "app/QtPorts.h"
#include "app/Startup.h"
#include "link/HidapiController.h"

#include "servoprog_version.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kHelp =
    "usage: servoprog [QT-OPTIONS]\n"
    "\n"
    "Opens the servo programmer's window on the USB servo adapters (0471:13aa).\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The toolkit's own options (for example -platform NAME) are passed on to it.\n"
    "The settings file servoprog.ini is read from the program's folder, from\n"
    "../share/servoprog/ beside it, or from the installed data folder.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered on the terminal before the toolkit starts, so they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("servoprog %s\n", SERVOPROG_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    servo::app::SystemClock clock;
    std::unique_ptr<servo::HidapiController> hid;
    std::unique_ptr<QObject> watcher;
    return servo::app::runProgram(
        argc, argv,
        [&]() -> servo::HidController& {
            hid = std::make_unique<servo::HidapiController>(clock);
            return *hid;
        },
        clock,
        [&](servo::app::MainWindow&, const servo::Settings&) {
            // Hotplug: the udev monitor where there is one, else enumeration every second.
            if (hid->monitorFd() >= 0) {
                auto* n = new QSocketNotifier(hid->monitorFd(), QSocketNotifier::Read);
                QObject::connect(n, &QSocketNotifier::activated, [&, n] {
                    // Not while a handler waits for the adapter: arrival and removal come at
                    // the event loop's next turn, as they would have without the wait's passes.
                    if (servo::app::EventPump::passing()) {
                        n->setEnabled(false);
                        QTimer::singleShot(1, n, [n] { n->setEnabled(true); });
                        return;
                    }
                    hid->processMonitor();
                });
                watcher.reset(n);
            } else {
                auto* t = new QTimer;
                QObject::connect(t, &QTimer::timeout, [&] { hid->pollForChanges(); });
                t->start(1000);
                watcher.reset(t);
            }
            hid->announcePresent();
        });
}
