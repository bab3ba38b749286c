// `servoprog-cli doctor`: finds out in one command whether the program can reach the adapter,
// and when it cannot, why and what to do. The checks of the system (HID devices, device nodes,
// udev rules) go through DoctorSystem, so the reasoning can be tested with a made-up system.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"
#include "cli/DeviceSource.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace servo {
class ReportTrace;
}

namespace servo::cli {

class DoctorSystem {
public:
    // The hidraw node (or the simulator's name) and the USB product string, UTF-8.
    using Node = ListedAdapter;
    virtual ~DoctorSystem() = default;
    // Every HID device with the adapter's vendor and product.
    virtual std::vector<Node> adapters() = 0;
    // Opens one for reports; empty with the system's error number (EACCES, EBUSY...) when not.
    virtual std::unique_ptr<HidDevice> open(const std::string& path, int& error) = 0;
    // The installed udev rule for the adapter, or empty when none is installed.
    virtual std::optional<std::string> udevRule() = 0;
    // The node's owner, group and mode in words ("root:root crw-------"), or empty.
    virtual std::string nodeAccess(const std::string& path) = 0;
};

// The udev rule as shipped, and where a hand install copies it.
constexpr const char* kUdevRuleName = "70-servo-adapter.rules";
constexpr const char* kUdevRuleSource = "packaging/70-servo-adapter.rules";
constexpr const char* kUdevRulesFolder = "/etc/udev/rules.d/";

struct DoctorAdapter {
    std::string path;
    std::string product;
    bool opened = false;
    std::string whyNot;       // when not opened: the reason in words
    std::string advice;       // when not opened: what to do
    std::string firstContact; // when opened: what first contact answered
    bool ready = false;       // opened and first contact says it can be used
};

struct DoctorReport {
    std::vector<DoctorAdapter> adapters;
    std::optional<std::string> udevRule;
    std::string settingsPath; // empty: no settings file found
    bool encryptedFiles = false;
    std::string encryptedFilesWhy; // when off
    bool firmwareUpdate = false;
    std::string firmwareUpdateWhy; // when off
    std::vector<std::string> advice;
    bool ready() const;
};

// Runs every check. First contact reads the adapter's configuration block (nothing is written);
// its reports go into `trace` when given.
DoctorReport Diagnose(DoctorSystem& system, Clock& clock, const Settings& settings,
                      const std::string& settingsPath, ReportTrace* trace = nullptr);

void PrintDoctor(const DoctorReport& report, std::ostream& out);
std::string DoctorJson(const DoctorReport& report);

class SimDriver;
// The simulated bench of --sim: its adapters, openable unless made to refuse; no rule needed.
std::unique_ptr<DoctorSystem> MakeSimDoctorSystem(SimDriver& sim);

// The real system: hidapi for the devices, the file system for nodes and rules.
std::unique_ptr<DoctorSystem> MakeHidapiDoctorSystem(Clock& clock);

} // namespace servo::cli
