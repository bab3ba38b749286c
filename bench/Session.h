// The window on the simulated adapter in this process, with the program's real clock and
// poll timer: Read and Write of the 95-byte block, the firmware update with the progress
// display, idle with the poll running, and the peak memory of it all.
#pragma once

#include "Figures.h"

namespace servo::bench {

// Needs a QApplication. Adds its figures; false (with the reason on standard error) when
// the program did not do what was measured.
bool runSession(const Options& options, std::vector<Figure>& figures);

} // namespace servo::bench
