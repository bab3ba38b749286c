// A stand-in for the hidapi and libudev functions the HID controller calls: devices, their
// input reports, open refusals and hotplug events are set by the test; nothing touches the
// system. The monitor's descriptor is a real pipe, so poll() on it works as on udev's socket.
#pragma once

#include "base/Ports.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fakehid {

struct Device {
    std::string path;
    std::uint16_t vendor = 0x0471, product = 0x13AA;
    std::wstring productName = L"Servo Adapter";
    bool present = true;
    // Opening: the next `refusals` opens fail with `refusalErrno`; -1 refuses every open.
    int refusals = 0;
    int refusalErrno = 13; // EACCES
    bool writeFails = false;
    int readErrors = 0;                   // the next reads fail (-1)
    std::deque<servo::ReportBytes> input; // reports waiting to be read, oldest first
    // Called for every report written; may push replies into `input`.
    std::function<void(Device&, const servo::ReportBytes&)> onWrite;

    // What happened.
    int openAttempts = 0, opens = 0, closes = 0;
    std::vector<servo::ReportBytes> written;
    std::vector<int> readTimeouts; // the time-out of every read
};

struct Bus {
    std::vector<std::unique_ptr<Device>> devices;
    bool monitorAvailable = true;
    int enumerations = 0;
    std::vector<std::pair<unsigned, unsigned>> enumerateArgs; // vendor, product of each call

    // Plugs a device in: an "add" event on the monitor.
    Device& plug(const std::string& path, std::uint16_t vendor = 0x0471,
                 std::uint16_t product = 0x13AA, std::wstring name = L"Servo Adapter");
    // Plugs a device in whose parent HID device reports `hidId` as its "HID_ID" property, word
    // for word (a malformed one, say); its enumeration ids are the adapter's.
    Device& plugWithHidId(const std::string& path, const std::string& hidId);
    // Pulls it out: a "remove" event on the monitor.
    void unplug(const std::string& path);
    Device* find(const std::string& path);
};

// The one bus; reset() starts a fresh one (with or without a udev monitor).
Bus& bus();
void reset(bool monitorAvailable = true);

} // namespace fakehid
