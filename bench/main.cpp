// servobench: the program's figures against the simulated adapter with the latency of a
// full-speed USB HID link (every report exchange costs a settable delay, spent in the
// simulated device). It runs the real core and window, prints each figure beside its target
// as a Markdown table, and exits 0 when every measurement could be made, met or not.
#include "Figures.h"
#include "Probe.h"
#include "Session.h"
#include "Startup.h"

#include <QApplication>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace servo::bench;

namespace {

// Reads the options, then takes one of two paths. With --child it runs only the start-up child and
// returns its result. Otherwise it prints a header line and the machine lines, measures start-up
// in child processes before any QApplication exists, and runs the session figures inside a scoped
// QApplication. It ends by printing the Markdown table. Exit code 2 means a bad option, 1 a failed
// measurement, and 0 means every figure was measured, met or not.
const char* const kUsage =
    "usage: servobench [--delay-us N] [--spin-us N] [--records N] [--rw-runs N]\n"
    "                  [--startup-runs N] [--idle-s N] [--x-display :N] [--parts LIST]\n"
    "                  [--blocking]\n"
    "\n"
    "  --delay-us N      cost of one report exchange in the simulated device (2000)\n"
    "  --spin-us N       last part of each such wait that is spun, not slept (400)\n"
    "  --records N       data records of the firmware file, at most 4096 (4096)\n"
    "  --rw-runs N       Read and Write, each N times (5)\n"
    "  --startup-runs N  starts of the main window and of the bare window (9)\n"
    "  --idle-s N        seconds of idle with the poll running (10)\n"
    "  --x-display :N    measure start-up on this X display as well (xcb platform)\n"
    "  --parts LIST      what to measure, of startup,rw,ops,firmware,idle,silent (all);\n"
    "                    the peak memory is always reported\n"
    "  --blocking        the window as before it painted through its waits: pauses\n"
    "                    that sleep, reads that block (the stall figures' before)\n"
    "\n"
    "The windows are drawn offscreen unless QT_QPA_PLATFORM says otherwise.\n";

// Only a whole decimal string within [low, high] is accepted, and `out` is left unchanged on
// failure. For example, "12x" stops `end` at 'x' and is rejected, and 5000 for --records exceeds
// 4096.
bool number(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// Figures in "ms" get three decimals and all others two, so 1.23456 ms prints as "1.235 ms" and
// "<= ... ms" uses the same precision.
void print(const std::vector<Figure>& figures) {
    std::printf("| figure | measured | target | | how |\n|---|---|---|---|---|\n");
    for (const Figure& f : figures) {
        const char* unit = f.unit.empty() ? "" : f.unit.c_str();
        const int digits = f.unit == "ms" ? 3 : 2;
        std::printf("| %s | %.*f %s | <= %.*f %s | %s | %s |\n", f.name.c_str(), digits, f.value,
                    unit, digits, f.target, unit, f.met() ? "met" : "MISSED", f.detail.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string child;
    // Every option but --blocking takes a value: the loop steps over both.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (a == "--blocking") {
            o.blocking = true;
            --i; // no value to step over
            continue;
        }
        // When the option is the last argument, `v` is null and `ok` starts false. The `ok &&`
        // short-circuit then keeps number() from ever seeing a null pointer.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        // A text option without a value fails its `&& v` test, falls through to the final else and
        // is rejected like an unknown option.
        if (a == "--child" && v)
            child = v;
        else if (a == "--parts" && v)
            o.parts = v;
        else if (a == "--x-display" && v)
            o.xDisplay = v;
        else if (a == "--delay-us")
            ok = ok && number(v, 0, 1'000'000, o.delayUs);
        else if (a == "--spin-us")
            ok = ok && number(v, 0, 1'000'000, o.spinUs);
        else if (a == "--records")
            ok = ok && number(v, 1, 4096, o.records);
        else if (a == "--rw-runs")
            ok = ok && number(v, 1, 1000, o.rwRuns);
        else if (a == "--startup-runs")
            ok = ok && number(v, 1, 1000, o.startupRuns);
        else if (a == "--idle-s")
            ok = ok && number(v, 1, 3600, o.idleSeconds);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    // The children inherit the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The child path returns before the header is printed, so a child writes only what
    // runStartupChild prints.
    if (!child.empty()) return runStartupChild(child, o);

    std::printf("servobench: exchange delay %.3f ms, build %s, Qt %s, platform %s, %s%s\n",
                o.delayUs / 1000.0, SERVOBENCH_BUILD_TYPE, qVersion(),
                qgetenv("QT_QPA_PLATFORM").constData(),
                sched_getscheduler(0) == SCHED_FIFO ? "real-time priority" : "normal priority",
                o.blocking ? ", blocking waits (as before)" : "");
    for (const std::string& line : machineLines())
        std::printf("%s\n", line.c_str());
    // The header is flushed so it is out before measureStartup starts any child process.
    std::fflush(stdout);

    std::vector<Figure> figures;
    // Start-up is measured before this process makes its QApplication, and a failed child ends the
    // run with 1 before the session runs.
    if (o.part("startup") && !measureStartup(o, figures)) return 1;
    {
        // Qt is shown only the program name, so it never sees the benchmark's own options.
        int qargc = 1;
        QApplication app(qargc, argv);
        if (!runSession(o, figures)) return 1;
    }
    // The application has already been destroyed by the closing brace, so the load average and the
    // table come after all Qt work.
    std::printf("load average at end: %s\n\n", loadAverage().c_str());
    print(figures);
    return 0;
}
