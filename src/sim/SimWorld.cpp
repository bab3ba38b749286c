/*
 * Implements the simulated HID controller. Adapters are kept in a list and never removed; checkOut
 * hands out a SimHandle bound to one adapter, and the handle's writes and reads come back here.
 * deviceWrite applies the injected faults in a fixed order, records the report and queues a reply,
 * either canned or built by answer, on the adapter's input. deviceRead hands that reply out,
 * unless a reply fault, read failure, hang, late flag or latency wait gets in the way. answer lets
 * the servo's bootloader try each report first, then handles the block transfer commands.
 */
#include "sim/SimWorld.h"

#include "link/Commands.h"
#include "link/Report.h"

#include <algorithm>
#include <thread>

namespace servo::sim {
namespace {

// Every call that reaches the world first checks the shared alive flag: once the world is
// destroyed, writes return false and reads return Failed.
class SimHandle : public HidDevice {
public:
    SimHandle(SimWorld& world, SimAdapter& adapter, std::weak_ptr<bool> alive)
        : world_(world), adapter_(adapter), alive_(std::move(alive)) {}
    ~SimHandle() override {
        // Releasing the handle frees its adapter for the next checkOut, but only while the world
        // that owns the adapter exists.
        if (!alive_.expired()) adapter_.held = false;
    }
    bool writeReport(const ReportBytes& report) override {
        return !alive_.expired() && world_.deviceWrite(adapter_, report);
    }
    ReadResult readReport(ReportBytes& report, int timeoutMs) override {
        if (alive_.expired()) return ReadResult::Failed;
        return world_.deviceRead(adapter_, report, timeoutMs);
    }
    void dropPendingInput() override {
        if (alive_.expired()) return;
        adapter_.input.clear();
        // Clearing late along with the queue lets reads deliver replies again.
        adapter_.late = false;
    }
    std::string productString() override { return adapter_.options.product; }
    std::string path() const override { return adapter_.path; }

private:
    SimWorld& world_;
    SimAdapter& adapter_;
    std::weak_ptr<bool> alive_;
};

// The error byte of a reply under Fault::Error.
constexpr std::uint8_t kFaultErrorByte = 0x05;

// A reply with only the report id, status and error set; the other bytes are zero. In answer,
// status 1 means carried out and 0 means refused.
ReportBytes replyWith(std::uint8_t status, std::uint8_t error) {
    ReportBytes r{};
    r[0] = kReportId;
    r[BlockReply::kStatus] = status;
    r[BlockReply::kError] = error;
    return r;
}

} // namespace

SimWorld::SimWorld() : alive_(std::make_shared<bool>(true)) {}
SimWorld::~SimWorld() {
    // Expires the weak pointer held by every handle, so handles that outlive the world do nothing.
    alive_.reset();
}

SimAdapter& SimWorld::plugAdapter(const AdapterOptions& options) {
    auto a = std::make_unique<SimAdapter>();
    // Paths run "sim:0", "sim:1" and so on, and are never reused because adapters are never
    // removed.
    a->path = "sim:" + std::to_string(nextPath_++);
    a->options = options;
    a->config[0] = options.config;
    adapters_.push_back(std::move(a));
    SimAdapter& added = *adapters_.back();
    if (events_.arrival) events_.arrival({added.path, options.vendor, options.productId});
    return added;
}

void SimWorld::plugOtherDevice() {
    AdapterOptions other;
    other.vendor = 0x046D;
    other.productId = 0xC077;
    other.product = "USB Mouse";
    plugAdapter(other);
}

SimServo* SimWorld::plugServo(ServoFamily family) {
    servo_ = SimServo::make(family);
    // The settings are read at plug time, so setSettings must come before plugServo for the
    // bootloader to get its patterns.
    if (servo_) servo_->boot = SimBootloader::fromSettings(settings_);
    return servo();
}

SimAdapter* SimWorld::heldAdapter() {
    for (auto& a : adapters_)
        if (a->held) return a.get();
    return nullptr;
}

bool SimWorld::unplugAdapter() {
    SimAdapter* target = heldAdapter();
    if (!target) {
        // With no adapter held, the newest one carrying the servo adapter's vendor and product is
        // chosen.
        for (auto it = adapters_.rbegin(); it != adapters_.rend(); ++it)
            if ((*it)->options.vendor == kVendor && (*it)->options.productId == kProduct) {
                target = it->get();
                break;
            }
    }
    if (!target) return false;
    const bool wasHeld = target->held;
    target->present = false;
    target->input.clear();
    // The adapter object stays alive for a handle that still points at it; it is simply gone.
    if (wasHeld && events_.unplug) events_.unplug();
    return true;
}

std::unique_ptr<HidDevice> SimWorld::checkOut(std::uint16_t vendor, std::uint16_t product) {
    SimAdapter* denied = nullptr;
    for (auto& a : adapters_) {
        // A denied match is only remembered, and only the first one; a later match that can be
        // opened still wins.
        if (!a->present || a->held || a->options.busy) continue;
        if (a->options.vendor != vendor || a->options.productId != product) continue;
        if (a->options.denied) {
            if (!denied) denied = a.get();
            continue;
        }
        a->held = true;
        return std::make_unique<SimHandle>(*this, *a, alive_);
    }
    // As the real controller does: a matching device that could not be opened is reported.
    if (denied && events_.denied)
        events_.denied({denied->path, denied->options.vendor, denied->options.productId});
    return nullptr;
}

bool SimWorld::deviceWrite(SimAdapter& adapter, const ReportBytes& report) {
    // Counts every attempt, failed ones included, so faultAt numbers line up: with 4 attempts so
    // far, faultAt(2, Read) is keyed 6 and meets the second write from then on.
    ++writeAttempts_;
    // The reply fault and the late flag belong to the last report only.
    replyFault_.reset();
    adapter.late = false;
    // extract removes the entry, so a numbered fault fires once; it takes precedence over an aimed
    // fault.
    if (auto fault = faults_.extract(writeAttempts_); !fault.empty())
        return faultyWrite(adapter, report, fault.mapped());
    // The aimed count drops only for reports that picks selects.
    if (aimed_.count > 0 && aimed_.picks && aimed_.picks(report)) {
        --aimed_.count;
        return faultyWrite(adapter, report, aimed_.fault);
    }
    if (!adapter.present) return false;
    // The simulator's own work below falls inside the latency, as the device's would.
    if (delay_.count() > 0) adapter.replyDue = std::chrono::steady_clock::now() + delay_;
    if (failWrites_ > 0) {
        --failWrites_;
        if (onTrace) onTrace("write failed", report);
        return false;
    }
    written_.push_back(report);
    if (onTrace) onTrace("out", report);
    // A silent adapter records the report but queues no reply.
    if (silent_) return true;
    // Canned replies are used one per report, whatever the report asks.
    if (!canned_.empty()) {
        adapter.input.push_back(canned_.front());
        canned_.pop_front();
    } else {
        adapter.input.push_back(answer(adapter, report));
    }
    return true;
}

HidDevice::ReadResult SimWorld::deviceRead(SimAdapter& adapter, ReportBytes& report,
                                           int timeoutMs) {
    // Every read records its time-out, including reads that fail.
    readTimeouts_.push_back(timeoutMs);
    if (!adapter.present) return HidDevice::ReadResult::Failed;
    if (replyFault_) {
        const Fault fault = *replyFault_;
        replyFault_.reset();
        if (fault == Fault::Read) {
            // The Read fault drops the newest reply, the one faultyWrite just queued; failReads
            // below drops the oldest.
            if (!adapter.input.empty()) adapter.input.pop_back(); // the reply is lost
            if (onTrace) onTrace("read failed", report);
            return HidDevice::ReadResult::Failed;
        }
        // The reply comes late and waits in the input queue.
        adapter.late = true;
        if (onTrace) onTrace("read timed out", report);
        return HidDevice::ReadResult::TimedOut;
    }
    if (failReads_ > 0) {
        --failReads_;
        if (!adapter.input.empty()) adapter.input.pop_front(); // the reply is lost
        if (onTrace) onTrace("read failed", report);
        return HidDevice::ReadResult::Failed;
    }
    if (hangs_ > 0) {
        // Nothing arrives in time; the reply comes late and waits in the input queue.
        --hangs_;
        adapter.late = true;
        if (onTrace) onTrace("read timed out", report);
        return HidDevice::ReadResult::TimedOut;
    }
    // While late is set, reads time out even with a reply queued.
    if (adapter.late || adapter.input.empty()) return HidDevice::ReadResult::TimedOut;
    if (delay_.count() > 0 && !waitForReply(adapter, timeoutMs))
        return HidDevice::ReadResult::TimedOut;
    report = adapter.input.front();
    adapter.input.pop_front();
    delivered_.push_back(report);
    if (onTrace) onTrace("in", report);
    return HidDevice::ReadResult::Ok;
}

// Returns false when the reply is due after the time-out, having slept the whole time-out. With a
// 2 ms delay and a 1 ms read, for example, it sleeps 1 ms and the read times out. Otherwise it
// sleeps until spin_ before replyDue and spins the rest. Both paths add the measured time to
// waited_.
bool SimWorld::waitForReply(const SimAdapter& adapter, int timeoutMs) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point start = Steady::now();
    const Steady::time_point giveUp = start + std::chrono::milliseconds(timeoutMs);
    if (giveUp < adapter.replyDue) {
        // The reply is not there within the read's time-out; it stays on its way.
        std::this_thread::sleep_until(giveUp);
        waited_ += Steady::now() - start;
        return false;
    }
    // If replyDue has passed, or was never set, there is no wait.
    if (start < adapter.replyDue) {
        std::this_thread::sleep_until(adapter.replyDue - spin_);
        while (Steady::now() < adapter.replyDue) {
            // the last stretch, spun for an exact wait
        }
    }
    waited_ += Steady::now() - start;
    return true;
}

