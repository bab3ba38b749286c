/*
 * Simulates a bootloader answering fixed-size reports: a pattern-gated query returns version and
 * identity, a key exchange derives an XOR key and opens a session, frames decoded with that key
 * erase or write a flash map, and a leave pattern closes the session. Counters, the frame log and
 * the erased and written data are kept, and chosen frame numbers answer negatively.
 */
#include "sim/SimBootloader.h"

#include <algorithm>

namespace servo::sim {
namespace {

// Request: byte 1 command, byte 2 payload length, payload from byte 3.
// Reply: byte 1 status (0 = refused), byte 2 error, payload from byte 5.
constexpr std::uint8_t kQuery = 0x80, kKeyExchange = 0x81, kFrame = 0x82, kLeave = 0x83;
constexpr std::size_t kFrameLength = 22;

// Every reply starts with byte 4 and carries the status in byte 1; the rest stays zero.
ReportBytes reply(std::uint8_t status) {
    ReportBytes r{};
    r[0] = 4;
    r[1] = status;
    return r;
}

ReportBytes refused() {
    return reply(0);
}

ReportBytes acknowledge(std::uint8_t ack) {
    ReportBytes r = reply(1);
    r[5] = ack;
    return r;
}

} // namespace

SimBootloader::SimBootloader(const std::array<std::uint8_t, 4>& queryPattern,
                             const std::array<std::uint8_t, 3>& leavePattern)
    : query_(queryPattern), leave_(leavePattern) {}

std::optional<SimBootloader> SimBootloader::fromSettings(const Settings& settings) {
    const auto q = settings.bytes("firmware", "boot_query", 4);
    const auto l = settings.bytes("firmware", "boot_leave", 3);
    if (!q || !l) return std::nullopt;
    return SimBootloader({(*q)[0], (*q)[1], (*q)[2], (*q)[3]}, {(*l)[0], (*l)[1], (*l)[2]});
}

void SimBootloader::setVersion(const std::string& version4) {
    // Pads with blanks and keeps at most four characters: "1.2" becomes "1.2 ".
    version_.fill(' ');
    std::copy_n(version4.begin(), std::min<std::size_t>(version4.size(), 4), version_.begin());
}

void SimBootloader::setIdentity(std::uint8_t first, std::uint8_t second) {
    identity_ = {first, second};
}

std::optional<ReportBytes> SimBootloader::answer(const ReportBytes& request) {
    const std::uint8_t command = request[1];
    const std::size_t length = request[2];
    const std::uint8_t* payload = &request[3];
    switch (command) {
    case kQuery: {
        // The length byte must equal the pattern size and the payload must match it byte for byte.
        if (length != query_.size() || !std::equal(query_.begin(), query_.end(), payload))
            return refused();
        ++queries_;
        ReportBytes r = reply(1);
        std::copy(version_.begin(), version_.end(), &r[5]);
        r[9] = identity_[0];
        r[10] = identity_[1];
        return r;
    }
    case kKeyExchange: {
        if (length != kFrameLength) return refused();
        ++keyExchanges_;
        ReportBytes r = reply(1);
        Frame key;
        for (std::size_t i = 0; i < kFrameLength; ++i) {
            // Each of the 22 reply bytes is bits 16..23 of the next linear congruential step, and
            // each key byte is the request byte XOR that reply byte.
            seed_ = seed_ * 1103515245u + 12345u;
            r[5 + i] = static_cast<std::uint8_t>(seed_ >> 16);
            key[i] = payload[i] ^ r[5 + i];
        }
        key_ = key;
        inSession_ = true;
        return r;
    }
    case kFrame:
        if (length != kFrameLength || !inSession_) return refused();
        return frameReply(payload);
    case kLeave:
        // Requires a full-length frame, but only its first three bytes are compared with the leave
        // pattern.
        if (length != kFrameLength || !std::equal(leave_.begin(), leave_.end(), payload))
            return refused();
        ++leaves_;
        inSession_ = false; // a new update agrees a new key
        return acknowledge(0x55);
    default:
        // An unknown command gets no reply at all, not a refusal.
        return std::nullopt;
    }
}

ReportBytes SimBootloader::frameReply(const std::uint8_t* payload) {
    Frame f;
    for (std::size_t i = 0; i < kFrameLength; ++i)
        f[i] = payload[i] ^ (*key_)[i];
    frames_.push_back(f);
    // Frames are numbered from 1 in arrival order, refused ones included; each listed number
    // answers negatively once, since erase removes it.
    const bool nack = nacks_.erase(frames_.size()) > 0;

    if (f[0] == 0x0A) { // erase: the two bytes of the erase line
        if (nack) return acknowledge(0xAA);
        erased_.push_back({f[1], f[2]});
        return acknowledge(0x55);
    }
    if (f[0] == ':') { // write: count, address, type 0, data
        const std::size_t count = f[1];
        // At most 22 - 5 = 17 data bytes fit after the header, and only record type 0 is taken.
        if (count > kFrameLength - 5 || f[4] != 0) return refused();
        const std::uint16_t address = static_cast<std::uint16_t>(f[2] << 8 | f[3]);
        unsigned sum = f[1] + f[2] + f[3] + f[4];
        for (std::size_t i = 0; i < count; ++i)
            sum += f[5 + i];
        // Two's-complement checksum: count 2, address 0x0010, type 0, data 01 02 sum to 0x15,
        // giving 0x100 - 0x15 = 0xEB.
        const auto checksum = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
        if (nack) return acknowledge(static_cast<std::uint8_t>(~checksum));
        for (std::size_t i = 0; i < count; ++i)
            flash_[static_cast<std::uint16_t>(address + i)] = f[5 + i];
        return acknowledge(checksum);
    }
    return refused();
}

} // namespace servo::sim
