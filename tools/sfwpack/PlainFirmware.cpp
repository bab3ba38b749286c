/*
 * Checks a plain firmware text line by line and rebuilds it for packing. splitLines cuts the text
 * into lines, each keeping its own break (CRLF, a lone CR or a lone LF). PreparePlainFirmware
 * refuses NUL and control characters and requires an "@" in the first line. Lines without a colon
 * pass unchanged, and colon lines are parsed as Intel HEX records whose count and checksum are
 * checked. All data records must sit under one upper address (set by the latest 02 or 04 record)
 * and end by FFFF. Data records of more than 16 bytes are rewritten as several records and counted
 * in the note. The first refused line stops the run with ok false.
 */
#include "PlainFirmware.h"

#include "base/Hex.h"
#include "firmware/FirmwareText.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace sfwpack {
namespace {

// Longer data records are split into records of this many bytes, as objcopy writes them.
constexpr std::size_t kSplitRecordData = 16;

struct Line {
    std::string body, end; // the text and its own line break
};

std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t at = 0;
    // A text ending in a break gives no empty last line: "x\n" is one line, and an empty text
    // gives none.
    while (at < text.size()) {
        const std::size_t brk = text.find_first_of("\r\n", at);
        Line l;
        if (brk == std::string::npos) {
            l.body = text.substr(at);
            at = text.size();
        } else {
            l.body = text.substr(at, brk - at);
            // Only CR followed by LF forms one break. "a\r\rb" gives the lines "a", "" and "b".
            const bool crlf = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
            l.end = crlf ? "\r\n" : std::string(1, text[brk]);
            at = brk + l.end.size();
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace

Prepared PreparePlainFirmware(const std::string& text) {
    Prepared p;
    const auto lines = splitLines(text);
    if (lines.empty()) {
        p.error = "line 1: the text is empty; it needs a header line with \"@\"";
        return p;
    }
    std::uint32_t upper = 0;
    std::optional<std::uint32_t> dataUpper;
    std::size_t dataUpperLine = 0;
    int longRecords = 0, madeRecords = 0;
    std::size_t firstLong = 0, lastLong = 0;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& body = lines[i].body;
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        // Returns p with the error set and ok still false, ending the whole check.
        auto refuse = [&](const std::string& why) {
            p.error = where + why;
            return p;
        };
        for (const char c : body) {
            const auto u = static_cast<unsigned char>(c);
            if (u == 0) return refuse("a NUL byte, which ends the text for the programmer");
            // Tab is the only control character allowed.
            if (u < 0x20 && u != '\t')
                return refuse("the control character 0x" + servo::HexByte(u));
        }
        if (i == 0) {
            if (body.find('@') == std::string::npos)
                return refuse("the header line has no \"@\"; the programmer stops at it");
            p.text += body + lines[i].end;
            continue;
        }
        if (body.find(':') == std::string::npos) {
            p.text += body + lines[i].end;
            continue;
        }
        if (body[0] != ':') return refuse("a \":\" inside a line that is no Intel HEX record");
        // At least 5 bytes are needed: count, two address bytes, type and checksum.
        const auto bytes = servo::ParseHexBytes(std::string_view(body).substr(1));
        if (!bytes || bytes->size() < 5)
            return refuse("not an Intel HEX record (it needs pairs of hexadecimal digits)");
        const std::size_t count = (*bytes)[0];
        // Example: ":02…" followed by three data bytes has 8 bytes rather than 7 and is refused.
        if (bytes->size() != count + 5)
            return refuse("the byte count " + servo::HexByte(static_cast<unsigned>(count)) +
                          " does not fit the record's " + std::to_string(bytes->size() - 5) +
                          " data bytes");
        unsigned sum = 0;
        for (const auto b : *bytes)
            sum += b;
        // All bytes, checksum included, must sum to 0 mod 256. For the bytes 01 00 00 00 the
        // checksum must be FF.
        if ((sum & 0xFFu) != 0) {
            unsigned without = 0;
            for (std::size_t k = 0; k + 1 < bytes->size(); ++k)
                without += (*bytes)[k];
            return refuse("wrong checksum " + servo::HexByte(bytes->back()) + " (it should be " +
                          servo::HexByte(0x100u - (without & 0xFFu)) + ")");
        }
        const auto address = static_cast<std::uint16_t>((*bytes)[1] << 8 | (*bytes)[2]);
        const std::uint8_t type = (*bytes)[3];
        const std::uint8_t* data = bytes->data() + 4;
        switch (type) {
        case 0x00: {
            // The first data record fixes the upper address. After an 04 record of 0001 (upper
            // 10000), data under a later 0002 is refused.
            if (!dataUpper) {
                dataUpper = upper;
                dataUpperLine = i + 1;
            } else if (*dataUpper != upper) {
                return refuse("data under a second upper address " + servo::HexNumber(upper, 8) +
                              " (the data from line " + std::to_string(dataUpperLine) +
                              " is under " + servo::HexNumber(*dataUpper, 8) +
                              "); the programmer sends 16-bit addresses only, so they would "
                              "be written over each other");
            }
            // FFF0 with 16 bytes reaches exactly 10000 and passes; with 32 bytes it reaches 10010
            // and is refused.
            if (address + count > 0x10000u) return refuse("the data runs past address FFFF");
            if (count <= kSplitRecordData) {
                p.text += body + lines[i].end;
                break;
            }
            ++longRecords;
            if (!firstLong) firstLong = i + 1;
            lastLong = i + 1;
            // Example: 40 bytes at 0100 become records at 0100, 0110 and 0120 holding 16, 16 and 8
            // bytes, which adds 3 to madeRecords.
            for (std::size_t at = 0; at < count; at += kSplitRecordData) {
                const std::size_t n = std::min(kSplitRecordData, count - at);
                p.text +=
                    servo::HexRecord(0x00, static_cast<std::uint16_t>(address + at), data + at, n) +
                    (lines[i].end.empty() ? std::string("\r\n") : lines[i].end);
                ++madeRecords;
            }
            // A split record on a last line without a break gets CRLF between its pieces; the
            // final CRLF is removed so the text still ends without a break.
            if (lines[i].end.empty()) p.text.resize(p.text.size() - 2);
            break;
        }
        case 0x02:
        case 0x04:
            if (count != 2) return refuse("an extended address record needs 2 data bytes");
            // Type 02 shifts by 4 and type 04 by 16, so 1000 in an 02 record and 0001 in an 04
            // record both give 10000.
            upper = (static_cast<std::uint32_t>(data[0]) << 8 | data[1]) << (type == 0x02 ? 4 : 16);
            p.text += body + lines[i].end;
            break;
        // These record types are kept as written and leave the upper address unchanged.
        case 0x01:
        case 0x03:
        case 0x05:
            p.text += body + lines[i].end;
            break;
        default:
            return refuse("unknown record type " + servo::HexByte(type));
        }
    }
    // The note names the first and last lines that were split and how many records they became.
    if (longRecords > 0)
        p.note = "split " + std::to_string(longRecords) + " record" +
                 (longRecords == 1 ? "" : "s") + " of more than 16 data bytes (lines " +
                 std::to_string(firstLong) + " to " + std::to_string(lastLong) + ") into " +
                 std::to_string(madeRecords) + " records of at most 16";
    p.ok = true;
    return p;
}

} // namespace sfwpack
