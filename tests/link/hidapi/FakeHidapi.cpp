/*
 * Implements the hidapi and libudev C functions over one process-wide State: a Bus of devices the
 * test plugs and unplugs, a queue of hotplug events, and a pipe whose read end is the monitor's
 * descriptor. plug and unplug each append one event and write one byte to the pipe;
 * udev_monitor_receive_device reads one byte and pops one event, so poll() on the descriptor is
 * readable while events wait. The hid_* functions find devices by path and count opens, closes,
 * written reports and read time-outs for the tests to check. reset() creates the pipe on first use
 * and empties the bus, the events and the pipe.
 */
#include "FakeHidapi.h"

#include "base/Hex.h"

#include <hidapi.h>
#include <libudev.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fakehid {
namespace {

// One queued udev event. Vendor and product are set only for "add", where they form the HID_ID
// property unless hidId is given.
struct Event {
    std::string action, node;
    std::uint16_t vendor = 0, product = 0;
    std::string hidId; // empty: made of vendor and product, as udev writes it
};

struct State {
    Bus bus;
    std::deque<Event> events;
    // Both ends stay -1 until the first reset() creates the pipe; later resets reuse it.
    int pipe[2] = {-1, -1};
};

// A function-local static, built on first use and shared by the hidapi and libudev functions
// below.
State& state() {
    static State s;
    return s;
}

// Writes one byte per event so the pipe's byte count matches the event queue. Before the first
// reset() there is no pipe and only the event is queued; the write's result is ignored.
void signal() {
    const char b = 1;
    if (state().pipe[1] >= 0) (void)!::write(state().pipe[1], &b, 1);
}

} // namespace

Bus& bus() {
    return state().bus;
}

// Bus{} replaces every device. The read end is made non-blocking so that the drain loop stops once
// the pipe is empty instead of waiting; the drain removes the bytes of events that were just
// cleared.
void reset(bool monitorAvailable) {
    State& s = state();
    s.bus = Bus{};
    s.bus.monitorAvailable = monitorAvailable;
    s.events.clear();
    if (s.pipe[0] < 0) {
        if (::pipe(s.pipe) != 0) std::perror("pipe");
        ::fcntl(s.pipe[0], F_SETFL, O_NONBLOCK);
    }
    char drain[64];
    while (::read(s.pipe[0], drain, sizeof drain) > 0) {
    }
}

// Devices are held by unique_ptr, so the returned reference and the Device pointers inside open
// handles stay valid as the vector grows.
Device& Bus::plug(const std::string& path, std::uint16_t vendor, std::uint16_t product,
                  std::wstring name) {
    auto d = std::make_unique<Device>();
    d->path = path;
    d->vendor = vendor;
    d->product = product;
    d->productName = std::move(name);
    devices.push_back(std::move(d));
    state().events.push_back({"add", path, vendor, product, {}});
    signal();
    return *devices.back();
}

// plug has just queued this device's "add" event at the back of the queue, so only that event's
// hidId changes; the device keeps the default adapter ids for enumeration.
Device& Bus::plugWithHidId(const std::string& path, const std::string& hidId) {
    Device& d = plug(path);
    state().events.back().hidId = hidId;
    return d;
}

// The device is only marked absent, not erased, so open handles still point at it. find and
// hid_enumerate then skip it, and hid_write and hid_read_timeout fail on it.
void Bus::unplug(const std::string& path) {
    if (Device* d = find(path)) d->present = false;
    state().events.push_back({"remove", path, 0, 0, {}});
    signal();
}

// Only present devices match, so a path plugged again after an unplug finds the new entry and not
// the old one.
Device* Bus::find(const std::string& path) {
    for (auto& d : devices)
        if (d->path == path && d->present) return d.get();
    return nullptr;
}

} // namespace fakehid

using fakehid::Device;

// ---- hidapi ---------------------------------------------------------------------------------

struct hid_device_ {
    Device* device;
};

extern "C" {

int hid_init(void) {
    return 0;
}
int hid_exit(void) {
    return 0;
}

// A vendor or product of 0 matches any value. The list is built in bus order by a pointer to the
// last next field. Strings come from strdup and wcsdup and are released with free, while the nodes
// themselves are released with delete.
hid_device_info* hid_enumerate(unsigned short vendor, unsigned short product) {
    auto& bus = fakehid::bus();
    ++bus.enumerations;
    bus.enumerateArgs.emplace_back(vendor, product);
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (auto& d : bus.devices) {
        if (!d->present) continue;
        if ((vendor && d->vendor != vendor) || (product && d->product != product)) continue;
        auto* info = new hid_device_info{};
        info->path = ::strdup(d->path.c_str());
        info->vendor_id = d->vendor;
        info->product_id = d->product;
        info->product_string = ::wcsdup(d->productName.c_str());
        *tail = info;
        tail = &info->next;
    }
    return head;
}

void hid_free_enumeration(hid_device_info* list) {
    while (list) {
        hid_device_info* next = list->next;
        std::free(list->path);
        std::free(list->product_string);
        delete list;
        list = next;
    }
}

// An unknown path fails with ENOENT before any attempt is counted. A positive refusals counts down
// one per open; -1 is never decremented, so every open is refused.
hid_device* hid_open_path(const char* path) {
    Device* d = fakehid::bus().find(path);
    if (!d) {
        errno = ENOENT;
        return nullptr;
    }
    ++d->openAttempts;
    if (d->refusals != 0) {
        if (d->refusals > 0) --d->refusals;
        errno = d->refusalErrno;
        return nullptr;
    }
    ++d->opens;
    return new hid_device_{d};
}

void hid_close(hid_device* dev) {
    if (!dev) return;
    ++dev->device->closes;
    delete dev;
}

// The report is cut or zero-padded to the size of ReportBytes and recorded before onWrite runs, so
// a reply that onWrite pushes is waiting for the next read. The full length is returned even when
// the report was cut.
int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    Device& d = *dev->device;
    if (!d.present || d.writeFails) return -1;
    servo::ReportBytes r{};
    std::copy_n(data, std::min(length, r.size()), r.begin());
    d.written.push_back(r);
    if (d.onWrite) d.onWrite(d, r);
    return static_cast<int>(length);
}

