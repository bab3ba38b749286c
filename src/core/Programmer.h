// The program's behaviour behind the main window: the device flags, the shell model, the
// parameter panel model, block transfers and the adapter attachment, wired to the ports chosen at
// construction. The window turns clicks, ticks and device events into calls of these handlers.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"
#include "base/ShellModel.h"
#include "files/Backups.h"
#include "files/ParamFiles.h"
#include "firmware/FirmwareUpdate.h"
#include "link/Attachment.h"
#include "link/BlockTransfer.h"
#include "link/LinkState.h"
#include "link/Poll.h"
#include "link/ReportTrace.h"
#include "params/Operations.h"
#include "params/PanelModel.h"
#include "params/ParamImage.h"
#include "servoprog_version.h"

#include <string>

namespace servo {

// The first pane line: the program's version (project(VERSION) in CMakeLists.txt).
constexpr const char* kVersionLine = "V" SERVOPROG_VERSION;

struct ProgrammerPorts {
    HidController& hid;
    MessagePane& pane;
    PollTimer& timer;
    Clock& clock;
    FileDialogPort& files;
    DialogPort& dialogs;
    NoticePort& notice;
    RandomPort& random;
    ProgressPort& progress;
    const Settings& settings;
    // Where backups of the servo's block go before it is changed; no folder: none are made.
    BackupPlace backups = {};
};

class Programmer {
public:
    explicit Programmer(ProgrammerPorts ports);
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    // The start of the main window: indicator, pane, labels, version line, query toggle.
    void start();
    // Releases the held adapter.
    void release() { attachment_.FormDestroy(); }
    void AppendLog(const std::string& line) { ports_.pane.appendLine(line); }
    // One tick of the poll timer.
    void pollTick();
    // The time to the next tick (longer while the adapter stays silent).
    int pollIntervalMs() const { return poll_.intervalMs(); }
    // The buttons. Each returns what it came to beside the line it logs.
    // Each names itself to the report trace (TraceOperation) for the reports it sends.
    Outcome read(bool shift) {
        TraceOperation op("Read");
        return operations_.imgReadClick(shift);
    }
    Outcome write(bool shift) {
        TraceOperation op("Write");
        return operations_.img5Click(shift);
    }
    Outcome restoreDefaults() {
        TraceOperation op("Default");
        return operations_.vgcrnrbtnCornerButton9Click();
    }
    Outcome open() {
        TraceOperation op("Open");
        return files_.imgOpenClick();
    }
    Outcome save(bool shift) {
        TraceOperation op("Save");
        return files_.imgSaveClick(shift);
    }
    Outcome updateFirmware(bool shift) {
        TraceOperation op("UPF");
        return firmware_.imgUPFClick(shift);
    }
    // Whether the program may close: with changed values not yet written, the user is asked.
    bool mayClose();
    // The panel's source as one line, for the window's status label.
    std::string panelSourceText() const { return panel_.source().statusText(link_); }

    // The servo on the adapter as the poll and Read found it: its family, and what the page
    // that shows that family shows of it.
    ServoIdentity identity() const;

    LinkState& link() { return link_; }
    ShellModel& shell() { return shell_; }
    PanelModel& panel() { return panel_; }
    ServoBackups& backups() { return backups_; }
    // Asked between the frames of a firmware update; true stops it there (the command line's
    // second Ctrl-C).
    void setUpdateStop(std::function<bool()> stop) { firmware_.setStopRequest(std::move(stop)); }

private:
    // Shows a block on the panel with its family's loader.
    void LoadPanel(ServoFamily family, std::span<const std::uint8_t> image);

    ProgrammerPorts ports_;
    LinkState link_;
    ShellModel shell_;
    PanelModel panel_{link_}; // shows its starting values in its labels from the start
    // The parameter image that Open fills, Save writes and Write sends.
    ParamImage image_{};
    BlockLink blocks_;
    AdapterAttachment attachment_;
    ServoPoll poll_;
    ParamFiles files_;
    ServoBackups backups_;
    ServoOperations operations_;
    FirmwareUpdate firmware_;
};

} // namespace servo
