// Where the command line's adapters come from: real USB adapters through hidapi, or the
// simulated world with a scripted user who plugs and removes servos.
#pragma once

#include "base/Ports.h"

#include <memory>
#include <string>
#include <vector>

namespace servo::cli {

// What a command waits for between poll ticks.
enum class Waiting { Servo, Removal };

struct ListedAdapter {
    std::string path;
    std::string product;
};

class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    virtual HidController& controller() = 0;
    // Devices already present arrive; call after the program took the controller's events.
    virtual void start() = 0;
    // Arrivals and removals that happened since the last call.
    virtual void pump() {}
    // Called once per poll period while a command waits.
    virtual void idle(Waiting) {}
    // True when nothing will change any more while the command waits (the simulated user
    // has done everything scripted); a real world is never exhausted.
    virtual bool exhausted() const { return false; }
    // After the program let go of the controller.
    virtual void stop() {}
    // The adapters plugged in now.
    virtual std::vector<ListedAdapter> list() = 0;
};

// Real USB adapters: hidapi (HidapiSource.cpp), or none in a build without hidapi
// (NoAdapterSource.cpp).
std::unique_ptr<DeviceSource> makeAdapterSource(Clock& clock);

} // namespace servo::cli
