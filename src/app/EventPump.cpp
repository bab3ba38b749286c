#include "app/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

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

private:
    std::unique_ptr<HidDevice> inner_;
};

} // namespace

void EventPump::pass() {
    lastPass = Steady::now();
    if (!onWindowThread()) return;
    ++depth;
    // Timers (the poll's) and socket notifiers (device arrival and removal) are left for the
    // event loop proper; so is user input, which the handler's end lets through or drops.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    --depth;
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
