// The bootloader's reports: command, payload length, payload out; status, error and
// payload from byte 5 back. They travel through the block link's shared report buffers.
#pragma once

#include "link/BlockTransfer.h"
#include "link/LinkState.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace servo {

// Report layout of the bootloader commands after byte 1.
constexpr std::size_t kBootLength = 2, kBootPayload = 3, kBootReplyData = 5;
constexpr std::size_t kBootMaxPayload = kReportSize - kBootPayload;

using BootQueryPattern = std::array<std::uint8_t, 4>;
using BootLeavePattern = std::array<std::uint8_t, 3>;

class BootLink {
public:
    BootLink(LinkState& link, BlockLink& blocks, const BootLeavePattern& leave)
        : link_(link), blocks_(blocks), leave_(leave) {}

    // Writes command and payload (n bytes) into the shared output report and sends it.
    // Sends nothing and gives false while the adapter is not ready.
    bool SendBootCommand(std::uint8_t command, const std::uint8_t* payload, std::size_t n);
    // Reads one reply and copies n payload bytes into buffer: n; 0 when the read fails or
    // the reply is refused (status 0 or an error byte); -1, reading nothing, while the
    // adapter is not ready. The read waits at most timeoutMs.
    int ReadBootReply(std::uint8_t* buffer, std::size_t n,
                      int timeoutMs = readTimeout::kExchangeMs);
    // Sends the leave pattern and reads the one reply byte, while the adapter is ready.
    void LeaveBootloader();
    // The bare adapter-switch report (0x90 with byte 2 = on) and its reply, both unchecked.
    void SendAdapterSwitch(std::uint8_t on);

private:
    LinkState& link_;
    BlockLink& blocks_;
    BootLeavePattern leave_;
};

} // namespace servo