// Every call logs its time-out first, even when the device is gone or the read fails. The call
// never waits: an empty queue returns 0 at once, as hidapi does when the time-out passes with no
// report.
int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    Device& d = *dev->device;
    d.readTimeouts.push_back(milliseconds);
    if (!d.present) return -1;
    if (d.readErrors > 0) {
        --d.readErrors;
        return -1;
    }
    if (d.input.empty()) return 0; // the time-out passed with nothing to read
    const std::size_t n = std::min(length, d.input.front().size());
    std::copy_n(d.input.front().begin(), n, data);
    d.input.pop_front();
    return static_cast<int>(n);
}

// Copies at most maxlen - 1 wide characters and always terminates the string; with maxlen 4,
// "Servo Adapter" gives "Ser".
int hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    if (maxlen == 0) return -1;
    const std::wstring& name = dev->device->productName;
    const std::size_t n = std::min(name.size(), maxlen - 1);
    std::copy_n(name.begin(), n, string);
    string[n] = 0;
    return 0;
}

// ---- libudev --------------------------------------------------------------------------------

struct udev {
    int refs = 1;
};
struct udev_monitor {
    bool receiving = false;
};
struct udev_device {
    std::string action, node, hidId;
    udev_device* parent = nullptr; // owned by the child, as libudev's parents are
};

udev* udev_new(void) {
    return new udev{};
}
// Deletes the context whatever refs holds.
udev* udev_unref(udev* u) {
    delete u;
    return nullptr;
}

// Returns no monitor when the bus was reset without one. The event queue and the pipe are emptied
// together, so the byte count stays equal to the number of events.
udev_monitor* udev_monitor_new_from_netlink(udev*, const char*) {
    if (!fakehid::bus().monitorAvailable) return nullptr;
    // A monitor hears only what happens after it is made.
    auto& s = fakehid::state();
    s.events.clear();
    char drain[64];
    while (::read(s.pipe[0], drain, sizeof drain) > 0) {
    }
    return new udev_monitor{};
}
int udev_monitor_filter_add_match_subsystem_devtype(udev_monitor*, const char* subsystem,
                                                    const char*) {
    // Only the "hidraw" subsystem is accepted; any other makes the call fail with -1.
    return std::strcmp(subsystem, "hidraw") == 0 ? 0 : -1;
}
int udev_monitor_enable_receiving(udev_monitor* m) {
    m->receiving = true;
    return 0;
}
udev_monitor* udev_monitor_unref(udev_monitor* m) {
    delete m;
    return nullptr;
}
int udev_monitor_get_fd(udev_monitor*) {
    return fakehid::state().pipe[0];
}

// Returns nothing until receiving is enabled or while the queue is empty. For "add", the device
// gets a parent that holds the HID_ID; unless hidId was set, it is "0003:" followed by vendor and
// product as eight hex digits each, so vendor 0x0471 becomes 00000471.
udev_device* udev_monitor_receive_device(udev_monitor* m) {
    auto& s = fakehid::state();
    if (!m->receiving || s.events.empty()) return nullptr;
    char b;
    (void)!::read(s.pipe[0], &b, 1);
    const fakehid::Event e = s.events.front();
    s.events.pop_front();
    auto* dev = new udev_device{e.action, e.node, {}, nullptr};
    if (e.action == "add") {
        const std::string id = !e.hidId.empty() ? e.hidId
                                                : "0003:" + servo::HexNumber(e.vendor, 8) + ":" +
                                                      servo::HexNumber(e.product, 8);
        dev->parent = new udev_device{{}, {}, id, nullptr};
    }
    return dev;
}

// An empty string is returned as nullptr, so the parent, which has no action or node, reports
// neither.
const char* udev_device_get_action(udev_device* d) {
    return d->action.empty() ? nullptr : d->action.c_str();
}
const char* udev_device_get_devnode(udev_device* d) {
    return d->node.empty() ? nullptr : d->node.c_str();
}
// Only a "hid" parent is given, and it is nullptr for "remove" events.
udev_device* udev_device_get_parent_with_subsystem_devtype(udev_device* d, const char* subsystem,
                                                           const char*) {
    return std::strcmp(subsystem, "hid") == 0 ? d->parent : nullptr;
}
// Only the "HID_ID" key has a value, and only on a parent made for an "add" event.
const char* udev_device_get_property_value(udev_device* d, const char* key) {
    return std::strcmp(key, "HID_ID") == 0 && !d->hidId.empty() ? d->hidId.c_str() : nullptr;
}
// Deletes the parent together with the child, so a caller unrefs the child and never the parent it
// got from it.
udev_device* udev_device_unref(udev_device* d) {
    if (d) delete d->parent;
    delete d;
    return nullptr;
}

} // extern "C"
