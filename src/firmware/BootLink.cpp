/*
 * Builds bootloader requests in the block link's shared output report and reads replies from its
 * shared input report, so each call overwrites what the last one left there. LeaveBootloader pairs
 * one send with one read.
 */
#include "firmware/BootLink.h"

#include "firmware/BootFrames.h"
#include "link/Commands.h"
#include "link/Report.h"

#include <algorithm>

namespace servo {

bool BootLink::SendBootCommand(std::uint8_t command, const std::uint8_t* payload, std::size_t n) {
    // The length check keeps the copy inside the report, because the payload starts at byte 3.
    if (!link_.AdapterReady || n > kBootMaxPayload) return false;
    ReportBytes& out = blocks_.out();
    out[0] = kReportId;
    out[BlockRequest::kCommand] = command;
    out[kBootLength] = static_cast<std::uint8_t>(n);
    std::copy_n(payload, n, out.begin() + kBootPayload);
    return blocks_.writeReport(out);
}

int BootLink::ReadBootReply(std::uint8_t* buffer, std::size_t n, int timeoutMs) {
    if (!link_.AdapterReady) return -1;
    ReportBytes& in = blocks_.in();
    if (!blocks_.readReport(in, timeoutMs)) return 0;
    const BlockReply reply(in);
    if (!reply.accepted() || reply.error() != 0) return 0;
    // Copies no more than the report holds after byte 5, and returns the count actually copied.
    n = std::min(n, kReportSize - kBootReplyData);
    std::copy_n(in.begin() + kBootReplyData, n, buffer);
    return static_cast<int>(n);
}

void BootLink::LeaveBootloader() {
    if (!link_.AdapterReady) return;
    BootFrameBytes payload{};
    std::copy(leave_.begin(), leave_.end(), payload.begin());
    SendBootCommand(cmd::BootLeave, payload.data(), payload.size());
    std::uint8_t ignored = 0;
    // The reply is read only to consume it; its value is not checked.
    ReadBootReply(&ignored, 1);
}

void BootLink::SendAdapterSwitch(std::uint8_t on) {
    ReportBytes& out = blocks_.out();
    out[0] = kReportId;
    out[BlockRequest::kCommand] = cmd::AdapterConfigWrite;
    out[kBootLength] = on;
    // Unlike the other methods, this does not check AdapterReady first.
    blocks_.exchange(out, blocks_.in());
}

} // namespace servo
