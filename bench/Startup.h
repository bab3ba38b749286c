// Start-up: this program started again as a child process, alternately as the real
// program (its start-up code and main window, with a simulated adapter and servo arriving
// right after start) and as a bare window of the same size. Each child reports when its window's
// first paint is done; the time counts from just before the child was started.
#pragma once

#include "Figures.h"

namespace servo::bench {

// The child: `kind` is "form", "bare" or "text" (the bare window with one label). Prints "painted
// NS KB" (monotonic time, peak memory) once the first paint is done, and ends.
int runStartupChild(const std::string& kind, const Options& options);

// The parent: adds the start-up figure on the platform the benchmark runs on, and first
// another one on the X display of `options.xDisplay` when one is given; false when a child
// failed.
bool measureStartup(const Options& options, std::vector<Figure>& figures);

} // namespace servo::bench
