// The benchmark's settings and the figures it reports.
#pragma once

#include <string>
#include <vector>

namespace servo::bench {

struct Options {
    int delayUs = 2000;    // the cost of one report exchange, spent in the simulated device
    int spinUs = 400;      // the last part of each such wait, spun for an exact wait
    int records = 4096;    // data records of the firmware file
    int rwRuns = 5;        // Read and Write, each this many times
    int startupRuns = 9;   // starts of each window
    int idleSeconds = 10;  // idle with the poll running
    int silentSeconds = 5; // the poll on a silent adapter
    // An X display (":N") on which start-up is measured as well, through the xcb platform.
    std::string xDisplay;
    // What is measured, comma-separated: startup, rw, ops (Default, Save, Open), firmware,
    // idle, silent (peak memory always).
    std::string parts = "startup,rw,ops,firmware,idle,silent";
    // The window as it was before it kept painting through its waits: pauses that sleep and
    // report reads that block (for the stall figures' "before").
    bool blocking = false;
    bool part(const std::string& name) const {
        return ("," + parts + ",").find("," + name + ",") != std::string::npos;
    }
};

struct Figure {
    std::string name;
    double value = 0;
    double target = 0; // met when value <= target
    std::string unit;  // empty for a ratio
    std::string detail;
    bool met() const { return value <= target; }
};

} // namespace servo::bench
