// Real adapters: the hidapi controller, its hotplug monitor pumped between poll ticks, and the
// list of matching adapters with their product strings.
#pragma once

#include "cli/DeviceSource.h"
#include "link/HidapiController.h"

namespace servo::cli {

// The adapters hidapi enumerates now.
std::vector<ListedAdapter> ListHidapiAdapters();

class HidapiSource : public DeviceSource {
public:
    explicit HidapiSource(Clock& clock) : hid_(clock) {}

    HidController& controller() override { return hid_; }
    void start() override { hid_.announcePresent(); }
    void pump() override;
    std::vector<ListedAdapter> list() override;

private:
    HidapiController hid_;
    int pumps_ = 0;
};

} // namespace servo::cli
