/*
 * Implements HidController over hidapi. checkOut enumerates matching paths that are not yet held
 * and opens the first one that works, retrying while the node's permissions settle. It returns an
 * HidapiDevice that closes its handle and drops its path from held_ when destroyed. The shared
 * alive_ flag, reset in the controller's destructor, lets a device that outlives the controller
 * skip that call. Arrivals and removals come from the udev monitor (processMonitor) or from
 * comparing successive enumerations (pollForChanges). Both keep known_ current and pass removals
 * through removed(), which raises unplug only for a held path.
 */
#include "link/HidapiController.h"

#include "base/Hex.h"

#include <hidapi.h>

#ifdef __linux__
#include <libudev.h>
#include <poll.h>
#include <unistd.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

namespace servo {
namespace {

// The device node appears before its permissions are set; opening retries briefly.
constexpr int kOpenAttempts = 5;
constexpr int kOpenRetryPauseMs = 100;

class HidapiDevice : public HidDevice {
public:
    HidapiDevice(hid_device* dev, std::string path, HidapiController& owner,
                 std::weak_ptr<bool> ownerAlive)
        : dev_(dev), path_(std::move(path)), owner_(owner), ownerAlive_(std::move(ownerAlive)) {}
    // The handle is closed first. owner_ is only touched while the weak pointer shows the
    // controller still exists.
    ~HidapiDevice() override {
        hid_close(dev_);
        if (!ownerAlive_.expired()) owner_.release(path_);
    }

