#include "app/Startup.h"

#include "app/EventPump.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace servo::app {
namespace {

// Runs `then` once, on the event loop's turn right after the window's first paint: devices
// that are already present arrive then, and setting up an adapter blocks for tens of
// milliseconds, which the window should not wait for. A window that is not painted soon
// (started minimised) holds it back no longer than kLatestMs.
class AfterFirstPaint : public QObject {
public:
    static constexpr int kLatestMs = 500;

    AfterFirstPaint(QWidget& window, std::function<void()> then)
        : QObject(&window), then_(std::move(then)) {
        window.installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { run(); });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run() {
        if (done_) return;
        done_ = true;
        parent()->removeEventFilter(this);
        then_();
    }

    std::function<void()> then_;
    bool done_ = false;
};

} // namespace

int runProgram(int& argc, char** argv, const std::function<HidController&()>& makeHid, Clock& clock,
               const std::function<void(MainWindow&, const Settings&)>& afterStart) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Program Software"));
    QApplication::setApplicationDisplayName(QStringLiteral("Program Software"));
    try {
        Settings settings = Settings::loadFor(QCoreApplication::applicationDirPath().toStdString());
        // Report reads keep the window alive while they wait for the adapter; every report
        // exchanged goes into the trace that the pane's menu saves.
        PumpingHidController hid(makeHid());
        ReportTrace trace;
        TracingHidController traced(hid, trace);
        MainWindowPorts ports{traced, clock, nullptr, settings, {}};
        ports.trace = &trace;
        ports.backups = SystemBackupPlace();
        MainWindow form(std::move(ports));
        form.show();
        new AfterFirstPaint(form, [&] { afterStart(form, settings); });
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Program Software"),
                              QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Program Software"), QString());
    }
    return 1;
}

} // namespace servo::app
