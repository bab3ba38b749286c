/*
 * Records each report that passes through a wrapped HID device into a bounded ring, and renders
 * the ring as text. TracingHidController checks out a device from the controller it wraps, adds
 * the adapter's path and product to the header list, and wraps the device in a TracingDevice. That
 * device calls ReportTrace::record for each write, read and drop. Each entry takes the current
 * thread's innermost TraceOperation name and the time since the trace's first clock reading.
 * entries() unrolls the ring oldest first for text(), and save() writes that text through
 * WriteFileAtomically.
 */
#include "link/ReportTrace.h"

#include "base/AtomicFile.h"
#include "base/Hex.h"

#include <chrono>
#include <cstdio>

namespace servo {
namespace {

// One per thread, so an operation named on one thread never labels reports from another.
// TraceOperation saves and restores this pointer, so scopes must end in the reverse order of their
// start.
thread_local const char* currentOperation = nullptr;

const char* directionText(TraceEntry::Kind kind) {
    switch (kind) {
    case TraceEntry::Kind::Out:
        return "out ";
    case TraceEntry::Kind::In:
        return "in  ";
    case TraceEntry::Kind::Drop:
        return "drop";
    }
    // Reached only for a value outside the enum. It is padded to four characters like the others,
    // so the columns stay aligned.
    return "?   ";
}

const char* resultText(const TraceEntry& e) {
    // Drops are always recorded with Result::Ok, so this dash keeps them from reading as
    // successes.
    if (e.kind == TraceEntry::Kind::Drop) return "-";
    switch (e.result) {
    case TraceEntry::Result::Ok:
        return "ok";
    case TraceEntry::Result::Failed:
        return "failed";
    case TraceEntry::Result::TimedOut:
        return "timeout";
    }
    return "?";
}

// Pads on the right only. A longer string is kept whole, so a long operation name shifts the
// columns after it.
std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

// A device that records every report it passes on.
class TracingDevice : public HidDevice {
public:
    TracingDevice(std::unique_ptr<HidDevice> inner, ReportTrace& trace)
        : inner_(std::move(inner)), trace_(trace) {}

