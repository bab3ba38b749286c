// Program start shared by the real program and the simulated-adapter demo.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"

#include <functional>

namespace servo::app {

class MainWindow;

// Builds the main window on `hid`, shows it and runs the event loop until it closes.
// `afterStart` runs once the event loop runs (devices already present arrive then), with the
// main window and the settings it was given. Exceptions that escape are shown in an error box.
int runProgram(int& argc, char** argv, const std::function<HidController&()>& makeHid, Clock& clock,
               const std::function<void(MainWindow&, const Settings&)>& afterStart);

} // namespace servo::app
