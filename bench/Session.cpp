#include "Session.h"

#include "FirmwareText.h"
#include "Probe.h"

#include "app/EventPump.h"
#include "app/MainWindow.h"
#include "app/QtPorts.h"
#include "sim/SimBootloader.h"
#include "sim/SimWorld.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace servo::bench {
namespace {

// The window's real clock, adding up the pauses the program asks for. `blocking`: a plain
// sleep, as the window paused before it kept painting through its waits.
class PacedClock : public Clock {
public:
    void pause(int ms) override {
        requestedMs += ms;
        const std::int64_t start = monotonicNs();
        if (blocking)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        else
            real_.pause(ms);
        sleptNs += monotonicNs() - start;
    }
    std::int64_t requestedMs = 0;
    std::int64_t sleptNs = 0; // as long as the pauses really took
    bool blocking = false;

private:
    app::SystemClock real_;
};

// The adapter as the window met it before it kept painting through its waits: a read that
// gets no answer blocks the thread for the whole time-out every read had then (3 s).
class BlockingHid : public HidController {
public:
    static constexpr int kFormerTimeoutMs = 3000;
    explicit BlockingHid(HidController& inner) : inner_(inner) {}
    void setEvents(Events events) override { inner_.setEvents(std::move(events)); }
    std::unique_ptr<HidDevice> checkOut(std::uint16_t vendor, std::uint16_t product) override {
        auto device = inner_.checkOut(vendor, product);
        if (!device) return nullptr;
        return std::make_unique<Device>(std::move(device));
    }

private:
    class Device : public HidDevice {
    public:
        explicit Device(std::unique_ptr<HidDevice> inner) : inner_(std::move(inner)) {}
        bool writeReport(const ReportBytes& report) override { return inner_->writeReport(report); }
        ReadResult readReport(ReportBytes& report, int) override {
            const auto start = std::chrono::steady_clock::now();
            const ReadResult r = inner_->readReport(report, kFormerTimeoutMs);
            if (r == ReadResult::TimedOut)
                std::this_thread::sleep_until(start + std::chrono::milliseconds(kFormerTimeoutMs));
            return r;
        }
        void dropPendingInput() override { inner_->dropPendingInput(); }
        std::string productString() override { return inner_->productString(); }

    private:
        std::unique_ptr<HidDevice> inner_;
    };
    HidController& inner_;
};

// The open dialog answers with `path`, the save dialog with `savePath` (empty: cancelled).
class AnsweringFiles : public FileDialogPort {
public:
    std::optional<std::string> openFile(const std::string&, int) override { return path; }
    std::optional<std::string> saveFile(const std::string&, int) override {
        if (savePath.empty()) return std::nullopt;
        return savePath;
    }
    std::string path;
    std::string savePath;
};

// The longest time the window thread went without a pass of its event loop, as anything that
// needs the loop feels it: a thread posts an event every 2 ms (one at a time) and the delay
// until the window thread delivers it is taken. Runs from start() to longestMs().
class StallProbe : public QObject {
public:
    ~StallProbe() override { stop(); }
    void start() {
        stop();
        longest_ = 0;
        passes_ = 0;
        pending_ = false;
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                if (!pending_.exchange(true)) {
                    sentAt_ = monotonicNs();
                    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The longest delay since start(), one still waiting included; stops the probe.
    double longestMs() {
        stop();
        std::int64_t longest = longest_;
        if (pending_) longest = std::max(longest, monotonicNs() - sentAt_.load());
        pending_ = false;
        return static_cast<double>(longest) / 1e6;
    }
    long passes() const { return passes_; }

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (pending_) {
            longest_ = std::max<std::int64_t>(longest_, monotonicNs() - sentAt_.load());
            ++passes_;
            pending_ = false;
        }
        return true;
    }

private:
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
    std::atomic<bool> running_{false}, pending_{false};
    std::atomic<std::int64_t> sentAt_{0};
    std::int64_t longest_ = 0;
    long passes_ = 0;
};

// The model warning is answered Yes; the advanced power dialog is not used here.
class AnsweringDialogs : public DialogPort {
public:
    bool askFirmwareWarning(const std::string&, int, int) override { return true; }
    void showAdvancedPower(int, int) override {}
};

// An error notice would be a modal box that nobody closes: it is printed instead.
class PrintedNotice : public NoticePort {
public:
    void showError(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "servobench: notice \"%s\": %s\n", caption.c_str(), text.c_str());
        ++shown;
    }
    int shown = 0;
};

// Counts the paint events of every widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    long paints = 0;
};

