// The small interfaces through which the core reaches the world. The real program
// implements them with hidapi and Qt; the simulator and the tests implement them with
// scripted stand-ins. The core never knows which one is behind a port.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace servo {

// Every pause of the program goes through this, so tests can record pauses instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void pause(int ms) = 0;
};

// A modal error notice (a message box in the program). Texts are UTF-8.
class NoticePort {
public:
    virtual ~NoticePort() = default;
    virtual void showError(const std::string& caption, const std::string& text) = 0;
};

// The message pane: a visible, user-editable pane and its hidden mirror.
class MessagePane {
public:
    virtual ~MessagePane() = default;
    // Adds the line as a new last line of both the visible pane and the mirror.
    virtual void appendLine(const std::string& line) = 0;
    // Clears both.
    virtual void clear() = 0;
    // Clears the visible pane alone.
    virtual void clearVisible() = 0;
    // The whole text of the visible pane, typed text included.
    virtual std::string visibleText() const = 0;
    // Adds a line to the visible pane alone (progress figures).
    virtual void appendVisibleLine(const std::string& line) = 0;
    // Redraws the pane at once, inside blocking work, without handling other events.
    virtual void repaintNow() = 0;
    // Clears the visible pane, then adds the line to both: the progress figure that blocking
    // work writes once per step. A pane that already shows exactly this line may keep it.
    virtual void clearVisibleThenAppend(const std::string& line) {
        clearVisible();
        appendLine(line);
    }
};

// The file dialogs. `filter` lists entries as "Text(*.ext)|*.ext|..."; `filterIndex` is the
// preselected entry, counted from 1. The chosen path, or empty when the user cancels. The
// dialog is modal: poll ticks may run while it is open.
class FileDialogPort {
public:
    virtual ~FileDialogPort() = default;
    virtual std::optional<std::string> openFile(const std::string& filter, int filterIndex) = 0;
    virtual std::optional<std::string> saveFile(const std::string& filter, int filterIndex) = 0;
    // The next dialog opens in this folder ("Restore a backup..."); once.
    virtual void startNextIn(const std::string& folder) { (void)folder; }
};

// The other windows the core opens: the firmware-model warning (modal Yes/No) and the
// advanced power dialog (not modal). Positions are offsets from the main window's top-left.
class DialogPort {
public:
    virtual ~DialogPort() = default;
    // Shows the warning text; true when the user answers Yes.
    virtual bool askFirmwareWarning(const std::string& text, int dx, int dy) = 0;
    virtual void showAdvancedPower(int dx, int dy) = 0;
    // Asks whether the program may close although the panel holds changes not yet written;
    // true when the user answers Yes. Front ends that never close that way need not ask.
    virtual bool askExit(const std::string& /*question*/) { return true; }
};

// Pseudo-random numbers: unpredictably seeded in the program, fixed in tests.
class RandomPort {
public:
    virtual ~RandomPort() = default;
    virtual std::uint32_t next() = 0;
};

// Progress of long work: a fraction 0..1 and the current step in plain words. `finished`
// ends the display.
class ProgressPort {
public:
    virtual ~ProgressPort() = default;
    virtual void progress(double fraction, const std::string& step) = 0;
    virtual void finished() = 0;
};

// The poll timer (300 ms). Enabling an enabled timer changes nothing.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;
};

constexpr std::size_t kReportSize = 64;
using ReportBytes = std::array<std::uint8_t, kReportSize>;

// One opened HID device. Reports are 64 bytes; byte 0 is the report identifier.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // True when the 64-byte output report was accepted.
    virtual bool writeReport(const ReportBytes& report) = 0;
    enum class ReadResult { Ok, Failed, TimedOut };
    // Reads one 64-byte input report, waiting at most timeoutMs.
    virtual ReadResult readReport(ReportBytes& report, int timeoutMs) = 0;
    // Drops input reports that are already waiting (late replies after a time-out).
    virtual void dropPendingInput() = 0;
    // The USB product string, UTF-8.
    virtual std::string productString() = 0;
    // Where the system reaches the device (a hidraw node), for traces and diagnostics.
    virtual std::string path() const { return {}; }
};

struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// The HID controller: arrival and unplug events, and check-out of a matching device.
class HidController {
public:
    struct Events {
        // Raised once for every HID device plugged in, and once for every device
        // already present, after the event loop starts.
        std::function<void(const HidDeviceInfo&)> arrival;
        // Raised when a device that is held (checked out) goes away.
        std::function<void()> unplug;
        // Raised from within checkOut when a matching device is present but the system
        // refuses to open it (no permission to its device node).
        std::function<void(const HidDeviceInfo&)> denied;
    };
    virtual ~HidController() = default;
    virtual void setEvents(Events events) = 0;
    // A matching device that nobody holds, opened and marked held; empty when there is
    // none. Destroying the returned device releases it.
    virtual std::unique_ptr<HidDevice> checkOut(std::uint16_t vendor, std::uint16_t product) = 0;
};

} // namespace servo
