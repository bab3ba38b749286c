/*
 * Checks whether the command line can use an adapter and explains why not. Diagnose records the
 * installed udev rule and whether the settings enable encrypted files and the firmware update. It
 * then tries to open each listed adapter node: a refusal is turned into a reason and advice from
 * the error code, and an opened adapter gets a first-contact read of its configuration block. The
 * report collects advice for every problem found, and PrintDoctor and DoctorJson render it as text
 * or JSON. SimDoctorSystem answers the same questions from the simulated world, so --sim runs the
 * same checks.
 */
#include "cli/Doctor.h"

#include "cli/Json.h"
#include "cli/SimDriver.h"
#include "files/ConfigFile.h"
#include "firmware/FirmwareUpdate.h"
#include "link/Attachment.h"
#include "link/BlockTransfer.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/ReportTrace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace servo::cli {
namespace {

// The configuration block read at first contact, 32 bytes from address 0.
constexpr std::size_t kConfigBlockSize = 32;

// Why a node cannot be opened, and what to do about it.
void explainRefusal(DoctorAdapter& a, int error, const std::optional<std::string>& rule,
                    const std::string& access) {
    // The access description, when one is known, is shown in brackets after the path.
    const std::string node = access.empty() ? a.path : a.path + " (" + access + ")";
    // A permission error gets different advice depending on whether a udev rule is installed,
    // because with a rule in place, reinstalling it would not help.
    if (error == EACCES || error == EPERM) {
        if (!rule) {
            a.whyNot = "no permission to open " + node +
                       ": no udev rule for the adapter is "
                       "installed";
            a.advice = std::string("copy ") + kUdevRuleSource + " to " + kUdevRulesFolder +
                       " (sudo cp " + kUdevRuleSource + " " + kUdevRulesFolder +
                       "), run sudo udevadm control --reload-rules, then unplug the adapter "
                       "and plug it in again";
        } else {
            a.whyNot = "no permission to open " + node + ", although the udev rule " + *rule +
                       " is installed";
            a.advice = "the rule gives the adapter to the user logged in at this computer's "
                       "seat: unplug the adapter and plug it in again, and run the program "
                       "from a session at the seat (not over ssh or from another user's "
                       "session); a session without a seat needs a rule that gives the node "
                       "to a group of this user (GROUP=\"plugdev\", MODE=\"0660\")";
        }
    } else if (error == EBUSY) {
        a.whyNot = "the adapter is held by another program";
        a.advice = "close the other servo programmer (a window or a command still running)";
    } else if (error == ENOENT || error == ENODEV) {
        a.whyNot = "the adapter went away while it was checked";
        a.advice = "plug it in again";
    } else {
        // An error code of 0 means the system gave no reason.
        a.whyNot = std::string("the system refused to open it: ") +
                   (error ? std::strerror(error) : "unknown reason");
        a.advice = "unplug the adapter and plug it in again";
    }
}

// First contact as the program makes it, without the write-back: reads the configuration
// block and judges byte 0.
void firstContact(DoctorAdapter& a, std::unique_ptr<HidDevice> device, Clock& clock) {
    TraceOperation op("doctor");
    LinkState link;
    link.Adapter = std::move(device);
    BlockLink blocks(link, clock);
    std::array<std::uint8_t, kConfigBlockSize> config{};
    // A failed read leaves ready false, so Diagnose adds the advice to replug the adapter.
    if (!blocks.ReadBlock(cmd::AdapterConfigRead, 0, kConfigBlockSize, config.data())) {
        a.firstContact = "no answer to the configuration read (command 0x91)";
        return;
    }
    const int byte0 = config[0];
    // Both 1 and 0 count as usable; 0 only means the program still has to set the adapter up. Any
    // other value leaves ready false.
    if (byte0 == 1) {
        a.firstContact = "configuration byte 0 = 1: ready";
        a.ready = true;
    } else if (byte0 == 0) {
        a.firstContact = "configuration byte 0 = 0: not set up yet; the program sets it up "
                         "when it takes the adapter";
        a.ready = true;
    } else {
        a.firstContact =
            "configuration byte 0 = " + std::to_string(byte0) + ": the adapter cannot be used";
    }
}

} // namespace

// True if at least one adapter is ready; with no adapters it is false.
bool DoctorReport::ready() const {
    return std::any_of(adapters.begin(), adapters.end(),
                       [](const DoctorAdapter& a) { return a.ready; });
}