void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runEventsUntil(const std::function<bool()>& done, int maxMs) {
    const std::int64_t end = monotonicNs() + std::int64_t{maxMs} * 1'000'000;
    while (!done()) {
        if (monotonicNs() > end) return false;
        runEventsFor(20);
    }
    return true;
}

std::string lastLine(app::MainWindow& form) {
    std::string text = form.pane().visibleText();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const auto at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

struct Mark {
    std::int64_t wallNs, pausesMs, sleptNs, waitedNs;
    std::size_t exchanges;
    long paints;
};

struct Span {
    double wallMs, pausesMs, sleptMs, waitedMs;
    std::size_t exchanges;
    long paints;
};

class Bench {
public:
    Bench(const Options& o, const Settings& settings)
        : o_(o), settings_(settings), pumped_(world_), blocking_(world_),
          form_(app::MainWindowPorts{o.blocking ? static_cast<HidController&>(blocking_) : pumped_,
                                     clock_, nullptr, settings, [](const QString&) {}, &files_,
                                     &dialogs_, &notice_}) {
        clock_.blocking = o.blocking;
        world_.setSettings(settings);
        world_.setExchangeDelay(std::chrono::microseconds(o.delayUs),
                                std::chrono::microseconds(o.spinUs));
        qApp->installEventFilter(&paints_);
    }
    ~Bench() { qApp->removeEventFilter(&paints_); }

    bool start() {
        form_.show();
        runEventsFor(200);
        const sim::SimServo* servo = world_.plugServo(family::F850);
        if (!servo || !servo->boot)
            return fail("no bootloader patterns in [firmware] of the settings file");
        world_.plugAdapter();
        if (!servoFound(5000)) return fail("the poll did not find the simulated servo");
        runEventsFor(300);
        return true;
    }

    // The Read or Write button, clicked `runs` times; the median ratio of wall time to the
    // protocol's pauses and exchanges.
    bool button(const char* key, const char* success, const char* title, Figure& figure) {
        std::vector<double> ratios, walls, own;
        Span last{};
        double stall = 0;
        for (int i = 0; i < o_.rwRuns; ++i) {
            const Mark before = mark();
            probe_.start();
            form_.click(QString::fromLatin1(key), false);
            QCoreApplication::sendPostedEvents(); // the repaint it asked for
            stall = std::max(stall, probe_.longestMs());
            last = since(before);
            if (lastLine(form_) != success)
                return fail(std::string(title) + " logged \"" + lastLine(form_) + "\"");
            ratios.push_back(last.wallMs / nominalMs(last));
            walls.push_back(last.wallMs);
            own.push_back(ownMs(last));
            runEventsFor(50);
        }
        figure.name = title;
        figure.value = median(ratios);
        figure.target = 1.05;
        char text[256];
        std::snprintf(text, sizeof text,
                      "median of %d: %.1f ms for %.0f ms of pauses + %zu exchanges of %.1f ms; "
                      "the program's own work %.2f ms",
                      o_.rwRuns, median(walls), last.pausesMs, last.exchanges, delayMs(),
                      median(own));
        figure.detail = text;
        std::snprintf(text, sizeof text, "the longest of %d clicks, each %.0f ms long", o_.rwRuns,
                      median(walls));
        noteStall(title, stall, text);
        return true;
    }

    // Default, Save and Open, once each: the longest stall of each.
    bool operations() {
        const Mark before = mark();
        const double defaultMs = stallOfClick("default");
        const Span d = since(before);
        if (lastLine(form_) != "Success to default!")
            return fail("Default logged \"" + lastLine(form_) + "\"");
        char how[160];
        std::snprintf(how, sizeof how, "one click: %.0f ms of pauses, %zu exchanges", d.pausesMs,
                      d.exchanges);
        noteStall("Default", defaultMs, how);
        QTemporaryDir dir;
        if (!dir.isValid()) return fail("no temporary folder");
        const QString svo = dir.filePath(QStringLiteral("bench.svo"));
        files_.savePath = svo.toStdString();
        const double saveMs = stallOfClick("save");
        files_.savePath.clear();
        if (QFile(svo).size() != 95) return fail("Save wrote no 95-byte file");
        files_.path = svo.toStdString();
        noteStall("Save", saveMs, "one click, the file dialog answered at once");
        const double openMs = stallOfClick("open");
        noteStall("Open", openMs, "one click, the file dialog answered at once");
        return true;
    }

    // The adapter falls silent: a Read meets it, then the poll runs on for a few seconds; every
    // read waits out its time-out. Then it answers again.
    bool silent() {
        if (!pollAnswered(5000)) return fail("the poll did not answer before the silent adapter");
        world_.setSilent(true);
        probe_.start();
        const Mark before = mark();
        form_.click(QStringLiteral("read"), false);
        const double readWallMs = since(before).wallMs;
        runEventsFor(o_.silentSeconds * 1000);
        const double stall = probe_.longestMs();
        const Span s = since(before);
        world_.setSilent(false);
        if (!pollAnswered(5000)) return fail("the poll did not come back after the silence");
        char text[240];
        std::snprintf(text, sizeof text,
                      "a Read (%.0f ms) and %.1f s of the poll: %zu reads waited out their "
                      "time-out; %ld probes",
                      readWallMs, s.wallMs / 1000, s.exchanges, probe_.passes());
        noteStall("silent adapter", stall, text);
        return true;
    }

    void stallFigures(std::vector<Figure>& figures) const {
        for (const Figure& f : stalls_)
            figures.push_back(f);
    }

    bool firmware(std::vector<Figure>& figures) {
        QTemporaryDir dir;
        if (!dir.isValid()) return fail("no temporary folder");
        files_.path = dir.filePath(QStringLiteral("bench.sfw")).toStdString();
        const auto keyFill = settingsKeyFill();
        if (!keyFill) return fail("no key_fill in [firmware] of the settings file");
        if (!writeFirmwareFile(firmwareText(o_.records), files_.path, *keyFill))
            return fail("cannot write " + files_.path);

        // The timed update: the device's waits end exactly on time.
        Span s{};
        std::int64_t cpuNs = 0;
        probe_.start();
        if (!update(s, cpuNs)) return false;
        {
            const double stall = probe_.longestMs();
            char how[160];
            std::snprintf(how, sizeof how, "%.0f ms update, %ld probes", s.wallMs, probe_.passes());
            noteStall("firmware update, " + std::to_string(o_.records) + " records", stall, how);
        }
        // A second update with the device's waits slept through: its processor time is the
        // program's own work (and the simulator's bookkeeping), whatever else the machine runs.
        world_.setExchangeDelay(std::chrono::microseconds(o_.delayUs), {});
        Span slept{};
        std::int64_t sleptCpuNs = 0;
        if (!servoFound(5000)) return fail("the poll did not find the servo after the update");
        const bool second = update(slept, sleptCpuNs);
        world_.setExchangeDelay(std::chrono::microseconds(o_.delayUs),
                                std::chrono::microseconds(o_.spinUs));
        if (!second) return false;

        const int lines = 1 + eraseLinesFor(o_.records) + o_.records;
        Figure ratio;
        ratio.name = "Firmware update, " + std::to_string(o_.records) + " records";
        ratio.value = s.wallMs / nominalMs(s);
        ratio.target = 1.05;
        char text[320];
        std::snprintf(text, sizeof text,
                      "%.0f ms for %zu frames of %.1f ms (+ %.0f ms of pauses); %.2f paints per "
                      "line of the file",
                      s.wallMs, s.exchanges, delayMs(), s.pausesMs,
                      static_cast<double>(s.paints) / lines);
        ratio.detail = text;
        figures.push_back(ratio);

        // What is left when the device's time and the pauses are taken out.
        Figure own;
        own.name = "Firmware update: the program's own work per frame";
        own.value = ownMs(s) / static_cast<double>(s.exchanges);
        own.target = 0.1;
        own.unit = "ms";
        std::snprintf(text, sizeof text,
                      "(%.0f ms wall - %.0f ms waited in the device - %.0f ms paused) / %zu; "
                      "processor time per frame in a second update: %.3f ms",
                      s.wallMs, s.waitedMs, s.sleptMs, s.exchanges,
                      static_cast<double>(sleptCpuNs) / 1e6 / static_cast<double>(slept.exchanges));
        own.detail = text;
        figures.push_back(own);
        return true;
    }

    // Processor time while the poll runs against the present servo; the device's waits
    // sleep here, so the processor time is the program's.
    bool idle(Figure& figure) {
        world_.setExchangeDelay(std::chrono::microseconds(o_.delayUs), {});
        if (!servoFound(5000)) return fail("the poll did not find the servo after the update");
        runEventsFor(1000);
        const Mark before = mark();
        const std::int64_t cpu0 = processCpuNs();
        runEventsFor(o_.idleSeconds * 1000);
        const std::int64_t cpu = processCpuNs() - cpu0;
        const Span s = since(before);
        // The poll's stall apart, so that the probe's own wake-ups stay out of the processor time.
        const Mark polled = mark();
        probe_.start();
        runEventsFor(5000);
        const double stall = probe_.longestMs();
        char how[120];
        std::snprintf(how, sizeof how, "5 s of idle, %zu poll ticks, %ld probes",
                      since(polled).exchanges, probe_.passes());
        noteStall("the poll", stall, how);
        if (s.exchanges == 0) return fail("the poll did not run while idle");
        figure.name = "Idle CPU (adapter, servo, poll running)";
        figure.value = 100.0 * static_cast<double>(cpu) / 1e6 / s.wallMs;
        figure.target = 0.5;
        figure.unit = "% of one core";
        char text[200];
        std::snprintf(text, sizeof text, "%.1f ms of processor time in %.1f s, %zu poll exchanges",
                      static_cast<double>(cpu) / 1e6, s.wallMs / 1000, s.exchanges);
        figure.detail = text;
        return true;
    }

private:
    // One firmware update through the UPF button, checked by what the bootloader holds.
    bool update(Span& s, std::int64_t& cpuNs) {
        // A fresh bootloader each time, so that its flash shows this update alone.
        if (sim::SimServo* servo = world_.servo())
            servo->boot = sim::SimBootloader::fromSettings(settings_);
        const Mark before = mark();
        const std::int64_t cpu0 = processCpuNs();
        form_.click(QStringLiteral("upf"), false);
        QCoreApplication::sendPostedEvents();
        cpuNs = processCpuNs() - cpu0;
        s = since(before);
        if (lastLine(form_) != "Success Update!")
            return fail("the update logged \"" + lastLine(form_) + "\"");
        const sim::SimServo* servo = world_.servo();
        const std::size_t flashed = servo && servo->boot ? servo->boot->flash().size() : 0;
        if (flashed != static_cast<std::size_t>(o_.records) * 16)
            return fail("the bootloader holds " + std::to_string(flashed) + " bytes");
        return true;
    }

    double stallOfClick(const char* key) {
        probe_.start();
        form_.click(QString::fromLatin1(key), false);
        QCoreApplication::sendPostedEvents();
        const double stall = probe_.longestMs();
        runEventsFor(50);
        return stall;
    }

    void noteStall(const std::string& what, double ms, const std::string& how) {
        Figure f;
        f.name = "Longest event-loop stall: " + what;
        f.value = ms;
        f.target = 100;
        f.unit = "ms";
        f.detail = how;
        stalls_.push_back(f);
    }

    // The last poll tick was answered (PollBusy clear) and the servo is known.
    bool pollAnswered(int maxMs) {
        return runEventsUntil(
            [this] {
                const LinkState& l = form_.programmer().link();
                return l.AdapterReady && !l.PollBusy && l.ServoWasPresent;
            },
            maxMs);
    }

    bool servoFound(int maxMs) {
        return runEventsUntil(
            [this] {
                const LinkState& l = form_.programmer().link();
                return l.AdapterReady && l.ServoWasPresent && l.Family == family::F850 &&
                       !l.ServoName.empty();
            },
            maxMs);
    }

    std::optional<std::uint8_t> settingsKeyFill() const {
        return Settings::loadFor(QCoreApplication::applicationDirPath().toStdString())
            .byte("firmware", "key_fill");
    }

    double delayMs() const { return o_.delayUs / 1000.0; }
    // The wall time less the time spent in pauses and waiting for the device, as long as
    // they really took.
    static double ownMs(const Span& s) { return s.wallMs - s.sleptMs - s.waitedMs; }
    double nominalMs(const Span& s) const {
        return s.pausesMs + static_cast<double>(s.exchanges) * delayMs();
    }

    Mark mark() const {
        return {monotonicNs(),           clock_.requestedMs,
                clock_.sleptNs,          world_.deviceWaitTime().count(),
                world_.written().size(), paints_.paints};
    }
    Span since(const Mark& m) const {
        const Mark now = mark();
        return {static_cast<double>(now.wallNs - m.wallNs) / 1e6,
                static_cast<double>(now.pausesMs - m.pausesMs),
                static_cast<double>(now.sleptNs - m.sleptNs) / 1e6,
                static_cast<double>(now.waitedNs - m.waitedNs) / 1e6,
                now.exchanges - m.exchanges,
                now.paints - m.paints};
    }

    bool fail(const std::string& why) {
        std::fprintf(stderr, "servobench: %s\n", why.c_str());
        return false;
    }

    const Options& o_;
    const Settings& settings_;
    sim::SimWorld world_;
    PacedClock clock_;
    AnsweringFiles files_;
    AnsweringDialogs dialogs_;
    PrintedNotice notice_;
    PaintCounter paints_;
    StallProbe probe_;
    std::vector<Figure> stalls_;
    app::PumpingHidController pumped_;
    BlockingHid blocking_;
    app::MainWindow form_;
};

} // namespace

