// Keeps the windows alive while the window thread waits: in a pause of the protocol and while
// a report read waits for the adapter. A pass runs what the window system asks of a window
// (paint, expose, move, resize, the window manager's ping) and nothing that could start other
// work: user input waits in the queue until the handler under way has returned, and neither
// timers (the poll) nor device notifications run. So handlers still run one after another, as
// the protocol's pacing assumes, and the window never looks frozen.
#pragma once

#include "base/Ports.h"

#include <chrono>
#include <memory>

namespace servo::app {

class EventPump {
public:
    using Instant = std::chrono::steady_clock::time_point;
    // The longest time between two passes while the thread waits.
    static constexpr int kPassEveryMs = 10;

    // One pass over the window system's events; without a running application, nothing.
    static void pass();
    // A pass when the last one is kPassEveryMs or more ago.
    static void keepAlive();
    // Waits until `deadline`, passing at least every kPassEveryMs.
    static void waitUntil(Instant deadline);
    // True while a pass runs: what a pass calls must not start device work.
    static bool passing();
};

// Wraps a HID controller so that report reads wait in slices with passes between them. Each
// read still waits its whole time-out for a reply, as the core asked; the reply is taken
// as soon as the device has it.
class PumpingHidController : public HidController {
public:
    explicit PumpingHidController(HidController& inner) : inner_(inner) {}
    void setEvents(Events events) override { inner_.setEvents(std::move(events)); }
    std::unique_ptr<HidDevice> checkOut(std::uint16_t vendor, std::uint16_t product) override;

private:
    HidController& inner_;
};

} // namespace servo::app
