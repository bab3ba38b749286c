// Read, Write and Default: the three operations that move a servo's parameters. Read loads
// the block and shows it, Write sends the panel's values (or, with Shift, a parameter file's
// bytes), Default asks the servo to restore its factory settings. Each logs its outcome as
// one line in the message pane and returns it.
#pragma once

#include "base/Outcome.h"
#include "base/Ports.h"
#include "base/ShellModel.h"
#include "link/BlockTransfer.h"
#include "link/LinkState.h"
#include "link/Poll.h"
#include "params/PanelModel.h"
#include "params/ParamImage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace servo {

struct OperationPorts {
    // The parameter image Write sends, shared with Open and Save.
    ParamImage& image;
    LinkState& link;
    BlockLink& blocks;
    PanelModel& panel;
    ShellModel& shell;
    MessagePane& pane;
    Clock& clock;
    DialogPort& dialogs;
    PanelLoader loadPanel;
    // Offers the first `count` bytes as an encrypted parameter file.
    std::function<void(const std::uint8_t* bytes, unsigned count)> writeConfigFile;
    // Fills the buffer from an encrypted parameter file; not Done (with its own message) when
    // nothing was loaded.
    std::function<Outcome(std::uint8_t* destination)> readConfigFile;
    // The word that, typed into the pane, makes Shift+Read open the advanced power dialog.
    // Empty: no word opens it.
    std::string accessWord;
    // Saves a backup of the servo's block before it is changed: the block given (a fresh
    // read), or, when it is empty, the block last read. Empty: no backups.
    std::function<void(std::span<const std::uint8_t> fresh)> backup = {};
};

class ServoOperations {
public:
    static constexpr const char* kPreviewRefusedLine =
        "Error 08:The panel shows a preview, not the servo. Read the servo first!";

    explicit ServoOperations(OperationPorts ports) : p_(std::move(ports)) {}

    Outcome imgReadClick(bool shift);
    Outcome img5Click(bool shift);
    Outcome vgcrnrbtnCornerButton9Click();

private:
    void log(const char* line) { p_.pane.appendLine(line); }
    void backup(std::span<const std::uint8_t> fresh = {}) {
        if (p_.backup) p_.backup(fresh);
    }
    // Read's reading of the servo: the block, shown on the panel. Quiet: no success line and
    // no Shift mode (the read-back after Default). Not Done after an error line.
    Outcome readServo(bool shift, bool quiet);
    Outcome readFamilyFromQuery(bool shift, bool quiet);
    Outcome writeFromPanel();
    Outcome writeFromFile();
    // Sends the shared image as the family writes it: 95 bytes at 0, or the 438 frame.
    bool sendSharedImage();

    OperationPorts p_;
};

} // namespace servo
