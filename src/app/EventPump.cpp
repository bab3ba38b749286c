#include "app/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <thread>

namespace servo::app {
namespace {

using Steady = std::chrono::steady_clock;

int depth = 0;
EventPump::Instant lastPass{};

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A window closed from outside during a pass (the window manager's close button) closes once
// the handler under way has returned: closing the main window releases the adapter that the
// handler is talking to.
class CloseLater : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (depth == 0 || event->type() != QEvent::Close || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        event->ignore();
        // A timer, not a posted call: timers do not run in a pass.
        auto* later = new QTimer(window);
        later->setSingleShot(true);
        QObject::connect(later, &QTimer::timeout, window, [window, later] {
            later->deleteLater();
            window->close();
        });
        later->start(0);
        return true;
    }
};

class PumpingHidDevice : public HidDevice {
public:
    explicit PumpingHidDevice(std::unique_ptr<HidDevice> inner) : inner_(std::move(inner)) {}
    bool writeReport(const ReportBytes& report) override {
        EventPump::keepAlive();
        return inner_->writeReport(report);
    }
    ReadResult readReport(ReportBytes& report, int timeoutMs) override {
        const auto deadline = Steady::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            EventPump::keepAlive();
            const auto start = Steady::now();
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - start).count();
            const int slice =
                static_cast<int>(std::clamp<long long>(left, 0, EventPump::kPassEveryMs));
            const ReadResult r = inner_->readReport(report, slice);
            if (r != ReadResult::TimedOut || Steady::now() >= deadline) return r;
            // A device that gives up before the slice is over (the simulated adapter says at
            // once that nothing is there) waits the rest of it here, as a real read would.
            EventPump::waitUntil(std::min(start + std::chrono::milliseconds(slice), deadline));
        }
    }
    void dropPendingInput() override { inner_->dropPendingInput(); }
    std::string productString() override { return inner_->productString(); }
    std::string path() const override { return inner_->path(); }

private:
    std::unique_ptr<HidDevice> inner_;
};

} // namespace

void EventPump::pass() {
    lastPass = Steady::now();
    if (!onWindowThread()) return;
    // One filter and one timer per application, made with it and gone with it.
    static QPointer<CloseLater> closeLater;
    static QPointer<QTimer> wakeAfter;
    if (!closeLater) {
        closeLater = new CloseLater(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(closeLater);
    }
    if (!wakeAfter) {
        // The window system's input held back in a pass (clicks, keys, the window manager's
        // close) is taken up when the event loop next wakes, which nothing else may cause
        // soon: a timer, which runs only after the handler has returned, wakes it.
        wakeAfter = new QTimer(QCoreApplication::instance());
        wakeAfter->setSingleShot(true);
        wakeAfter->setInterval(0);
        QObject::connect(wakeAfter, &QTimer::timeout, [] {
            if (auto* dispatcher = QCoreApplication::eventDispatcher()) dispatcher->wakeUp();
        });
    }
    ++depth;
    // Timers (the poll's) and socket notifiers (device arrival and removal) are left for the
    // event loop proper; so is user input, which the handler's end lets through or drops. The
    // glib dispatcher ignores the socket notifier flag: the udev notifier looks at passing().
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    --depth;
    wakeAfter->start();
    lastPass = Steady::now();
}

void EventPump::keepAlive() {
    if (Steady::now() - lastPass >= std::chrono::milliseconds(kPassEveryMs)) pass();
}

void EventPump::waitUntil(Instant deadline) {
    for (;;) {
        keepAlive();
        if (Steady::now() >= deadline) return;
        std::this_thread::sleep_until(
            std::min(deadline, lastPass + std::chrono::milliseconds(kPassEveryMs)));
        if (Steady::now() >= deadline) return;
    }
}

bool EventPump::passing() {
    return depth > 0;
}

std::unique_ptr<HidDevice> PumpingHidController::checkOut(std::uint16_t vendor,
                                                          std::uint16_t product) {
    auto device = inner_.checkOut(vendor, product);
    if (!device) return nullptr;
    return std::make_unique<PumpingHidDevice>(std::move(device));
}

} // namespace servo::app
