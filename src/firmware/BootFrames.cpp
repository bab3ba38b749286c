/*
 * Turns firmware text lines into 22-byte bootloader frames. An erase line ("$") supplies two
 * bytes, and a data record supplies an Intel HEX record whose fields and checksum are checked by
 * ParseRecord and ParseDataRecord. BuildEraseFrame and BuildWriteFrame put a mark byte first, then
 * the parsed fields, then random filler to the end of the frame. ScrambleFrame then XORs each byte
 * with the session key.
 */
#include "firmware/BootFrames.h"

#include "base/Hex.h"

#include <algorithm>

namespace servo {
namespace {

// Starts a frame as the bootloader expects it: 0xFF wherever nothing else is put.
BootFrameBytes blankFrame() {
    BootFrameBytes frame;
    frame.fill(0xFF);
    return frame;
}

// Overwrites every byte from index `from` through 21, in order, with one RandomByte each.
void fillFrom(BootFrameBytes& frame, std::size_t from, RandomPort& random) {
    for (std::size_t i = from; i < frame.size(); ++i)
        frame[i] = RandomByte(random);
}

} // namespace

std::optional<std::uint8_t> HexPairAt(const std::string& line, std::size_t pos) {
    // Positions count from 1, so pos 2 reads string indexes 1 and 2. The line must reach index
    // pos.
    if (pos < 1 || line.size() < pos + 1) return std::nullopt;
    return ParseHexByte(std::string_view(line).substr(pos - 1, 2));
}

bool IsEraseLine(const std::string& line) {
    return line.find('$') != std::string::npos;
}

bool IsDataRecord(const std::string& line) {
    // Indexes 7 and 8 are the record-type digits of ":LLAAAATT...", so only type 00 counts as
    // data.
    return line.find(':') != std::string::npos && line.size() >= 9 && line[7] == '0' &&
           line[8] == '0';
}

std::optional<std::array<std::uint8_t, 2>> ParseEraseLine(const std::string& line) {
    const auto a = HexPairAt(line, 2);
    const auto b = HexPairAt(line, 4);
    if (!a || !b) return std::nullopt;
    return std::array<std::uint8_t, 2>{*a, *b};
}

ParsedRecord ParseRecord(const std::string& line) {
    ParsedRecord out;
    // After the first character there must be at least two digits and an even number of them. ""
    // and ":" fail here, and so does ":1" (one digit).
    if (line.size() < 3 || (line.size() - 1) % 2 != 0) {
        // An odd digit left over is not a byte; a line too short holds no count.
        for (std::size_t i = 1; i < line.size(); ++i)
            if (HexDigitValue(line[i]) < 0) {
                out.fault = RecordFault::NotHex;
                return out;
            }
        out.fault = RecordFault::WrongLength;
        return out;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t pos = 2; pos < line.size(); pos += 2) {
        const auto b = HexPairAt(line, pos);
        if (!b) {
            out.fault = RecordFault::NotHex;
            return out;
        }
        bytes.push_back(*b);
    }
    const std::size_t count = bytes[0];
    // Count, two address bytes, type and checksum make the 5. For example, count 3 needs 8 bytes,
    // that is, 16 digits.
    if (bytes.size() != count + 5) {
        out.fault = RecordFault::WrongLength;
        return out;
    }
    DataRecord& r = out.record;
    r.count = bytes[0];
    r.address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    r.type = bytes[3];
    r.data.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(count));
    r.checksum = bytes.back();
    // A record with a wrong checksum is still returned filled, with the fault set.
    if (RecordChecksum(r) != r.checksum) out.fault = RecordFault::WrongChecksum;
    return out;
}

std::optional<DataRecord> ParseDataRecord(const std::string& line) {
    ParsedRecord parsed = ParseRecord(line);
    // Data beyond 17 bytes cannot fit after the 5 header bytes of a frame.
    if (parsed.fault != RecordFault::None || parsed.record.count > kMaxRecordData)
        return std::nullopt;
    return std::move(parsed.record);
}

std::uint8_t RecordChecksum(const DataRecord& record) {
    unsigned sum = record.count + (record.address >> 8) + (record.address & 0xFF) + record.type;
    for (std::uint8_t b : record.data)
        sum += b;
    // For example, count 1, address 0, type 0 and data 0x10 sum to 0x11, giving 0xEF. When the low
    // byte of the sum is 0, 0x100 narrows to 0.
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

std::optional<BootFrameBytes> BuildEraseFrame(const std::string& line, RandomPort& random) {
    const auto pair = ParseEraseLine(line);
    if (!pair) return std::nullopt;
    BootFrameBytes frame = blankFrame();
    frame[0] = kEraseFrameMark;
    frame[1] = (*pair)[0];
    frame[2] = (*pair)[1];
    // Bytes 3 to 21 become random filler.
    fillFrom(frame, 3, random);
    return frame;
}

std::optional<WriteFrame> BuildWriteFrame(const std::string& line, RandomPort& random) {
    const auto record = ParseDataRecord(line);
    if (!record) return std::nullopt;
    WriteFrame w;
    w.bytes = blankFrame();
    w.bytes[0] = kWriteFrameMark;
    w.bytes[1] = record->count;
    w.bytes[2] = static_cast<std::uint8_t>(record->address >> 8);
    w.bytes[3] = static_cast<std::uint8_t>(record->address & 0xFF);
    w.bytes[4] = record->type;
    std::copy(record->data.begin(), record->data.end(), w.bytes.begin() + 5);
    // The checksum itself is not sent: the bootloader answers with it.
    fillFrom(w.bytes, 5 + record->count, random);
    w.expectedAck = record->checksum;
    return w;
}

void ScrambleFrame(BootFrameBytes& frame, const BootSessionKey& key) {
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] ^= key[i];
}

} // namespace servo