bool SimWorld::faultyWrite(SimAdapter& adapter, const ReportBytes& report, Fault fault) {
    if (fault == Fault::Write || !adapter.present) {
        if (onTrace) onTrace("write failed", report);
        return false;
    }
    if (fault == Fault::Unplug) {
        adapter.present = false;
        adapter.input.clear();
        // The unplug event is deferred to deliverEvents, and only for an adapter that was held.
        if (adapter.held) unplugPending_ = true;
        if (onTrace) onTrace("unplugged at", report);
        return false;
    }
    written_.push_back(report);
    if (onTrace) onTrace("out", report);
    // Refuse records the report but never calls answer, so the servo and bootloader state stay
    // unchanged.
    ReportBytes reply = replyWith(0, 0); // refused: not carried out
    if (fault != Fault::Refuse) {
        if (!canned_.empty()) {
            reply = canned_.front();
            canned_.pop_front();
        } else {
            reply = answer(adapter, report);
        }
        // The error byte overwrites whichever reply was chosen, canned or computed.
        if (fault == Fault::Error) reply[BlockReply::kError] = kFaultErrorByte;
        // Read and Hang still queue the reply; the stored fault makes the next read lose it or
        // time out.
        if (fault == Fault::Read || fault == Fault::Hang) replyFault_ = fault;
    }
    adapter.input.push_back(reply);
    return true;
}

