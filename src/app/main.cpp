// The servo programmer on real USB adapters.
#include "app/EventPump.h"
#include "app/QtPorts.h"
#include "app/Startup.h"
#include "link/HidapiController.h"

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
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
        [&](servo::app::TForm1&, const servo::Settings&) {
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
