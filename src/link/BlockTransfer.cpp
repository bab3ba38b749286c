/*
 * Splits a block read or write into chunks, each sent as one request report and answered by one
 * reply report through the held adapter. exchange pairs writeReport with readReport. A failed or
 * timed-out read sets staleInput_, and the next writeReport drains whatever input is waiting
 * before it sends, so a late reply to an earlier request is not read as the answer to the new one.
 * Every chunk and every exchange reuses the member buffers out_ and in_.
 */
#include "link/BlockTransfer.h"

#include "link/Report.h"

#include <algorithm>

namespace servo {

bool BlockLink::exchange(const ReportBytes& out, ReportBytes& in, int timeoutMs) {
    return writeReport(out) && readReport(in, timeoutMs);
}

bool BlockLink::writeReport(const ReportBytes& out) {
    HidDevice* dev = link_.Adapter.get();
    if (!dev) return false;
    if (staleInput_) {
        dev->dropPendingInput();
        staleInput_ = false;
    }
    return dev->writeReport(out);
}

bool BlockLink::readReport(ReportBytes& in, int timeoutMs) {
    HidDevice* dev = link_.Adapter.get();
    if (!dev) return false;
    if (dev->readReport(in, timeoutMs) != HidDevice::ReadResult::Ok) {
        staleInput_ = true;
        return false;
    }
    return true;
}

// Chunks go out in address order, and the first chunk that fails stops the loop; chunks sent
// before it stay written or read. A length of zero sends nothing and returns true. If kMaxChunk is
// 59, a 95-byte read goes out as 59 bytes at address 0, then 36 bytes at address 59.
bool BlockLink::transfer(Kind kind, std::uint8_t command, std::uint16_t address,
                         std::uint16_t length, std::uint8_t* readInto,
                         const std::uint8_t* writeFrom) {
    std::uint16_t running = address;
    std::size_t done = 0;
    while (done < length) {
        const auto n = static_cast<std::uint8_t>(std::min<std::size_t>(length - done, kMaxChunk));
        clock_.pause(kReportPauseMs);
        BlockRequest request(out_);
        request.setHeader(command, running, n);
        if (kind == Kind::Write) std::copy_n(writeFrom + done, n, request.data());
        if (!exchange(out_, in_, readTimeout::forCommand(command))) return false;
        BlockReply reply(in_);
        if (!reply.accepted()) return false;
        if (kind == Kind::Read) {
            // A write chunk only needs the adapter to accept it; a read chunk also needs a zero
            // error byte before its data is copied.
            if (reply.error() != 0) return false;
            std::copy_n(reply.data(), n, readInto + done);
        }
        running = static_cast<std::uint16_t>(running + n);
        done += n;
    }
    return true;
}

bool BlockLink::ReadBlock(std::uint8_t command, std::uint16_t address, std::uint16_t length,
                          std::uint8_t* buffer) {
    return transfer(Kind::Read, command, address, length, buffer, nullptr);
}

bool BlockLink::WriteBlock(std::uint8_t command, std::uint16_t address, std::uint16_t length,
                           const std::uint8_t* data) {
    return transfer(Kind::Write, command, address, length, nullptr, data);
}

} // namespace servo
