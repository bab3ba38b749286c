#include "sim/SimServo.h"

#include "link/Commands.h"

#include <algorithm>
#include <cstring>

namespace servo::sim {
namespace {

void put(std::vector<std::uint8_t>& b, std::size_t at, std::initializer_list<int> bytes) {
    for (int v : bytes)
        b[at++] = static_cast<std::uint8_t>(v);
}

void putName(std::uint8_t* to, const char* name) {
    std::memcpy(to, name, 8);
}

// Families 850, 855 and 760 share the block layout: a preset PPM range, travel 200,
// neutral 0, damping 200, sensitivity "High", PWM power 200 in every set, MinPower 20,
// SysAmp 120, soft start and overload protection on, "Keep Position" on lost signal,
// overload levels 60 % / 1.53 s, 40 % / 6.12 s, 30 % / 12.24 s, made on 15 March 2024.
std::vector<std::uint8_t> block95(const char* name) {
    std::vector<std::uint8_t> b(95, 0);
    put(b, 0, {0x3B, 0xD0, 0x0B, 0xF6, 200, 200, 128});
    put(b, 8, {0, 120, 0, 200, 0x20});
    put(b, 15, {180, 0, 200, 200, 200, 28, 20, 16, 12});
    put(b, 25, {0, 120, 0, 120, 0, 120});
    put(b, 37, {0xD0, 0x00, 0, 200, 0, 200, 0, 200});
    put(b, 48, {15, 3, 24});
    put(b, 53, {153, 15, 102, 60, 77, 120});
    putName(&b[64], name);
    return b;
}

} // namespace

std::optional<SimServo> SimServo::make(ServoFamily family) {
    SimServo s;
    s.family = family;
    switch (family) {
    case family::F850:
        s.block = block95("SRV850**");
        s.query = {0x03, 0x01, 0x01, 0x00};
        break;
    case family::F855:
        s.block = block95("SRV855**");
        s.block[18] = 160; // PWM power 62.7 %
        s.block[54] = 30;  // ProPTL 3.0 s
        s.block[37] = 0x00;
        s.query = {0x04, 0x01, 0x01, 0x00};
        break;
    case family::F760:
        s.block = block95("SRV760**");
        s.query = {0x02, 0x01, 0x01, 0x00};
        break;
    case family::F438:
        // SysAmp 60, damping 40, sensitivity "High", neutral 0, PWM 200, MinPower 20, travel
        // 200, soft start on, overload levels, "Keep Position" on lost signal.
        s.block.assign(22, 0);
        put(s.block, 0, {60, 40, 28, 0, 240, 47, 200, 20, 200, 200, 10, 0});
        put(s.block, 12, {153, 20, 102, 80, 77, 160, 0, 0, 0x20, 0x5A});
        putName(s.ident.data(), "SRV438**");
        // 15 March 2024: year 24 in bits 15-9, month in bits 8-5, day in bits 4-0.
        s.ident[8] = static_cast<std::uint8_t>(((24 << 9) | (3 << 5) | 15) >> 8);
        s.ident[9] = static_cast<std::uint8_t>(((24 << 9) | (3 << 5) | 15) & 0xFF);
        s.ident[10] = 1;
        s.ident[11] = 5;
        s.query = {0xA5, 0x01, 0x00, 0x00};
        break;
    default:
        return std::nullopt;
    }
    s.factory = s.block;
    return s;
}

std::optional<std::vector<std::uint8_t>> SimServo::read(std::uint16_t address,
                                                        std::size_t n) const {
    auto slice = [&](const std::uint8_t* from, std::size_t size,
                     std::size_t at) -> std::optional<std::vector<std::uint8_t>> {
        if (at + n > size) return std::nullopt;
        return std::vector<std::uint8_t>(from + at, from + at + n);
    };
    if (family != family::F438) return slice(block.data(), block.size(), address);
    // Family 438 answers at two fixed selectors only.
    if (address == cmd::Ident438Address) return slice(ident.data(), ident.size(), 0);
    if (address == cmd::Image438Address) return slice(block.data(), block.size(), 0);
    return std::nullopt;
}

bool SimServo::write(std::uint16_t address, const std::uint8_t* data, std::size_t n) {
    if (family != family::F438) {
        if (address + n > block.size()) return false;
        std::copy_n(data, n, block.begin() + address);
        return true;
    }
    if (address != cmd::Frame438Address || n != cmd::Frame438Length || data[0] != 0xA9)
        return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= 21; ++i)
        sum = static_cast<std::uint8_t>(sum + data[i]);
    if (sum != data[22]) return false;
    std::copy_n(data + 1, 21, block.begin());
    return true;
}

std::uint8_t SimServo::restoreDefaults() {
    if (defaultAnswer == 0xAA) block = factory;
    return defaultAnswer;
}

} // namespace servo::sim
