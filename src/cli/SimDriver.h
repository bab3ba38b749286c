// The simulated world for --sim: an adapter with a servo in it, and a scripted user who, while
// a command waits, plugs the next servo of a list and removes a servo once it is done. One
// driver may serve several runs in a row, like one bench used by several commands.
#pragma once

#include "cli/DeviceSource.h"
#include "sim/SimWorld.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace servo::cli {

struct SimOptions {
    bool adapter = true;                            // plug an adapter at start
    std::optional<std::vector<ServoFamily>> servos; // --sim-servos: the servos, in turn
    bool unknown = false;                           // servos answer the poll with no family
};

class SimDriver : public DeviceSource {
public:
    // Takes the options of one run. The first run without --sim-servos gets one family-850
    // servo; later runs keep the servo that is in.
    void configure(const SimOptions& options, const Settings& settings);

    HidController& controller() override { return world_; }
    void start() override;
    void idle(Waiting what) override;
    bool exhausted() const override { return exhausted_; }
    void stop() override;
    std::vector<ListedAdapter> list() override;

    sim::SimWorld& world() { return world_; }
    // The servos taken out of the adapter, in order, as they were when taken out.
    const std::vector<sim::SimServo>& removed() const { return removed_; }
    // Runs on every servo plugged, before the program sees it.
    std::function<void(sim::SimServo&)> onPlug;

private:
    void plugNext();

    sim::SimWorld world_;
    std::deque<ServoFamily> queue_;
    std::vector<sim::SimAdapter*> adapters_;
    std::vector<sim::SimServo> removed_;
    SimOptions options_;
    bool configured_ = false;
    bool exhausted_ = false;
    int idleTicks_ = 0;
};

} // namespace servo::cli
