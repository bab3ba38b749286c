// The lines of a firmware text as the bootloader sees them: erase lines and Intel HEX data
// records, turned into 22-byte frames and scrambled with the session key of one update.
#pragma once

#include "base/Ports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace servo {

constexpr std::size_t kBootFrameSize = 22;
using BootFrameBytes = std::array<std::uint8_t, kBootFrameSize>;
// key[i] = challenge[i] XOR reply[i] of the key exchange.
using BootSessionKey = std::array<std::uint8_t, kBootFrameSize>;

constexpr std::uint8_t kEraseFrameMark = 0x0A;
constexpr std::uint8_t kWriteFrameMark = 0x3A; // ':'
constexpr std::uint8_t kEraseAck = 0x55;
// A frame carries at most this many data bytes of a record: mark, count, address (2), type,
// data fill the 22 bytes.
constexpr std::size_t kMaxRecordData = kBootFrameSize - 5;

// The two hexadecimal digits at characters pos and pos+1 of line, counted from 1 (either
// case). Empty when the line is too short or a digit is not hexadecimal.
std::optional<std::uint8_t> HexPairAt(const std::string& line, std::size_t pos);

// A line with "$" anywhere is an erase line.
bool IsEraseLine(const std::string& line);
// A line with ":" anywhere and "00" at characters 8-9 is a data record.
bool IsDataRecord(const std::string& line);

// The two bytes of an erase line (characters 2-3 and 4-5); empty when they are not hexadecimal.
std::optional<std::array<std::uint8_t, 2>> ParseEraseLine(const std::string& line);

// An Intel HEX data record, read from character 2 of its line.
struct DataRecord {
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
    std::uint8_t checksum = 0;
};
// An Intel HEX record of any type, read from character 2 of its line, and what is wrong
// with it, if anything (record is then filled only as far as it could be read).
enum class RecordFault { None, NotHex, WrongLength, WrongChecksum };
struct ParsedRecord {
    DataRecord record;
    RecordFault fault = RecordFault::None;
};
ParsedRecord ParseRecord(const std::string& line);

// The record of a data-record line. Empty unless every character after the first is a
// hexadecimal digit, the digits are exactly count + 5 bytes, the count is at most
// kMaxRecordData and the checksum is correct.
std::optional<DataRecord> ParseDataRecord(const std::string& line);

// The two's complement of the byte sum of count, address, type and data.
std::uint8_t RecordChecksum(const DataRecord& record);

// Frames before scrambling. Filler bytes are drawn from random, each next() % 255, in the
// order of the bytes they fill.
std::optional<BootFrameBytes> BuildEraseFrame(const std::string& line, RandomPort& random);
struct WriteFrame {
    BootFrameBytes bytes{};
    std::uint8_t expectedAck = 0; // the record's checksum
};
std::optional<WriteFrame> BuildWriteFrame(const std::string& line, RandomPort& random);

// Each byte i XOR key[i]; applying it twice gives the frame back.
void ScrambleFrame(BootFrameBytes& frame, const BootSessionKey& key);

// A pseudo-random byte in 0..254.
inline std::uint8_t RandomByte(RandomPort& random) {
    return static_cast<std::uint8_t>(random.next() % 255);
}

} // namespace servo
