// A device source whose controller records every report into a trace (--trace FILE): the same
// adapters, arrivals and removals as the source it wraps.
#pragma once

#include "cli/DeviceSource.h"
#include "link/ReportTrace.h"

namespace servo::cli {

class TracingSource : public DeviceSource {
public:
    TracingSource(DeviceSource& inner, ReportTrace& trace)
        : inner_(inner), hid_(inner.controller(), trace) {}

    HidController& controller() override { return hid_; }
    void start() override { inner_.start(); }
    void pump() override { inner_.pump(); }
    void idle(Waiting what) override { inner_.idle(what); }
    bool exhausted() const override { return inner_.exhausted(); }
    void stop() override { inner_.stop(); }
    std::vector<ListedAdapter> list() override { return inner_.list(); }

private:
    DeviceSource& inner_;
    TracingHidController hid_;
};

} // namespace servo::cli