bool runSession(const Options& options, std::vector<Figure>& figures) {
    const Settings settings =
        Settings::loadFor(QCoreApplication::applicationDirPath().toStdString());
    Bench bench(options, settings);
    if (!bench.start()) return false;
    Figure read, write, idle;
    if (options.part("rw") &&
        (!bench.button("read", "Success read parameter!", "Read (95-byte block)", read) ||
         !bench.button("write", "Success write parameter!", "Write (95-byte block)", write)))
        return false;
    if (options.part("ops") && !bench.operations()) return false;
    if (options.part("firmware") && !bench.firmware(figures)) return false;
    if (options.part("rw")) {
        figures.push_back(read);
        figures.push_back(write);
    }
    if (options.part("idle")) {
        if (!bench.idle(idle)) return false;
        figures.push_back(idle);
    }
    if (options.part("silent") && !bench.silent()) return false;
    bench.stallFigures(figures);

    Figure memory;
    memory.name = "Peak memory";
    memory.value = static_cast<double>(statusKb("VmHWM")) * 1024 / 1e6;
    memory.target = 60;
    memory.unit = "MB";
    memory.detail = "peak resident set (VmHWM) of the whole run: window, core, simulator";
    figures.push_back(memory);
    return true;
}

} // namespace servo::bench
