// The real HID controller: hidapi for enumeration, opening and reports; a libudev monitor
// for arrival and removal of hidraw nodes on Linux, or enumeration polling where there is no
// udev (Windows, macOS).
// The window's event loop calls processMonitor() when monitorFd() is readable, or
// pollForChanges() every second when monitorFd() is -1.
#pragma once

#include "base/Ports.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

struct udev;
struct udev_monitor;

namespace servo {

// A wide string from hidapi (a product name) as UTF-8.
std::string wideToUtf8(const wchar_t* text);
// True when the device exists but this user may not read and write it.
bool permissionDenied(const std::string& path);

class HidapiController : public HidController {
public:
    // `permissionDenied` tells whether this user may not open a device node; empty: the
    // system's access check.
    explicit HidapiController(Clock& clock,
                              std::function<bool(const std::string&)> permissionDenied = {});
    ~HidapiController() override;
    HidapiController(const HidapiController&) = delete;
    HidapiController& operator=(const HidapiController&) = delete;

    void setEvents(Events events) override { events_ = std::move(events); }
    std::unique_ptr<HidDevice> checkOut(std::uint16_t vendor, std::uint16_t product) override;
    // Opens the device at `path` once, without retries, and marks it held; empty when it is
    // held already or cannot be opened.
    std::unique_ptr<HidDevice> openPath(const std::string& path);

    // Raises an arrival for every device present now; call once the event loop runs.
    void announcePresent();
    int monitorFd() const;
    // True when the monitor has events waiting (never without a monitor).
    bool monitorPending() const;
    void processMonitor();
    void pollForChanges();

    // Called by a held device when it is released.
    void release(const std::string& path) { held_.erase(path); }

private:
    void removed(const std::string& path);

    Clock& clock_;
    std::function<bool(const std::string&)> permissionDenied_;
    Events events_;
    std::set<std::string> held_;
    std::set<std::string> known_; // paths seen by the last enumeration (polling mode)
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace servo
