// The firmware text: lines, the header check, in-memory decryption; and the simulated
// bootloader's refusals.
#include "FirmwareTestKit.h"

#include "firmware/FirmwareFile.h"

#include <gtest/gtest.h>

using namespace fwtest;
using servo::HeaderVerdict;

namespace {

// CR, LF and CRLF each end one line, while LF followed by CR is two breaks. For example,
// "a\r\r\nb" splits into "a", then "" from the CR before the CRLF, then "b". A final break adds no
// empty line, and a zero byte ends the text.
TEST(FirmwareText, SplitsAtCrLfOrCrLfAndStopsAtZero) {
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {std::string("\0a", 2), {}},
    };
    for (const auto& c : cases) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.text.data());
        // The splitter takes bytes, so the string's characters are reinterpreted as uint8_t.
        EXPECT_EQ(servo::SplitFirmwareText(p, c.text.size()), c.lines)
            << testing::PrintToString(c.text);
    }
}

// Lines are counted from 1 over every kind of break, and the first fault wins; a control
// character counts before another fault on its own line.
TEST(FirmwareText, FaultsNameTheFirstBadLineAsAnEditorCountsIt) {
    struct Case {
        std::string text;
        std::optional<std::size_t> line; // empty: sound
    };
    // A header line that passes the check on its own.
    const std::string h = "$1234SV @";
    const Case cases[] = {
        {h, {}},
        {h + "\r\n\r\n$0800\r\n", {}},
        {h + "\r\n\r\n$08X0\r\n", 3},
        {h + "\r\r$08X0", 3},
        {h + "\n\r$08X0", 3},
        {h + "\r\n$0800\r\n\x01", 3},
        {h + "\n$08X0\n" + std::string(1, '\0'), 2},
        {h + "\n$08X0" + std::string(1, '\0'), 2},
        {h + "\t\n$0800\t\n\tnote", {}},
        {std::string("\x1b") + h, 1},
        {h + "\n:00000001FF\n:00000001FE\n:0000000", 3},
    };
    for (const auto& c : cases) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.text.data());
        const auto fault = servo::CheckFirmwareText(p, c.text.size());
        // Only the line number is compared; the fault's reason is printed when a case fails.
        EXPECT_EQ(fault ? std::optional(fault->line) : std::nullopt, c.line)
            << testing::PrintToString(c.text) << (fault ? ": " + fault->reason : "");
    }
}

// Servo family 850 named "SV-1234" unless a case says otherwise; bootloader identity 12 34.
TEST(FirmwareHeader, ComparesIdentityThenModelAndAsksOnlyWhenTheModelIsUnknown) {
    struct Case {
        const char* header;
        servo::ServoFamily family;
        const char* name;
        std::optional<bool> answer; // the warning is shown and answered
        HeaderVerdict verdict;
    };
    using F = servo::ServoFamily;
    const F known = servo::family::F850, none = servo::family::None;
    // The four digits after "$" must equal the identity bytes in order, so "$3412" is refused.
    // Model names compare without spaces and regardless of case, as "SV 1234" against "sv12 34"
    // shows.
    const Case cases[] = {
        {"$1234SV-1234 @", known, "SV-1234", {}, HeaderVerdict::GoOn},
        {"$1234SV 1234 @", known, "sv12 34", {}, HeaderVerdict::GoOn},
        {"$abcdSV-1234 @", known, "SV-1234", {}, HeaderVerdict::WrongIdentity},
        {"$1235SV-1234 @", known, "SV-1234", {}, HeaderVerdict::WrongIdentity},
        {"$3412SV-1234 @", known, "SV-1234", {}, HeaderVerdict::WrongIdentity},
        // No "@": a silent stop, before the identity is compared.
        {"$9999SV-1234", known, "SV-1234", {}, HeaderVerdict::Stop},
        {"$1234SV-1235 @", known, "SV-1234", {}, HeaderVerdict::WrongModel},
        {"$1234SV-1234 @", known, "", {}, HeaderVerdict::WrongModel},
        // An "@" among characters 6-13 is part of the model name.
        {"$1234AB@", known, "ab@", {}, HeaderVerdict::GoOn},
        {"$1234AB@", known, "AB", {}, HeaderVerdict::WrongModel},
        // A name of two characters is enough to compare, even with no family.
        {"$1234SV-1234 @", none, "SV", {}, HeaderVerdict::WrongModel},
        {"$1234SV-1234 @", none, "S", true, HeaderVerdict::GoOn},
        {"$1234SV-1234 @", none, "", false, HeaderVerdict::Declined},
        // Only the space is removed; a tab stays and makes the names differ.
        {"$1234SV\t1234 @", known, "SV1234", {}, HeaderVerdict::WrongModel},
        {"$12", known, "SV-1234", {}, HeaderVerdict::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " / " + c.name);
        ScriptedDialogs dialogs;
        // An answer is queued only when the case expects the warning, so an unexpected warning
        // finds nothing to answer.
        if (c.answer) dialogs.answers.push_back(*c.answer);
        const Lines lines = {c.header};
        EXPECT_EQ(servo::CheckFirmwareHeader(lines, {0x12, 0x34}, c.family, c.name, dialogs),
                  c.verdict);
        EXPECT_EQ(dialogs.warnings.size(), c.answer ? 1u : 0u);
    }
    ScriptedDialogs dialogs;
    // Identity digits may be written in lower case.
    const Lines lower = {"$abcdX @"};
    EXPECT_EQ(servo::CheckFirmwareHeader(lower, {0xAB, 0xCD}, known, "x@", dialogs),
              HeaderVerdict::GoOn)
        << "lower-case identity digits";
    // An empty list of lines is reported as damaged.
    EXPECT_EQ(servo::CheckFirmwareHeader({}, {0x12, 0x34}, known, "x", dialogs),
              HeaderVerdict::Damaged);
}

