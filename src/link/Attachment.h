// Taking hold of the adapter when it arrives, first contact, announcement, and letting go
// when it is unplugged.
#pragma once

#include "base/Platform.h"
#include "base/Ports.h"
#include "base/ShellModel.h"
#include "link/BlockTransfer.h"
#include "link/LinkState.h"

#include <functional>

namespace servo {

constexpr std::uint16_t kAdapterVendor = 0x0471;
constexpr std::uint16_t kAdapterProduct = 0x13AA;

// Logged once when an adapter is present but the system refuses to open it.
constexpr const char* kAdapterDeniedLine = platform::kAdapterDeniedText;

class AdapterAttachment {
public:
    AdapterAttachment(LinkState& link, HidController& hid, BlockLink& blocks, MessagePane& pane,
                      PollTimer& timer, ShellModel& shell, std::function<void()> servoGone = {})
        : link_(link), hid_(hid), blocks_(blocks), pane_(pane), timer_(timer), shell_(shell),
          servoGone_(std::move(servoGone)) {}

    void jv1Arrival(const HidDeviceInfo& device);
    void jv1DeviceUnplug();
    void FormDestroy();
    void AttachAdapter();
    bool InitAdapter();
    void ResetServoInfo();
    // A matching adapter is present but cannot be opened: says so in the pane, once.
    void AdapterDenied(const HidDeviceInfo& device);

private:
    LinkState& link_;
    HidController& hid_;
    BlockLink& blocks_;
    MessagePane& pane_;
    PollTimer& timer_;
    ShellModel& shell_;
    std::function<void()> servoGone_; // told when the adapter, and any servo in it, goes
    bool deniedTold_ = false;
};

} // namespace servo
