// The simulated USB world: adapters with their configuration block, answering the block
// transfer layout with status and error bytes, recording every report, and injecting
// faults. It is the HID controller for the demo program, the scenario runner and the tests.
#pragma once

#include "base/Ports.h"
#include "sim/SimServo.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servo::sim {

constexpr std::uint16_t kVendor = 0x0471;
constexpr std::uint16_t kProduct = 0x13AA;

struct AdapterOptions {
    std::string product = "Servo Adapter";
    std::uint8_t config = 1;   // byte 0 of the configuration block
    int configAfterWrite = -1; // byte 0 after a write-back; -1: 1 when config is 0, else config
    bool busy = false;         // held elsewhere: cannot be checked out
    std::uint16_t vendor = kVendor;
    std::uint16_t productId = kProduct;
};

struct SimAdapter {
    std::string path;
    AdapterOptions options;
    std::array<std::uint8_t, 32> config{};
    bool held = false;
    bool present = true;
    std::deque<ReportBytes> input; // replies waiting to be read, oldest first
};

// A pause recorder: tests see the pauses without waiting.
class RecordingClock : public Clock {
public:
    void pause(int ms) override { pauses.push_back(ms); }
    std::vector<int> pauses;
};

// A poll timer that only fires when told to.
class ScriptedTimer : public PollTimer {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool isEnabled() const override { return on_; }

private:
    bool on_ = false;
};

class SimWorld : public HidController {
public:
    SimWorld();
    ~SimWorld() override;

    // HidController
    void setEvents(Events events) override { events_ = std::move(events); }
    std::unique_ptr<HidDevice> checkOut(std::uint16_t vendor, std::uint16_t product) override;

    // The world. Each of these raises the device event a real bus would.
    SimAdapter& plugAdapter(const AdapterOptions& options = {});
    void plugOtherDevice();
    // Unplugs the held adapter (or, with none held, the newest one); false when none is there.
    bool unplugAdapter();

    // The servo in the adapter (whichever adapter is held). Plugging replaces any servo; a
    // plugged servo has a fresh bootloader with the patterns of `settings`.
    SimServo* plugServo(ServoFamily family);
    void setSettings(const Settings& settings) { settings_ = settings; }
    void unplugServo() { servo_.reset(); }
    SimServo* servo() { return servo_ ? &*servo_ : nullptr; }

    // Faults, used up in order.
    void queueReply(const ReportBytes& reply) { canned_.push_back(reply); }
    void failWrites(int n) { failWrites_ += n; }
    void failReads(int n) { failReads_ += n; }
    void hangNextRead() { ++hangs_; }

    // Every report written that reached the adapter, and every report delivered, in order.
    const std::vector<ReportBytes>& written() const { return written_; }
    const std::vector<ReportBytes>& delivered() const { return delivered_; }

    // Called for every report written ("out") or read ("in"), and for injected faults
    // ("write failed" with the report, "read failed", "read timed out").
    std::function<void(const std::string& direction, const ReportBytes& report)> onTrace;

    // Used by the device handles.
    bool deviceWrite(SimAdapter& adapter, const ReportBytes& report);
    HidDevice::ReadResult deviceRead(SimAdapter& adapter, ReportBytes& report);

private:
    ReportBytes answer(SimAdapter& adapter, const ReportBytes& request);
    SimAdapter* heldAdapter();

    Events events_;
    std::vector<std::unique_ptr<SimAdapter>> adapters_;
    std::optional<SimServo> servo_;
    Settings settings_;
    std::deque<ReportBytes> canned_;
    int failWrites_ = 0, failReads_ = 0, hangs_ = 0;
    int nextPath_ = 0;
    std::vector<ReportBytes> written_, delivered_;
    std::shared_ptr<bool> alive_;
};

} // namespace servo::sim
