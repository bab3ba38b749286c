/*
 * Builds what a scenario runs against: the constructor plugs the simulated world, recording clock,
 * scripted timer, scripted dialogs and notice, fixed random source and loaded settings into the
 * main window's ports, creates the window and shows it. Expectations then read the window back
 * through widget, labelText, paneLines and stateValue, while tick drives one poll. The dialog
 * hooks call back into this object, so they run only while it is alive. The destructor tears down
 * the windows before deleting the temporary folder.
 */
#include "Scene.h"

#include "Script.h"

#include "app/AdvancedPowerDialog.h"
#include "app/FirmwareWarningDialog.h"
#include "app/ObjectNames.h"
#include "app/QtDialogs.h"
#include "app/QtPorts.h"
#include "params/ParamImage.h"

#include <QLabel>

#include <iostream>
#include <sstream>
#include <stdlib.h>

namespace servo::scenario {

Scene::Scene(bool traceOn) : trace(traceOn) {
    if (trace) {
        // Each traced report is printed with reportText, so trailing zero bytes show as a count;
        // directions other than the five listed print alone.
        world.onTrace = [](const std::string& dir, const ReportBytes& r) {
            if (dir == "out")
                std::cout << "  sent " << reportText(r.data(), r.size()) << "\n";
            else if (dir == "in")
                std::cout << "  read " << reportText(r.data(), r.size()) << "\n";
            else if (dir == "write failed" || dir == "unplugged at")
                std::cout << "  " << dir << " " << reportText(r.data(), r.size()) << "\n";
            else
                std::cout << "  " << dir << "\n";
        };
    }
    // Every scenario gets a fresh folder of its own for its files.
    std::string pattern = (std::filesystem::temp_directory_path() / "servoscn-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so on success pattern holds the created path; on
    // failure folder stays empty and the notice folder, backups and removal are all skipped.
    if (mkdtemp(pattern.data())) folder = pattern;
    // Appending an empty part leaves a trailing separator, for example "/tmp/servoscn-ab12cd/".
    if (!folder.empty()) notice.folder = (folder / "").string();
    // The settings file that ships with the program: keys and hidden words as in the program.
    settings = Settings::load(SERVOPROG_SETTINGS_FILE).value_or(Settings{});
    world.setSettings(settings);
    app::MainWindowPorts ports{world, clock, &timer, settings, [](const QString&) {}};
    // The same scripted dialogs object answers both file choices and dialogs.
    ports.files = &dialogs;
    ports.dialogs = &dialogs;
    ports.random = &random;
    ports.notice = &notice;
    // Backups go to the scenario's folder, named with a fixed time.
    if (!folder.empty())
        ports.backups = {(folder / kBackupFolder).string(), [] { return kBackupTime; }};
    // The window is made only after every port is filled in, since it receives them at
    // construction.
    form = std::make_unique<app::MainWindow>(ports);
    // The advanced power dialog is not answered but shown: the window's own one opens.
    windowDialogs_ =
        std::make_unique<app::QtDialogs>(*form, form->firmwareWarning(), form->advancedPower());
    // This hook needs windowDialogs_, which needs the window, so it is set after both exist.
    dialogs.advancedPower = [this](int dx, int dy) { windowDialogs_->showAdvancedPower(dx, dy); };
    // The warning is answered by the script, but its label shows the text as the real
    // dialog would, and keeps it after closing.
    dialogs.warningShown = [this](const std::string& text) {
        if (auto* l = form->firmwareWarning().findChild<QLabel*>(app::objname::WarningText))
            l->setText(QString::fromStdString(text));
    };
    // Opening a dialog, a tick or an unplug during a dialog each act on the same world and timer
    // as the script's own steps.
    dialogs.opened = [this] { world.deliverEvents(); };
    dialogs.tick = [this] { tick(); };
    dialogs.unplug = [this] { world.unplugAdapter(); };
    if (trace) {
        form->pane().onAppend = [](const std::string& line) {
            std::cout << "  pane " << quote(line) << "\n";
        };
    }
    form->show();
}

Scene::~Scene() {
    // The dialog wrapper refers to the window and its small windows, so it goes first, then the
    // window, then the folder; removal errors go to an error_code so the destructor does not
    // throw.
    windowDialogs_.reset();
    form.reset();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path Scene::pathOf(const std::string& relative) const {
    return folder / relative;
}

void Scene::tick() {
    // The device events are delivered even while the timer is off.
    if (timer.isEnabled()) form->programmer().pollTick();
    world.deliverEvents();
}

QWidget* Scene::widget(const std::string& name) {
    // The main window is searched first, then the warning, then the advanced power window; a
    // window whose own name matches wins over its children, and the first match is returned.
    QWidget* windows[] = {form.get(), &form->firmwareWarning(), &form->advancedPower()};
    const QString wanted = QString::fromStdString(name);
    for (QWidget* w : windows) {
        if (w->objectName() == wanted) return w;
        if (auto* child = w->findChild<QWidget*>(wanted)) return child;
    }
    return nullptr;
}

std::optional<std::string> Scene::labelText(const std::string& name) {
    // A label of the program's panel wins over a Qt label of the same name; a widget that is not a
    // QLabel gives no text.
    if (auto text = form->programmer().panel().label(name)) return text;
    if (auto* l = qobject_cast<QLabel*>(widget(name))) return l->text().toStdString();
    return std::nullopt;
}

std::vector<std::string> Scene::paneLines() {
    std::string text = form->pane().visibleText();
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    // getline drops the empty line after a final newline: "a\n" gives "a" and then an empty line,
    // while "" gives no lines.
    if (text.back() == '\n') lines.emplace_back();
    return lines;
}

std::optional<std::string> Scene::stateValue(const std::string& field) {
    const LinkState& s = form->programmer().link();
    // Flags are written as "true" or "false"; Adapter tells whether the pointer is set, and Family
    // is a decimal number.
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    if (field == "Adapter") return b(s.Adapter != nullptr);
    if (field == "AdapterCheckedOut") return b(s.AdapterCheckedOut);
    if (field == "AdapterReady") return b(s.AdapterReady);
    if (field == "AdapterAnnounced") return b(s.AdapterAnnounced);
    if (field == "PollBusy") return b(s.PollBusy);
    if (field == "ServoPresent") return b(s.ServoPresent);
    if (field == "ServoWasPresent") return b(s.ServoWasPresent);
    if (field == "QueryToggle") return b(s.QueryToggle);
    if (field == "RecentServo") return b(s.RecentServo);
    if (field == "Family") return std::to_string(s.Family);
    if (field == "ServoName") return s.ServoName;
    return std::nullopt;
}

} // namespace servo::scenario
