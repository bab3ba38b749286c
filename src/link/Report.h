// The 64-byte reports exchanged with the adapter, laid out in one place so that code
// reads `request.setHeader(...)` and `reply.status()`, not raw indices.
#pragma once

#include "base/Ports.h"

#include <cstdint>

namespace servo {

constexpr std::uint8_t kReportId = 4;   // byte 0 of every report the program writes
constexpr std::uint16_t kMaxChunk = 59; // data bytes per block-transfer report

// Output report of a block transfer: id, command, address (high, low), length, data.
class BlockRequest {
public:
    static constexpr std::size_t kCommand = 1, kAddressHigh = 2, kAddressLow = 3, kLength = 4,
                                 kData = 5;
    explicit BlockRequest(ReportBytes& bytes) : b_(bytes) {}
    // Writes bytes 0 to 4; the rest of the buffer keeps what earlier reports left there.
    void setHeader(std::uint8_t command, std::uint16_t address, std::uint8_t length) {
        b_[0] = kReportId;
        b_[kCommand] = command;
        b_[kAddressHigh] = static_cast<std::uint8_t>(address >> 8);
        b_[kAddressLow] = static_cast<std::uint8_t>(address & 0xFF);
        b_[kLength] = length;
    }
    std::uint8_t command() const { return b_[kCommand]; }
    std::uint16_t address() const {
        return static_cast<std::uint16_t>(b_[kAddressHigh] << 8 | b_[kAddressLow]);
    }
    std::uint8_t length() const { return b_[kLength]; }
    std::uint8_t* data() { return &b_[kData]; }

private:
    ReportBytes& b_;
};

// Read-only view of an output report, as the adapter sees it.
class BlockRequestView {
public:
    explicit BlockRequestView(const ReportBytes& bytes) : b_(bytes) {}
    std::uint8_t command() const { return b_[BlockRequest::kCommand]; }
    std::uint16_t address() const {
        return static_cast<std::uint16_t>(b_[BlockRequest::kAddressHigh] << 8 |
                                          b_[BlockRequest::kAddressLow]);
    }
    std::uint8_t length() const { return b_[BlockRequest::kLength]; }
    const std::uint8_t* data() const { return &b_[BlockRequest::kData]; }

private:
    const ReportBytes& b_;
};

// Input report: the adapter's reply to one output report.
class BlockReply {
public:
    static constexpr std::size_t kStatus = 1, kError = 2, kData = 5;
    explicit BlockReply(const ReportBytes& bytes) : b_(bytes) {}
    std::uint8_t status() const { return b_[kStatus]; } // 0 = refused
    std::uint8_t error() const { return b_[kError]; }   // 0 = none
    bool accepted() const { return status() != 0; }
    const std::uint8_t* data() const { return &b_[kData]; }

private:
    const ReportBytes& b_;
};

} // namespace servo
