// Block transfers into servo memory (or the adapter's own configuration) through the held
// adapter: one 64-byte report written, one read back, per chunk of at most 59 bytes.
#pragma once

#include "base/Ports.h"
#include "link/LinkState.h"

#include <cstdint>
#include <functional>

namespace servo {

// How long a report read waits before it counts as failed. The adapter answers within a
// few milliseconds; a silent adapter must not freeze the window.
constexpr int kReportReadTimeoutMs = 3000;
// The pause before each report of a block transfer.
constexpr int kReportPauseMs = 25;

class BlockLink {
public:
    BlockLink(LinkState& link, Clock& clock) : link_(link), clock_(clock) {}

    // Reads `length` bytes at `address` with `command` into `buffer`. True when every chunk
    // went through; on failure the buffer holds the bytes of the completed chunks.
    bool ReadBlock(std::uint8_t command, std::uint16_t address, std::uint16_t length,
                   std::uint8_t* buffer);
    // Sends `length` bytes of `data` to `address` with `command`.
    bool WriteBlock(std::uint8_t command, std::uint16_t address, std::uint16_t length,
                    const std::uint8_t* data);

    // One exchange with the held adapter: writes `out`, reads one reply into `in`. False when
    // there is no adapter, the write fails, or the read fails or times out. After a failed or
    // timed-out read, input that arrives late is dropped before the next exchange.
    bool exchange(const ReportBytes& out, ReportBytes& in);
    // The two halves of `exchange`, for exchanges that pause between the write and the read
    // (the bootloader). writeReport drops late input first; readReport waits at most
    // kReportReadTimeoutMs and, when it fails, marks late input to be dropped.
    bool writeReport(const ReportBytes& out);
    bool readReport(ReportBytes& in);

    // The shared report buffers of block transfers and bootloader reports.
    ReportBytes& out() { return out_; }
    ReportBytes& in() { return in_; }

private:
    enum class Kind { Read, Write };
    bool transfer(Kind kind, std::uint8_t command, std::uint16_t address, std::uint16_t length,
                  std::uint8_t* readInto, const std::uint8_t* writeFrom);

    LinkState& link_;
    Clock& clock_;
    ReportBytes out_{};
    ReportBytes in_{};
    bool staleInput_ = false;
};

} // namespace servo