    // The inner write runs first so the entry can carry its outcome. The bytes are recorded even
    // when the write failed.
    bool writeReport(const ReportBytes& report) override {
        const bool ok = inner_->writeReport(report);
        trace_.record(TraceEntry::Kind::Out,
                      ok ? TraceEntry::Result::Ok : TraceEntry::Result::Failed, &report);
        return ok;
    }
    ReadResult readReport(ReportBytes& report, int timeoutMs) override {
        const ReadResult r = inner_->readReport(report, timeoutMs);
        // Any ReadResult other than Ok and Failed is recorded as a time-out.
        const auto result = r == ReadResult::Ok       ? TraceEntry::Result::Ok
                            : r == ReadResult::Failed ? TraceEntry::Result::Failed
                                                      : TraceEntry::Result::TimedOut;
        // Only a successful read passes its bytes. Otherwise the entry keeps the zeroed bytes that
        // TraceEntry starts with.
        trace_.record(TraceEntry::Kind::In, result, r == ReadResult::Ok ? &report : nullptr);
        return r;
    }
    void dropPendingInput() override {
        // Unlike reads and writes, a drop is recorded before the inner call, and it carries no
        // bytes.
        trace_.record(TraceEntry::Kind::Drop, TraceEntry::Result::Ok, nullptr);
        inner_->dropPendingInput();
    }
    std::string productString() override { return inner_->productString(); }
    std::string path() const override { return inner_->path(); }

private:
    std::unique_ptr<HidDevice> inner_;
    ReportTrace& trace_;
};

} // namespace

// Keeps the name that was current so the destructor can put it back. Only the pointer is stored,
// which is why the header requires a literal.
TraceOperation::TraceOperation(const char* name) : previous_(currentOperation) {
    currentOperation = name;
}

TraceOperation::~TraceOperation() {
    currentOperation = previous_;
}

const char* TraceOperation::current() {
    return currentOperation ? currentOperation : "-";
}

// start_ is the clock's first reading, so micros count from construction. A capacity of 0 becomes
// 1, so the modulo in record never divides by zero.
ReportTrace::ReportTrace(Micros now, std::size_t capacity)
    : now_(std::move(now)), start_(now_()), capacity_(capacity == 0 ? 1 : capacity) {}

ReportTrace::Micros ReportTrace::steadyMicros() {
    return [] {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    };
}

void ReportTrace::record(TraceEntry::Kind kind, TraceEntry::Result result,
                         const ReportBytes* bytes) {
    TraceEntry e;
    e.micros = now_() - start_;
    e.kind = kind;
    e.result = result;
    e.operation = TraceOperation::current();
    if (bytes) e.bytes = *bytes;
    // Counts every record, whether or not it is kept, so overwritten() is total_ minus the ring's
    // size.
    ++total_;
    // Until the ring is full, the vector grows and next_ stays 0. After that, each entry
    // overwrites the oldest slot at next_ and next_ advances. With capacity 3, the fourth entry
    // replaces slot 0 and next_ becomes 1, which makes slot 1 the oldest.
    if (entries_.size() < capacity_) {
        entries_.push_back(e);
        return;
    }
    entries_[next_] = e;
    next_ = (next_ + 1) % capacity_;
}

void ReportTrace::adapterTaken(const std::string& path, const std::string& product) {
    std::string name = path + " \"" + product + "\"";
    // Taking the same path and product again adds nothing, so each adapter is listed once, in the
    // order first taken.
    for (const auto& a : adapters_)
        if (a == name) return;
    adapters_.push_back(std::move(name));
}

std::vector<TraceEntry> ReportTrace::entries() const {
    // Slots from next_ to the end are the oldest, followed by the slots before next_. While the
    // ring is not yet full, next_ is 0 and the copy is the vector as it is.
    std::vector<TraceEntry> out(entries_.begin() + static_cast<std::ptrdiff_t>(next_),
                                entries_.end());
    out.insert(out.end(), entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(next_));
    return out;
}

std::string ReportTrace::line(const TraceEntry& e) {
    char time[24];
    // Microseconds right-aligned in ten columns. A larger value widens the field instead of being
    // cut.
    std::snprintf(time, sizeof time, "%10lld", static_cast<long long>(e.micros));
    std::string out = std::string(time) + " " + directionText(e.kind) + " " +
                      padded(e.operation, 8) + " " + padded(resultText(e), 7);
    // False for drops and for reads that failed or timed out, because their bytes were never
    // filled in.
    const bool hasBytes = e.result == TraceEntry::Result::Ok && e.kind != TraceEntry::Kind::Drop;
    // A write that failed still shows what the program tried to send.
    // The bytes in lower case, as traces have always been written and compared.
    if (hasBytes || e.kind == TraceEntry::Kind::Out)
        out += ' ' + HexBytes(e.bytes.data(), e.bytes.size(), ' ', HexCase::Lower);
    // Removes the padding left when a line ends without bytes, such as a drop's "-" padded to
    // seven characters.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string ReportTrace::text(const std::string& programVersion) const {
    std::string out = "# servoprog report trace\n";
    out += "# program: servoprog " + programVersion + "\n";
    if (adapters_.empty()) out += "# adapter: none\n";
    for (const auto& a : adapters_)
        out += "# adapter: " + a + "\n";
    out += "# reports: " + std::to_string(entries_.size()) + " (" + std::to_string(overwritten()) +
           " older ones no longer kept)\n";
    out += "# columns: microseconds since start, out/in/drop, operation, result, "
           "the 64 report bytes in hex\n";
    for (const auto& e : entries())
        out += line(e) + "\n";
    return out;
}

bool ReportTrace::save(const std::string& path, const std::string& programVersion,
                       std::string* why) const {
    // A nonzero code means failure. It is turned into text only when the caller passed somewhere
    // to put it.
    if (const int error = WriteFileAtomically(path, text(programVersion))) {
        if (why) *why = FileErrorText(error);
        return false;
    }
    return true;
}

std::unique_ptr<HidDevice> TracingHidController::checkOut(std::uint16_t vendor,
                                                          std::uint16_t product) {
    // A failed checkout returns null and records no adapter.
    auto device = inner_.checkOut(vendor, product);
    if (!device) return nullptr;
    // The adapter is added to the header list before any of its reports are traced.
    trace_.adapterTaken(device->path(), device->productString());
    return TraceDevice(std::move(device), trace_);
}

std::unique_ptr<HidDevice> TraceDevice(std::unique_ptr<HidDevice> device, ReportTrace& trace) {
    // A null device stays null instead of being wrapped.
    if (!device) return nullptr;
    return std::make_unique<TracingDevice>(std::move(device), trace);
}

} // namespace servo
