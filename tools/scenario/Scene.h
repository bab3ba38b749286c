// What a scenario acts on and looks at: the real main window (offscreen) with its small
// windows, wired to the simulated adapter, the recording clock, the scripted poll timer,
// the scripted dialogs and notices, the fixed random source and the shipped settings file;
// a fresh temporary folder for the scenario's files; and what the expectations have checked.
#pragma once

#include "ScriptedPorts.h"
#include "app/MainWindow.h"
#include "base/Settings.h"
#include "files/Backups.h"
#include "sim/SimWorld.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace servo::scenario {

// Backups of a scenario go to this folder inside its own folder (as XDG_DATA_HOME "data"
// would place them), named with this time.
constexpr const char* kBackupFolder = "data/servoprog/backups";
constexpr WallTime kBackupTime{2024, 6, 1, 12, 0, 0};

class Scene {
public:
    explicit Scene(bool trace);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // PATH of a script: inside the scenario's folder.
    std::filesystem::path pathOf(const std::string& relative) const;
    // One firing of the poll timer (nothing while it is off), then the device events.
    void tick();
    // A control by its name, in the main window or one of its small windows (TForm1, TForm2
    // and TForm3 name the windows themselves); null when there is none.
    QWidget* widget(const std::string& name);
    // The text a label of the program shows; empty when no label has that name.
    std::optional<std::string> labelText(const std::string& name);
    // The lines of the visible message pane.
    std::vector<std::string> paneLines();
    // A field of the device flags as a script writes it; empty for an unknown field.
    std::optional<std::string> stateValue(const std::string& field);

    const bool trace;
    sim::SimWorld world;
    sim::RecordingClock clock;
    sim::ScriptedTimer timer;
    ScriptedDialogs dialogs;
    ScriptedNotice notice;
    FixedRandom random;
    Settings settings;            // the settings file that ships with the program
    std::filesystem::path folder; // the scenario's own temporary folder
    std::unique_ptr<app::MainWindow> form;

    // How far the expectations have checked what was recorded.
    std::size_t sentChecked = 0;
    std::size_t pausesChecked = 0;
    std::size_t noticesChecked = 0;

private:
    std::unique_ptr<DialogPort> windowDialogs_;
};

} // namespace servo::scenario
