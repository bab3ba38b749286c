#include "Startup.h"

#include "Probe.h"

#include "app/MainWindow.h"
#include "app/QtPorts.h"
#include "app/Startup.h"
#include "sim/SimWorld.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <sstream>

namespace servo::bench {
namespace {

// Watches every event of the application for the first paint of a top-level window. The
// whole window is painted in that same paint cycle; the zero timer fires right after it.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %lld %ld\n", static_cast<long long>(monotonicNs()),
                            statusKb("VmHWM"));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

// Runs inside the application's constructor, before any window exists.
void watchFirstPaint() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaint(app));
}

} // namespace

int runStartupChild(const std::string& kind, const Options& options) {
    qAddPreRoutine(watchFirstPaint);
    int argc = 1;
    char name[] = "servobench";
    char* argv[] = {name, nullptr};
    if (kind == "form") {
        app::SystemClock clock;
        sim::SimWorld world;
        world.setExchangeDelay(std::chrono::microseconds(options.delayUs),
                               std::chrono::microseconds(options.spinUs));
        return app::runProgram(
            argc, argv, [&]() -> HidController& { return world; }, clock,
            [&](app::MainWindow&, const Settings&) {
                world.plugServo(family::F850);
                world.plugAdapter();
            });
    }
    if (kind == "bare" || kind == "text") {
        QApplication app(argc, argv);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setFixedSize(app::MainWindow::kWidth, app::MainWindow::kHeight);
        // For reference: the same window with one line of text, the least that any window
        // with words in it pays for fonts.
        if (kind == "text") (new QLabel(QStringLiteral("Servo Name:"), &window))->move(20, 20);
        window.show();
        return QApplication::exec();
    }
    std::fprintf(stderr, "servobench: unknown child %s\n", kind.c_str());
    return 2;
}

namespace {

// The start-up figure on the platform the children inherit; `where` names it.
bool measureOn(const Options& options, const std::string& where, std::vector<Figure>& figures) {
    const std::vector<std::string> common = {"--delay-us", std::to_string(options.delayUs),
                                             "--spin-us", std::to_string(options.spinUs)};
    // One start of a child; its time to the first paint in ms, or a negative value.
    auto once = [&](const char* kind, long& peakKb, std::vector<double>* cpuMs) -> double {
        std::vector<std::string> args = {"--child", kind};
        args.insert(args.end(), common.begin(), common.end());
        std::int64_t start = 0, cpu = 0;
        int code = -1;
        std::istringstream line(runChild(args, start, cpu, code));
        std::string word;
        long long painted = 0;
        if (!(line >> word >> painted >> peakKb) || word != "painted" || code != 0) {
            std::fprintf(stderr, "servobench: the %s child failed (exit %d)\n", kind, code);
            return -1;
        }
        if (cpuMs) cpuMs->push_back(static_cast<double>(cpu) / 1e6);
        return static_cast<double>(painted - start) / 1e6;
    };
    long formKb = 0, bareKb = 0, textKb = 0;
    // One unmeasured start of each brings the libraries and fonts into the page cache.
    if (once("bare", bareKb, nullptr) < 0 || once("form", formKb, nullptr) < 0 ||
        once("text", textKb, nullptr) < 0)
        return false;
    std::vector<double> bare, form, text, bareCpu, formCpu;
    for (int i = 0; i < options.startupRuns; ++i) {
        const double b = once("bare", bareKb, &bareCpu), f = once("form", formKb, &formCpu),
                     t = once("text", textKb, nullptr);
        if (b < 0 || f < 0 || t < 0) return false;
        bare.push_back(b);
        form.push_back(f);
        text.push_back(t);
    }
    Figure figure;
    figure.name = "Start-up to the first painted main window, " + where;
    figure.value = median(form) / median(bare);
    figure.target = 1.5;
    char detail[400];
    std::snprintf(detail, sizeof detail,
                  "median of %d: %.1f ms, bare window %.1f ms; processor time of a whole run "
                  "%.1f ms, bare %.1f ms; peak memory at the first paint %.1f MB (bare %.1f MB); "
                  "for reference, the bare window with one line of text: %.1f ms (%.2f)",
                  options.startupRuns, median(form), median(bare), median(formCpu), median(bareCpu),
                  static_cast<double>(formKb) * 1024 / 1e6,
                  static_cast<double>(bareKb) * 1024 / 1e6, median(text),
                  median(text) / median(bare));
    figure.detail = detail;
    figures.push_back(figure);
    return true;
}

} // namespace

bool measureStartup(const Options& options, std::vector<Figure>& figures) {
    if (!options.xDisplay.empty()) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(options.xDisplay));
        const bool ok = measureOn(options, "on an X server (" + options.xDisplay + ")", figures);
        qputenv("QT_QPA_PLATFORM", platform);
        if (display.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
        if (!ok) return false;
    }
    return measureOn(options, qgetenv("QT_QPA_PLATFORM").toStdString(), figures);
}

} // namespace servo::bench