    bool writeReport(const ReportBytes& report) override {
        // hid_write returns the byte count or -1, so zero and negative both count as failure.
        return hid_write(dev_, report.data(), report.size()) > 0;
    }
    ReadResult readReport(ReportBytes& report, int timeoutMs) override {
        // hid_read_timeout gives 0 when nothing arrived within timeoutMs and -1 on error, which is
        // how TimedOut and Failed are told apart.
        int n = hid_read_timeout(dev_, report.data(), report.size(), timeoutMs);
        if (n < 0) return ReadResult::Failed;
        if (n == 0) return ReadResult::TimedOut;
        return ReadResult::Ok;
    }
    void dropPendingInput() override {
        ReportBytes scratch{};
        // With a zero timeout each read returns at once, so this discards queued reports one by
        // one until none is waiting or a read errors.
        while (hid_read_timeout(dev_, scratch.data(), scratch.size(), 0) > 0) {
        }
    }
    std::string productString() override {
        wchar_t buf[256] = {};
        // Passing 255 rather than 256 keeps the last element of the zeroed buffer as the
        // terminator. On failure the name is empty.
        if (hid_get_product_string(dev_, buf, 255) != 0) return {};
        return wideToUtf8(buf);
    }
    std::string path() const override { return path_; }

private:
    hid_device* dev_;
    std::string path_;
    HidapiController& owner_;
    std::weak_ptr<bool> ownerAlive_;
};

#ifdef __linux__
struct Ids {
    std::uint16_t vendor = 0, product = 0;
    bool ok = false;
};

// Vendor and product of a hidraw node from its parent HID device ("HID_ID=0003:VVVVVVVV:PPPPPPPP").
Ids idsOf(udev_device* dev) {
    Ids ids;
    // The HID_ID property is read from the parent HID device, not from the hidraw node. Without
    // that parent or property, ok stays false.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
    if (!hid) return ids;
    const char* id = udev_device_get_property_value(hid, "HID_ID");
    if (!id) return ids;
    // Three fields of hexadecimal digits; vendor and product must fit 16 bits, or a longer
    // number could pass for the adapter's ids once cut short.
    const std::string_view text(id);
    const std::size_t first = text.find(':');
    // Example: "0003:00001234:00005678" gives bus 3, vendor 0x1234 and product 0x5678. Fewer than
    // two colons, a field that does not parse, or a vendor of 0x10000, which would become 0 when
    // cut to 16 bits, all leave ok false.
    const std::size_t second = first == text.npos ? text.npos : text.find(':', first + 1);
    if (second == text.npos) return ids;
    const auto bus = ParseHex(text.substr(0, first));
    const auto vendor = ParseHex(text.substr(first + 1, second - first - 1));
    const auto product = ParseHex(text.substr(second + 1));
    if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return ids;
    ids.vendor = static_cast<std::uint16_t>(*vendor);
    ids.product = static_cast<std::uint16_t>(*product);
    ids.ok = true;
    return ids;
}
#endif

} // namespace

// Linux asks access() for read and write rights and reports denial only for EACCES or EPERM, so a
// node that has gone away (another errno) is not counted as denied. Windows really opens the path
// and closes any handle it gets at once. Other platforms never report denial.
bool permissionDenied(const std::string& path) {
#ifdef __linux__
    if (::access(path.c_str(), R_OK | W_OK) == 0) return false;
    return errno == EACCES || errno == EPERM;
#elif defined(_WIN32)
    // hidapi's Windows paths are device interface names in ASCII.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
#else
    (void)path;
    return false;
#endif
}

std::string wideToUtf8(const wchar_t* w) {
    std::string out;
    for (; w && *w; ++w) {
        const auto c = static_cast<std::uint32_t>(*w);
        // One to four bytes per code unit, by range. Example: U+00E9 takes the two-byte branch,
        // 0xC0|3 and 0x80|0x29, giving 0xC3 0xA9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

HidapiController::HidapiController(Clock& clock,
                                   std::function<bool(const std::string&)> permissionDenied)
    : clock_(clock), permissionDenied_(std::move(permissionDenied)),
      alive_(std::make_shared<bool>(true)) {
    // An empty function falls back to the free permissionDenied above.
    if (!permissionDenied_) permissionDenied_ = servo::permissionDenied;
    hid_init();
#ifdef __linux__
    udev_ = udev_new();
    // If the filter or receiving step fails, the monitor is dropped, monitorFd returns -1 and the
    // event loop polls instead.
    if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_) {
        if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
#endif
}

HidapiController::~HidapiController() {
    // Resetting alive_ first means any device still held after this point won't call release on a
    // destroyed controller.
    alive_.reset();
#ifdef __linux__
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
#endif
    hid_exit();
}

int HidapiController::monitorFd() const {
#ifdef __linux__
    return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
#else
    return -1;
#endif
}

bool HidapiController::monitorPending() const {
#ifdef __linux__
    const int fd = monitorFd();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes this a check that never blocks.
    return ::poll(&p, 1, 0) > 0;
#else
    return false;
#endif
}

std::unique_ptr<HidDevice> HidapiController::checkOut(std::uint16_t vendor, std::uint16_t product) {
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(vendor, product);
    for (hid_device_info* d = list; d; d = d->next)
        if (d->path && !held_.count(d->path)) paths.emplace_back(d->path);
    hid_free_enumeration(list);

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // The pause comes only between attempts: at most four pauses of kOpenRetryPauseMs, 400 ms
        // in all. With no candidate paths, the loop ends after the first pass with no pause.
        if (attempt > 0) clock_.pause(kOpenRetryPauseMs);
        for (const auto& path : paths)
            if (auto device = openPath(path)) return device;
        if (paths.empty()) break;
    }
    // Still refused after the retries: the node's permissions are not going to change.
    for (const auto& path : paths) {
        // At most one denied event per checkOut, for the first path the check refuses. None is
        // raised when no path matched.
        if (permissionDenied_(path)) {
            if (events_.denied) events_.denied({path, vendor, product});
            break;
        }
    }
    return nullptr;
}

std::unique_ptr<HidDevice> HidapiController::openPath(const std::string& path) {
    // The held check is repeated here because openPath can be called directly, not only from
    // checkOut.
    if (held_.count(path)) return nullptr;
    hid_device* dev = hid_open_path(path.c_str());
    if (!dev) return nullptr;
    // The path is marked held before the device is returned; the device's destructor calls release
    // to clear it.
    held_.insert(path);
    return std::make_unique<HidapiDevice>(dev, path, *this, alive_);
}

// known_ starts empty, so the first pollForChanges reports every enumerated device as an arrival.
void HidapiController::announcePresent() {
    // Nothing is known yet, so every device present now arrives.
    pollForChanges();
}

void HidapiController::processMonitor() {
#ifdef __linux__
    if (!monitor_) return;
    // Drains every queued event in one call. Each received device is unreferenced at the end of
    // the loop body.
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(dev);
        const char* node = udev_device_get_devnode(dev);
        if (action && node) {
            if (std::strcmp(action, "add") == 0) {
                Ids ids = idsOf(dev);
                // The node joins known_ even when its ids cannot be read. Arrival fires for every
                // device whose ids parse, and the handler filters by vendor and product, as
                // jv1Arrival does.
                known_.insert(node);
                if (ids.ok && events_.arrival) events_.arrival({node, ids.vendor, ids.product});
            } else if (std::strcmp(action, "remove") == 0) {
                removed(node);
            }
        }
        udev_device_unref(dev);
    }
#endif
}

void HidapiController::pollForChanges() {
    std::set<std::string> now;
    std::vector<HidDeviceInfo> arrived;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        if (!d->path) continue;
        now.insert(d->path);
        // Arrivals are collected here but raised only after known_ is replaced and removals are
        // handled.
        if (!known_.count(d->path)) arrived.push_back({d->path, d->vendor_id, d->product_id});
    }
    hid_free_enumeration(list);
    std::vector<std::string> gone;
    for (const auto& p : known_)
        if (!now.count(p)) gone.push_back(p);
    // Removals are raised before arrivals. An adapter that reappears under a new path in the same
    // scan is first unplugged, which clears link_.Adapter, so jv1Arrival then checks out the new
    // one rather than keeping the old.
    known_ = now;
    for (const auto& p : gone)
        removed(p);
    for (const auto& info : arrived)
        if (events_.arrival) events_.arrival(info);
}

void HidapiController::removed(const std::string& path) {
    // unplug carries no path, and it is raised only for a path this controller has open. Removal
    // of any other device just updates known_.
    known_.erase(path);
    if (held_.count(path) && events_.unplug) events_.unplug();
}

} // namespace servo