// The in-memory decryption gives what the file decryption gives, for every kind of file.
TEST(FirmwareDecryption, InMemoryMatchesTheFileDecryption) {
    // The files cover sound text, empty text, exactly 32 characters, one byte too many, the last
    // 16 bytes cut off, only 15 bytes, and a key one bit away.
    TempDir dir;
    const std::string text = joinLines(smallFirmware());
    packFirmware(text, dir / "fw.sfw");
    packFirmware("", dir / "empty.sfw");
    packFirmware(std::string(32, 'x'), dir / "blocks.sfw");
    const Bytes fw = readBytes(dir / "fw.sfw");
    Bytes longer = fw;
    longer.push_back(0);
    writeBytes(dir / "longer.sfw", longer);
    writeBytes(dir / "cut.sfw", Bytes(fw.begin(), fw.end() - 16));
    writeBytes(dir / "tiny.sfw", Bytes(fw.begin(), fw.begin() + 15));
    packFirmware(text, dir / "otherkey.sfw", kKeyFill ^ 1);

    // Every byte is kKeyFill, the same key that packFirmware uses by default.
    std::array<std::uint8_t, 16> key;
    key.fill(kKeyFill);
    servo::TXAes aes;
    const struct {
        const char* file;
        int result;
    } cases[] = {{"fw.sfw", servo::kDecOk},
                 {"empty.sfw", servo::kDecOk},
                 {"blocks.sfw", servo::kDecOk},
                 {"longer.sfw", servo::kDecBadSize},
                 {"cut.sfw", servo::kDecShort},
                 {"tiny.sfw", servo::kDecBadHeader},
                 {"otherkey.sfw", servo::kDecBadHeader}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = dir / (std::string(c.file) + ".txt");
        // The file decryption is the reference that the in-memory path must match, result code
        // included.
        ASSERT_EQ(aes.AESDecFile((dir / c.file).c_str(), out.c_str(), key.data()), c.result);
        const Bytes encrypted = readBytes(dir / c.file);
        // Pre-filled with one byte, so the check shows that AESDecMem leaves the buffer equal to
        // what the file decryption wrote, even on failure.
        Bytes plain = {0xEE};
        EXPECT_EQ(aes.AESDecMem(encrypted.data(), encrypted.size(), plain, key.data()), c.result);
        EXPECT_EQ(plain, readBytes(out));

        // A stale line that must be replaced on success and cleared on any failure.
        servo::FirmwareLines lines = {"stale"};
        EXPECT_EQ(servo::DecryptFirmwareFile(dir / c.file, kKeyFill, lines), c.result);
        const Bytes& p = plain;
        EXPECT_EQ(lines, c.result == servo::kDecOk ? servo::SplitFirmwareText(p.data(), p.size())
                                                   : servo::FirmwareLines{});
    }
    servo::FirmwareLines lines;
    // A missing file is its own result.
    EXPECT_EQ(servo::DecryptFirmwareFile(dir / "absent.sfw", kKeyFill, lines),
              servo::kDecCannotOpen);
    ASSERT_EQ(servo::DecryptFirmwareFile(dir / "fw.sfw", kKeyFill, lines), servo::kDecOk);
    EXPECT_EQ(lines, smallFirmware());
}

