// The report trace: the recent exchanges with the adapter, kept in a bounded ring below the HID
// port, so every front end (window, command line, simulator) records the same thing and writes
// it in the same plain-text form. A real adapter's trace and a simulated one compare line by
// line.
//
// Only reports are recorded, exactly as they went over the wire. Keys and hidden words never
// travel in a report (firmware frames are scrambled before they are sent), so none of them can
// appear in a trace.
#pragma once

#include "base/Ports.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace servo {

// Names the operation whose reports go over the wire while the object lives ("Read", "poll").
// Scopes nest; the innermost names the reports. The name must be a literal (it is kept).
class TraceOperation {
public:
    explicit TraceOperation(const char* name);
    ~TraceOperation();
    TraceOperation(const TraceOperation&) = delete;
    TraceOperation& operator=(const TraceOperation&) = delete;
    // The operation named now, or "-" outside every scope.
    static const char* current();

private:
    const char* previous_;
};

struct TraceEntry {
    enum class Kind { Out, In, Drop };
    enum class Result { Ok, Failed, TimedOut };
    std::int64_t micros = 0; // since the trace started
    Kind kind = Kind::Out;
    Result result = Result::Ok;
    const char* operation = "-";
    ReportBytes bytes{}; // the report written, or read when the read succeeded
};

class ReportTrace {
public:
    using Micros = std::function<std::int64_t()>;
    static constexpr std::size_t kDefaultCapacity = 8192;

    // `now` gives microseconds of a monotonic clock; the trace counts from its first value.
    explicit ReportTrace(Micros now = steadyMicros(), std::size_t capacity = kDefaultCapacity);

    // Microseconds of the system's steady clock.
    static Micros steadyMicros();

    void record(TraceEntry::Kind kind, TraceEntry::Result result, const ReportBytes* bytes);
    // An adapter was checked out: its path and product string name it in the header.
    void adapterTaken(const std::string& path, const std::string& product);

    // The entries still in the ring, oldest first.
    std::vector<TraceEntry> entries() const;
    // How many older entries the ring let go of.
    std::uint64_t overwritten() const { return total_ - entries_.size(); }

    // The trace as text: a header of '#' lines (program version, adapters), then one line per
    // entry: microseconds, direction, operation, result, the 64 bytes in hex.
    std::string text(const std::string& programVersion) const;
    // Writes text() to a file; on failure, the system's reason in `why`.
    bool save(const std::string& path, const std::string& programVersion,
              std::string* why = nullptr) const;

    // One entry's line, as text() writes it.
    static std::string line(const TraceEntry& entry);

private:
    Micros now_;
    std::int64_t start_;
    std::size_t capacity_;
    std::vector<TraceEntry> entries_; // a ring once full; next_ is the oldest then
    std::size_t next_ = 0;
    std::uint64_t total_ = 0;
    std::vector<std::string> adapters_; // "path \"product\"", in the order first taken
};

// Wraps one opened device so that its reports go into `trace`.
std::unique_ptr<HidDevice> TraceDevice(std::unique_ptr<HidDevice> device, ReportTrace& trace);

// A HID controller that records every report of the devices it hands out into a trace, and
// passes everything through to the controller it wraps.
class TracingHidController : public HidController {
public:
    TracingHidController(HidController& inner, ReportTrace& trace) : inner_(inner), trace_(trace) {}
    void setEvents(Events events) override { inner_.setEvents(std::move(events)); }
    std::unique_ptr<HidDevice> checkOut(std::uint16_t vendor, std::uint16_t product) override;

private:
    HidController& inner_;
    ReportTrace& trace_;
};

} // namespace servo