void SimWorld::deliverEvents() {
    if (!unplugPending_) return;
    unplugPending_ = false;
    if (events_.unplug) events_.unplug();
}

ReportBytes SimWorld::answer(SimAdapter& adapter, const ReportBytes& request) {
    BlockRequestView req(request);
    // A request longer than kMaxChunk is served only up to kMaxChunk bytes.
    const std::size_t n = std::min<std::size_t>(req.length(), kMaxChunk);
    // The bootloader sees every report first and returns nothing for commands that are not its
    // own.
    if (servo_ && servo_->boot)
        if (auto reply = servo_->boot->answer(request)) return *reply;
    switch (req.command()) {
    case cmd::AdapterConfigRead: {
        ReportBytes r = replyWith(1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t at = req.address() + i;
            // Addresses beyond the 32-byte configuration block read as zero.
            r[BlockReply::kData + i] = at < adapter.config.size() ? adapter.config[at] : 0;
        }
        return r;
    }
    case cmd::AdapterConfigWrite: {
        // The block goes back at address 256 (report bytes 2, 3 = 0x01, 0x00).
        for (std::size_t i = 0; i < n; ++i) {
            // Only the low address byte counts, so a write at 256 lands at 0.
            std::size_t at = (req.address() & 0xFF) + i;
            if (at < adapter.config.size()) adapter.config[at] = req.data()[i];
        }
        const int after = adapter.options.configAfterWrite;
        // Byte 0 is forced after a write: configAfterWrite when it is 0 or more, else
        // options.config, except that 0 becomes 1.
        adapter.config[0] = static_cast<std::uint8_t>(
            after >= 0 ? after : (adapter.options.config == 0 ? 1 : adapter.options.config));
        return replyWith(1, 0);
    }
    case cmd::ServoQuery: {
        // Accepted with or without a servo; with none, the four data bytes are zero.
        ReportBytes r = replyWith(1, 0);
        if (servo_) std::copy(servo_->query.begin(), servo_->query.end(), &r[BlockReply::kData]);
        return r;
    }
    case cmd::ServoRead: {
        auto data = servo_ ? servo_->read(req.address(), n) : std::nullopt;
        // With no servo, or a read the servo refuses, the reply has status 0 and no data.
        if (!data) return replyWith(0, 0);
        ReportBytes r = replyWith(1, 0);
        std::copy(data->begin(), data->end(), &r[BlockReply::kData]);
        return r;
    }
    case cmd::ServoWrite:
        return replyWith(servo_ && servo_->write(req.address(), req.data(), n) ? 1 : 0, 0);
    case cmd::ServoDefault: {
        if (!servo_) return replyWith(0, 0);
        ReportBytes r = replyWith(1, 0);
        // The restore-defaults answer byte is the first data byte of a reply with status 1.
        r[BlockReply::kData] = servo_->restoreDefaults();
        return r;
    }
    default:
        // Nothing else is answered.
        return replyWith(0, 0);
    }
}

} // namespace servo::sim