TEST(SimBootloader, AnswersOnlyItsOwnCommandsAndRefusesWhatItCannotUse) {
    auto settings = servo::Settings::parse(kSettingsText);
    auto boot = *servo::sim::SimBootloader::fromSettings(settings);
    // Builds a report with id 4, the command byte at 1, the payload length at 2 and the payload
    // from byte 3 on.
    auto request = [](std::uint8_t command, Bytes payload) {
        servo::ReportBytes r{};
        r[0] = 4;
        r[1] = command;
        r[2] = static_cast<std::uint8_t>(payload.size());
        std::copy(payload.begin(), payload.end(), r.begin() + 3);
        return r;
    };
    auto status = [&](const servo::ReportBytes& r) {
        auto a = boot.answer(r);
        // An unanswered request gives -1; otherwise the result is the status byte of the reply.
        return a ? int((*a)[1]) : -1;
    };
    EXPECT_EQ(status(request(0x8A, {})), -1) << "not a bootloader command";
    EXPECT_EQ(status(request(0x90, {0})), -1);
    EXPECT_EQ(status(request(0x80, {0x9A, 0x41, 0xC3, 0x08})), 0) << "wrong query pattern";
    EXPECT_EQ(status(request(0x82, Bytes(22))), 0) << "frame before any key exchange";
    EXPECT_EQ(status(request(0x83, {0x5E, 0x12, 0xF1})), 0) << "wrong leave pattern";
    EXPECT_EQ(status(request(0x81, Bytes(21))), 0) << "short challenge";
    // Refused requests do not count as queries, key exchanges or leaves.
    EXPECT_EQ(boot.queries() + boot.keyExchanges() + boot.leaves(), 0);

    boot.setVersion("V2.0");
    boot.setIdentity(0xAB, 0xCD);
    const auto q = *boot.answer(request(0x80, {0x9A, 0x41, 0xC3, 0x07}));
    // The query reply carries status 1, the four version characters from byte 5 and the two
    // identity bytes after them.
    EXPECT_EQ(Bytes(q.begin(), q.begin() + 11),
              (Bytes{4, 1, 0, 0, 0, 'V', '2', '.', '0', 0xAB, 0xCD}));

    // After a key exchange a write frame is answered with its record's checksum; after a
    // leave frames are refused until the next key exchange.
    const Bytes challenge(22, 0x11);
    const auto k = *boot.answer(request(0x81, challenge));
    Bytes frame = {0x3A, 2, 0x01, 0x00, 0, 0xAA, 0xBB};
    frame.resize(22, 0x42);
    // Each byte of the frame is XORed with the challenge byte and the reply byte k[5 + i], which
    // is the form the simulated bootloader expects.
    for (std::size_t i = 0; i < 22; ++i)
        frame[i] ^= challenge[i] ^ k[5 + i];
    const auto ack = *boot.answer(request(0x82, frame));
    EXPECT_EQ(ack[1], 1);
    // The reply carries the record's checksum: 2 + 1 + 0xAA + 0xBB = 360, 360 % 256 = 104, and
    // 0x100 - 104 = 152.
    EXPECT_EQ(ack[5], 0x100 - (2 + 1 + 0xAA + 0xBB) % 256);
    // The two data bytes are stored at address 0x100 and the byte after it.
    EXPECT_EQ(boot.flash(), (std::map<std::uint16_t, std::uint8_t>{{0x100, 0xAA}, {0x101, 0xBB}}));
    // The leave pattern is padded with zeros to 22 bytes.
    Bytes leave = {0x5E, 0x12, 0xF0};
    leave.resize(22);
    EXPECT_EQ(status(request(0x83, leave)), 1);
    // The same frame is refused after the leave, because no key exchange has followed it.
    EXPECT_EQ(status(request(0x82, frame)), 0);
    EXPECT_EQ(boot.leaves(), 1);
}

} // namespace
