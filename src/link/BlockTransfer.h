// Block transfers into servo memory (or the adapter's own configuration) through the held
// adapter: one 64-byte report written, one read back, per chunk of at most 59 bytes.
#pragma once

#include "base/Ports.h"
#include "link/Commands.h"
#include "link/LinkState.h"

#include <cstdint>
#include <functional>

namespace servo {

// How long a report read waits for its reply before it counts as failed, by kind of exchange
// (the reasons for each bound are in the README). A report crosses a full-speed USB link in
// one 1 ms frame each way; what takes longer is the servo's own work.
namespace readTimeout {
// Queries, block transfers of up to 59 bytes, the adapter's configuration, and the
// bootloader's query, key exchange, write frames and leave.
constexpr int kExchangeMs = 250;
// Restoring the factory parameters: the servo rewrites its whole parameter memory first.
constexpr int kDefaultMs = 2000;
// An erase frame: the bootloader erases flash pages before it answers.
constexpr int kEraseMs = 2000;
// The bound for a block transfer with `command`.
constexpr int forCommand(std::uint8_t command) {
    return command == cmd::ServoDefault ? kDefaultMs : kExchangeMs;
}
} // namespace readTimeout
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
    bool exchange(const ReportBytes& out, ReportBytes& in,
                  int timeoutMs = readTimeout::kExchangeMs);
    // The two halves of `exchange`, for exchanges that pause between the write and the read
    // (the bootloader). writeReport drops late input first; readReport waits at most
    // timeoutMs and, when it fails, marks late input to be dropped.
    bool writeReport(const ReportBytes& out);
    bool readReport(ReportBytes& in, int timeoutMs = readTimeout::kExchangeMs);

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