DoctorReport Diagnose(DoctorSystem& system, Clock& clock, const Settings& settings,
                      const std::string& settingsPath, ReportTrace* trace) {
    DoctorReport r;
    r.udevRule = system.udevRule();
    r.settingsPath = settingsPath;

    // Only whether the keys could be built matters here; the keys themselves are discarded.
    r.encryptedFiles = ConfigFileKeysFrom(settings).has_value();
    if (!r.encryptedFiles)
        r.encryptedFilesWhy = "key or iv in section [files] missing or malformed";
    std::string bad;
    // bad receives the name of the faulty entry, which becomes the start of the reason.
    r.firmwareUpdate = ReadFirmwareSettings(settings, bad).has_value();
    if (!r.firmwareUpdate)
        r.firmwareUpdateWhy = bad + " in section [firmware] missing or malformed";

    for (const auto& node : system.adapters()) {
        DoctorAdapter a;
        a.path = node.path;
        a.product = node.product;
        int error = 0;
        // When open fails, error carries the errno that explainRefusal interprets.
        auto device = system.open(node.path, error);
        if (!device) {
            explainRefusal(a, error, r.udevRule, system.nodeAccess(node.path));
            r.advice.push_back(a.path + ": " + a.advice);
        } else {
            a.opened = true;
            const std::string product = device->productString();
            // The device's own product string replaces the listed one unless it is empty.
            if (!product.empty()) a.product = product;
            // Wrapping the device sends the first-contact exchanges into the trace, under the
            // adapter just recorded.
            if (trace) {
                trace->adapterTaken(node.path, a.product);
                device = TraceDevice(std::move(device), *trace);
            }
            firstContact(a, std::move(device), clock);
            // An adapter that opened but did not pass first contact adds one advice line.
            if (!a.ready) r.advice.push_back(a.path + ": unplug the adapter and plug it in again");
        }
        r.adapters.push_back(std::move(a));
    }
    // With nothing listed, the per-adapter advice is missing, so the general advice explains how
    // to get the adapter seen.
    if (r.adapters.empty()) {
        r.advice.push_back("no adapter (USB 0471:13aa) is plugged in: plug it in, or try another "
                           "cable or port; lsusb should list 0471:13aa");
        if (!r.udevRule)
            r.advice.push_back(std::string("no udev rule is installed either: copy ") +
                               kUdevRuleSource + " to " + kUdevRulesFolder +
                               " before plugging the adapter in");
    }
    // The missing settings file is mentioned only when a feature is actually off because of it.
    if (r.settingsPath.empty() && (!r.encryptedFiles || !r.firmwareUpdate))
        r.advice.push_back("no settings file (servoprog.ini) was found beside the program or in "
                           "its data folder: encrypted files and the firmware update are off");
    return r;
}

void PrintDoctor(const DoctorReport& r, std::ostream& out) {
    // Without this line, an empty report would print no adapter line at all.
    if (r.adapters.empty()) out << "adapter          none found\n";
    for (const auto& a : r.adapters) {
        out << "adapter          " << a.path << "\n";
        out << "  product        " << (a.product.empty() ? "(none)" : a.product) << "\n";
        // A refused adapter shows its reason in place of a first-contact line.
        out << "  open           " << (a.opened ? "yes" : "no: " + a.whyNot) << "\n";
        if (a.opened) out << "  first contact  " << a.firstContact << "\n";
    }
    out << "udev rule        " << r.udevRule.value_or("none installed") << "\n";
    out << "settings         " << (r.settingsPath.empty() ? "none found" : r.settingsPath) << "\n";
    out << "  encrypted files  " << (r.encryptedFiles ? "on" : "off: " + r.encryptedFilesWhy)
        << "\n";
    out << "  firmware update  " << (r.firmwareUpdate ? "on" : "off: " + r.firmwareUpdateWhy)
        << "\n";
    for (const auto& line : r.advice)
        out << "to do: " << line << "\n";
    out << (r.ready() ? "ready" : "not ready") << "\n";
}

std::string DoctorJson(const DoctorReport& r) {
    std::vector<Json> adapters;
    for (const auto& a : r.adapters) {
        Json j;
        j.str("path", a.path).str("product", a.product).boolean("open", a.opened);
        if (a.opened)
            j.str("firstContact", a.firstContact).boolean("ready", a.ready);
        else
            j.str("why", a.whyNot).str("advice", a.advice);
        adapters.push_back(j);
    }
    Json j;
    // ok and ready carry the same value.
    j.boolean("ok", r.ready())
        .boolean("ready", r.ready())
        .add("adapters", Json::array(adapters))
        .add("udevRule", r.udevRule ? JsonValue(*r.udevRule) : JsonValue(nullptr))
        .add("settings", r.settingsPath.empty() ? JsonValue(nullptr) : JsonValue(r.settingsPath))
        .add("features", Json()
                             .boolean("encryptedFiles", r.encryptedFiles)
                             .boolean("firmwareUpdate", r.firmwareUpdate)
                             .value())
        .add("advice", Json::strings(r.advice));
    return j.text();
}

namespace {

class SimDoctorSystem : public DoctorSystem {
public:
    explicit SimDoctorSystem(SimDriver& sim) : sim_(sim) {}

    std::vector<Node> adapters() override { return sim_.list(); }
    std::unique_ptr<HidDevice> open(const std::string& path, int& error) override {
        bool denied = false;
        HidController::Events events;
        // The denied event fires for whichever device the world refuses; the flag is set only when
        // that device has the path being opened, and it stays set once true.
        events.denied = [&](const HidDeviceInfo& info) { denied = denied || info.path == path; };
        // The handler is installed only for the checkOut and then removed, because it captures
        // locals of this call.
        sim_.world().setEvents(events);
        auto device = sim_.world().checkOut(kAdapterVendor, kAdapterProduct);
        sim_.world().setEvents({});
        // These errors are mapped to EACCES and EBUSY so that explainRefusal gives the permission
        // advice or the held-by-another-program advice.
        error = device ? 0 : denied ? EACCES : EBUSY;
        return device;
    }
    std::optional<std::string> udevRule() override {
        // A rule is always reported, so the advice to install one never appears in a simulated
        // run.
        return std::string("not needed (simulated adapter)");
    }
    // No access description, so the refusal message names just the path.
    std::string nodeAccess(const std::string&) override { return {}; }

private:
    SimDriver& sim_;
};

} // namespace

std::unique_ptr<DoctorSystem> MakeSimDoctorSystem(SimDriver& sim) {
    return std::make_unique<SimDoctorSystem>(sim);
}

} // namespace servo::cli
