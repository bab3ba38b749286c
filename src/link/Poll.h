// The servo poll: every tick while the adapter is ready, one query report asks whether a
// servo is plugged in and of which family. A newly seen servo is announced, its identity
// read and shown, and its parameter block handed to the family's panel loader.
#pragma once

#include "base/Ports.h"
#include "base/ShellModel.h"
#include "link/BlockTransfer.h"
#include "link/LinkState.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace servo {

// Shows a servo's parameter block on the panel with its family's loader.
using PanelLoader = std::function<void(ServoFamily, std::span<const std::uint8_t>)>;

// The servo's name from its 8 stored bytes: each "*" a blank, ending at a zero byte.
std::string ServoNameFrom(const std::uint8_t* bytes);
// "%d/%d/%d" of year, month, day.
std::string DateText(int year, int month, int day);
// "V%.2X%.2X%.2X" of the three version bytes.
std::string VersionText(std::uint8_t a, std::uint8_t b, std::uint8_t c);
// True when the block's date of manufacture (bytes 48 to 50: day, month, year - 2000) is
// 1 May 2020 or later. A date that is no calendar date counts as not recent.
bool CheckServoDate(std::span<const std::uint8_t> image);

class ServoPoll {
public:
    static constexpr std::uint8_t kShortQuery = 4, kLongQuery = 254;

    ServoPoll(LinkState& link, BlockLink& blocks, MessagePane& pane, ShellModel& shell,
              Clock& clock, PanelLoader loadPanel, std::function<void()> servoGone = {})
        : link_(link), blocks_(blocks), pane_(pane), shell_(shell), clock_(clock),
          loadPanel_(std::move(loadPanel)), servoGone_(std::move(servoGone)) {}

    // One tick of the poll timer.
    void tmr1Timer();

    // The time from this tick to the next: the poll's period while the adapter answers. Each
    // tick whose report fails (a silent adapter: its read waits out the time-out) doubles it,
    // up to kMaxIntervalMs, so that a silent adapter costs the user little; the first answer
    // brings the period back. Ticks stay ticks: the query lengths alternate per tick as before.
    static constexpr int kIntervalMs = 300, kMaxIntervalMs = 2400;
    int intervalMs() const { return intervalMs_; }

private:
    void classify(const std::uint8_t* answer);
    void identify(const std::uint8_t* answer);
    void servoRemoved();

    LinkState& link_;
    BlockLink& blocks_;
    MessagePane& pane_;
    ShellModel& shell_;
    Clock& clock_;
    PanelLoader loadPanel_;
    std::function<void()> servoGone_; // told when a servo that was present goes away
    int intervalMs_ = kIntervalMs;
};

} // namespace servo
