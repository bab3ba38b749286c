// The simulated USB world: adapters with their configuration block, answering the block
// transfer layout with status and error bytes, recording every report, and injecting
// faults. It is the HID controller for the demo program, the scenario runner and the tests.
#pragma once

#include "base/Ports.h"
#include "sim/SimServo.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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
    bool denied = false;       // present, but the system refuses to open it (no permission)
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
    // The reply to the last report is overdue: reads time out until the next report.
    bool late = false;
    // With a link latency: when the reply to the last report written is there.
    std::chrono::steady_clock::time_point replyDue{};
};

// A pause recorder: tests see the pauses without waiting.
class RecordingClock : public Clock {
public:
    void pause(int ms) override {
        pauses.push_back(ms);
        totalMs += ms;
    }
    std::vector<int> pauses;
    long long totalMs = 0; // the pauses added up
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
    // A silent adapter takes every report and answers none: every read waits out its time-out.
    void setSilent(bool on) { silent_ = on; }

    // A fault that meets one report. Write: the write fails and the report never reaches the
    // adapter. Read: the report is carried out, its reply is lost. Refuse: the adapter answers
    // with status 0 and does not carry the report out. Error: the adapter carries it out and
    // answers with an error byte. Hang: carried out, the reply comes too late for the read.
    // Unplug: the adapter is pulled out as the report is written; neither it nor any later
    // report reaches it, and the unplug event waits for deliverEvents.
    enum class Fault { Write, Read, Refuse, Error, Hang, Unplug };
    // The n-th report written from now (counted from 1; failed writes count too) meets `fault`.
    void faultAt(int n, Fault fault) { faults_[writeAttempts_ + n] = fault; }
    // The next `count` reports written that `aimed` picks meet `fault`; the others pass
    // unharmed. Replaces an earlier aim that is not used up; count 0 drops it.
    void faultAimed(int count, Fault fault, std::function<bool(const ReportBytes&)> aimed) {
        aimed_ = {count, fault, std::move(aimed)};
    }
    // Reports still to be met by the aimed fault.
    int aimedLeft() const { return aimed_.count; }
    // Raises the device events that wait until the running handler returns or a modal
    // dialog runs the event loop: the unplug of an adapter pulled out during a report.
    void deliverEvents();

    // The latency of a real link: every exchange (a report written, its reply read) takes
    // `delay` in the device, counted from the write; a read waits out what is left. The last
    // `spin` of each wait is spent spinning rather than sleeping, which makes the wait exact
    // to a few microseconds at the cost of that much processor time. Zero (the default):
    // replies are there at once.
    void setExchangeDelay(std::chrono::microseconds delay, std::chrono::microseconds spin = {}) {
        delay_ = delay;
        spin_ = spin;
    }
    // How long each read was allowed to wait, in order.
    const std::vector<int>& readTimeouts() const { return readTimeouts_; }
    // The time reads have spent waiting for the device so far, as measured.
    std::chrono::nanoseconds deviceWaitTime() const { return waited_; }

    // Every report written that reached the adapter, and every report delivered, in order.
    const std::vector<ReportBytes>& written() const { return written_; }
    const std::vector<ReportBytes>& delivered() const { return delivered_; }

    // Called for every report written ("out") or read ("in"), and for injected faults
    // ("write failed" and "unplugged at" with the report, "read failed", "read timed out").
    std::function<void(const std::string& direction, const ReportBytes& report)> onTrace;

    // Used by the device handles.
    bool deviceWrite(SimAdapter& adapter, const ReportBytes& report);
    HidDevice::ReadResult deviceRead(SimAdapter& adapter, ReportBytes& report, int timeoutMs);

private:
    ReportBytes answer(SimAdapter& adapter, const ReportBytes& request);
    bool faultyWrite(SimAdapter& adapter, const ReportBytes& report, Fault fault);
    SimAdapter* heldAdapter();
    bool waitForReply(const SimAdapter& adapter, int timeoutMs);

    Events events_;
    std::vector<std::unique_ptr<SimAdapter>> adapters_;
    std::optional<SimServo> servo_;
    Settings settings_;
    std::deque<ReportBytes> canned_;
    int failWrites_ = 0, failReads_ = 0, hangs_ = 0;
    bool silent_ = false;
    long writeAttempts_ = 0;       // report writes tried so far
    std::map<long, Fault> faults_; // by write attempt
    struct Aim {
        int count = 0;
        Fault fault = Fault::Write;
        std::function<bool(const ReportBytes&)> picks;
    } aimed_;
    std::optional<Fault> replyFault_; // what befalls the reply of the last report
    bool unplugPending_ = false;      // an unplug event waits for deliverEvents
    int nextPath_ = 0;
    std::vector<ReportBytes> written_, delivered_;
    std::vector<int> readTimeouts_;
    std::shared_ptr<bool> alive_;
    std::chrono::microseconds delay_{0}, spin_{0};
    std::chrono::nanoseconds waited_{0};
};

} // namespace servo::sim
