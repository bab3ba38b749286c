#include "cli/SimDriver.h"

#include "link/Attachment.h"

namespace servo::cli {
namespace {

// Poll periods the scripted user gives the program with nothing to do before it counts as
// done: enough for the poll to ask with both query lengths.
constexpr int kIdleTicksBeforeDone = 3;

} // namespace

void SimDriver::configure(const SimOptions& options, const Settings& settings) {
    world_.setSettings(settings);
    options_ = options;
    exhausted_ = false;
    idleTicks_ = 0;
    if (options.servos) {
        world_.unplugServo();
        queue_.assign(options.servos->begin(), options.servos->end());
    } else if (!configured_) {
        queue_ = {family::F850};
    }
    configured_ = true;
}

void SimDriver::plugNext() {
    const ServoFamily f = queue_.front();
    queue_.pop_front();
    sim::SimServo* servo = world_.plugServo(f);
    if (!servo) return;
    // A servo whose firmware is gone: the poll learns no family, only the bootloader answers.
    if (options_.unknown) servo->query = {0, 0, 0, 0};
    if (onPlug) onPlug(*servo);
}

void SimDriver::start() {
    if (!world_.servo() && !queue_.empty()) plugNext();
    if (options_.adapter) adapters_.push_back(&world_.plugAdapter());
}

void SimDriver::idle(Waiting what) {
    if (what == Waiting::Removal) {
        idleTicks_ = 0;
        if (sim::SimServo* servo = world_.servo()) {
            removed_.push_back(*servo);
            world_.unplugServo();
        }
        return;
    }
    if (!world_.servo() && !queue_.empty()) {
        plugNext();
        idleTicks_ = 0;
        return;
    }
    if (++idleTicks_ >= kIdleTicksBeforeDone) exhausted_ = true;
}

void SimDriver::stop() {
    // The run's adapter goes away with the run; the servo stays for the next run.
    if (options_.adapter) world_.unplugAdapter();
}

std::vector<ListedAdapter> SimDriver::list() {
    std::vector<ListedAdapter> out;
    for (const sim::SimAdapter* a : adapters_)
        if (a->present && a->options.vendor == kAdapterVendor &&
            a->options.productId == kAdapterProduct)
            out.push_back({a->path, a->options.product});
    return out;
}

} // namespace servo::cli
