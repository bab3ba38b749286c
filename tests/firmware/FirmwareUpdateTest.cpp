// The whole update behind "UPF", against a simulated bootloader.
#include "FirmwareTestKit.h"

#include <gtest/gtest.h>

#include "common/Process.h"

#include <map>
#include <string>

using namespace fwtest;
using servo::ReportBytes;
namespace cmd = servo::cmd;

namespace {

// These are the messages the tables below expect word for word. The bench's bootloader answers the
// boot query with V1.2 unless a row sets another version, so a healthy run logs kVersion first.
constexpr const char* kVersion = "Boot Version:V1.2";
constexpr const char* kUpdating = "Update....Don't Remove device!";
constexpr const char* kCheckConnect = "Error Update,please check connect.";
constexpr const char* kDamaged = "Error Update-03 Firmware file is damaged.";

// One row of the outcome table.
struct Outcome {
    const char* name;
    // Runs on a fresh Bench before the click, to script dialogs, faults and the chosen file.
    std::function<void(Bench&)> arrange;
    Lines lines;           // every line logged, progress figures included, in order
    bool leave;            // BootLeave sent
    bool timer;            // poll timer running afterwards
    servo::Outcome result; // what the update returns
};

TEST(FirmwareUpdate, EveryOutcomeLogsItsLinesLeavesAndSetsThePoll) {
    // The last column: what each row comes to for a front end. The bench's servo has not answered a
    // poll, so a bootloader that does not answer means no servo.
    using servo::Outcome::BadInput, servo::Outcome::Cancelled, servo::Outcome::Done,
        servo::Outcome::NoDevice, servo::Outcome::Refused;
    // The two rows that fail before the boot query neither leave nor keep polling. Rows that stop
    // after the query and before any erase frame send the leave and restart the poll. Once an
    // erase or write frame has failed, the leave is sent but the poll stays off. When the adapter
    // disappears, neither happens.
    const Outcome outcomes[] = {
        {"adapter not ready",
         [](Bench& b) { b.link.AdapterReady = false; },
         {"Error :Please check connect of module!"},
         false,
         false,
         NoDevice},
        {"poll busy after a failed tick",
         [](Bench& b) { b.link.PollBusy = true; },
         {"Error :Please check connect of module!"},
         false,
         false,
         NoDevice},
        {"boot query read fails",
         [](Bench& b) { b.adapter->failReadAfter.insert(cmd::BootQuery); },
         {"Boot Version:ERROR!"},
         true,
         true,
         NoDevice},
        {"boot query refused",
         [](Bench& b) { b.adapter->refuse.insert(cmd::BootQuery); },
         {"Boot Version:ERROR!"},
         true,
         true,
         NoDevice},
        {"version starts with lower-case v",
         [](Bench& b) { b.boot.setVersion("v1.2"); },
         {"Boot Version:ERROR!"},
         true,
         true,
         NoDevice},
        {"boot version too old",
         [](Bench& b) { b.boot.setVersion("V0.2"); },
         {"Boot Version:V0.2",
          "Boot Version is too old, Can't update.Please use v1.1 software to update."},
         true,
         true,
         Refused},
        // Nothing was erased: the bootloader is left and the poll goes on, without a line.
        {"file dialog cancelled",
         [](Bench& b) { b.files.answers.push_back(std::nullopt); },
         {kVersion},
         true,
         true,
         Cancelled},
        {"key exchange refused",
         [](Bench& b) {
             b.chooseFirmware(smallFirmware());
             b.adapter->refuse.insert(cmd::BootKeyExchange);
         },
         {kVersion, "Error Update-01 please check connect."},
         true,
         true,
         Refused},
        {"key exchange read fails",
         [](Bench& b) {
             b.chooseFirmware(smallFirmware());
             b.adapter->failReadAfter.insert(cmd::BootKeyExchange);
         },
         {kVersion, "Error Update-01 please check connect."},
         true,
         true,
         Refused},
        {"header without @",
         [](Bench& b) {
             // The header has no "@", so the file is refused as damaged before the key exchange.
             // The failing line is counted from 1.
             b.chooseFirmware({"$1234SV-1234", "$0800"});
         },
         {kVersion, kDamaged, "-->line 1: header line has no \"@\""},
         true,
         true,
         BadInput},
        {"identity differs",
         [](Bench& b) {
             // The header's identity bytes are 12 34, but the bootloader reports 12 35, which
             // gives error 1030.
             b.boot.setIdentity(0x12, 0x35);
             b.chooseFirmware(smallFirmware());
         },
         {kVersion, "Error 1030:Firmware is incorrect."},
         true,
         true,
         BadInput},
        {"model differs",
         [](Bench& b) {
             // The header names SV-1234 while the link reports SV-1235, which gives error 1031.
             b.link.ServoName = "SV-1235";
             b.chooseFirmware(smallFirmware());
         },
         {kVersion, "Error 1031:Firmware is incorrect."},
         true,
         true,
         BadInput},
        {"warning answered No",
         [](Bench& b) {
             // With no family and the name "S", the model cannot be matched, so a warning is
             // asked. The scripted No ends the update with 1032.
             b.link.Family = servo::family::None;
             b.link.ServoName = "S";
             b.chooseFirmware(smallFirmware());
             b.dialogs.answers.push_back(false);
         },
         {kVersion, "Error 1032:Firmware upgrade is terminated."},
         true,
         true,
         Cancelled},
        {"damaged file",
         [](Bench& b) {
             // "$08X0" fails the hexadecimal check on the second line.
             b.chooseFirmware({"$1234SV-1234 @", "$08X0"});
         },
         {kVersion, kDamaged, "-->line 2: erase line is not hexadecimal"},
         true,
         true,
         BadInput},
        {"erase frame not acknowledged",
         [](Bench& b) {
             b.chooseFirmware(smallFirmware());
             // Frame 1 is the header's erase, so no percentage is logged before the erase error.
             b.boot.nackFrame(1);
         },
         {kVersion, kUpdating, "Error Update-02 Erase error.", kCheckConnect},
         true,
         false,
         Refused},
        {"write frame not acknowledged",
         [](Bench& b) {
             b.chooseFirmware(smallFirmware());
             b.boot.nackFrame(3);
         },
         // The record's checksum is E2; the bootloader answers its complement.
         {kVersion, kUpdating, "0%", "25%", "Error Update-02 Write error.", "-->0x1d at 2 line",
          kCheckConnect},
         true,
         false,
         Refused},
        {"write acknowledgement lost",
         [](Bench& b) {
             b.chooseFirmware({"#1234SV-1234 @", record(0x0010, {1, 2, 3, 4})});
             b.adapter->failReadAfter.insert(cmd::BootFrame);
         },
         {kVersion, kUpdating, "0%", "Error Update-02 Write error.", "-->0x00 at 1 line",
          kCheckConnect},
         true,
         false,
         Refused},
        {"adapter removed while the warning is open",
         [](Bench& b) {
             b.link.Family = servo::family::None;
             b.link.ServoName = "";
             b.chooseFirmware(smallFirmware());
             b.dialogs.answers.push_back(true);
             // The hook runs while the warning is open, so the adapter is gone when the first
             // erase frame goes out. The leave cannot be sent and the poll stays off.
             b.dialogs.whileOpen = [&b] { b.link.AdapterReady = false; };
         },
         {kVersion, kUpdating, "Error Update-02 Erase error.", kCheckConnect},
         false,
         false,
         Refused},
        // The key exchange sends and reads nothing; only the first frame notices.
        {"adapter removed while the file dialog is open",
         [](Bench& b) {
             b.chooseFirmware(smallFirmware());
             b.files.whileOpen = [&b] { b.link.AdapterReady = false; };
         },
         {kVersion, kUpdating, "Error Update-02 Erase error.", kCheckConnect},
         false,
         false,
         Refused},
        {"all lines sent",
         [](Bench& b) { b.chooseFirmware(smallFirmware()); },
         {kVersion, kUpdating, "0%", "25%", "50%", "75%", "Success Update!"},
         true,
         true,
         Done},
    };
    // Each row gets its own Bench, so no state carries from one outcome to the next.
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.name);
        Bench b;
        o.arrange(b);
        EXPECT_EQ(b.update.imgUPFClick(), o.result) << servo::describe(o.result);
        EXPECT_EQ(b.pane.logged, o.lines);
        EXPECT_EQ(b.leaveSent(), o.leave);
        // Counts leave patterns the simulated bootloader recognised. This is separate from
        // leaveSent, which looks at what the update code sent.
        EXPECT_EQ(b.boot.leaves(), o.leave ? 1 : 0) << "the leave pattern reached the bootloader";
        EXPECT_EQ(b.timer.isEnabled(), o.timer);
        EXPECT_EQ(b.progress.finishes, 1) << "the progress display ends on every path";
        // Every scripted answer must be consumed, so a row cannot pass while skipping the dialog
        // it was written for.
        EXPECT_TRUE(b.files.answers.empty() && b.dialogs.answers.empty()) << "scripted, unused";
    }
}

TEST(FirmwareUpdate, SuccessWritesTheFlashAndLetsThePollMeetTheServoAfresh) {
    Bench b;
    // The poll is set idle and the servo marked present, so that the lines after the click can
    // show that success clears them.
    b.link.PollBusy = false;
    b.link.ServoPresent = true;
    b.link.ServoWasPresent = true;
    b.chooseFirmware(smallFirmware());
    b.update.imgUPFClick();

    ASSERT_EQ(b.pane.logged.back(), "Success Update!");
    EXPECT_EQ(b.pane.visible, (Lines{"75%", "Success Update!"}));
    // The small firmware has four lines, and the pane is repainted once per line.
    EXPECT_EQ(b.pane.repaintsAt.size(), 4u) << "one repaint per line of the file";
    // The header's identity bytes 12 34 are erased as well as the "$0800" line, and in that order.
    const std::vector<std::array<std::uint8_t, 2>> erased = {{0x12, 0x34}, {0x08, 0x00}};
    EXPECT_EQ(b.boot.erased(), erased);
    const std::map<std::uint16_t, std::uint8_t> flash = {
        {0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}};
    EXPECT_EQ(b.boot.flash(), flash);
    // After success, presence and family are reset so the next poll identifies the servo again.
    // The name is the one field kept.
    EXPECT_FALSE(b.link.ServoPresent);
    EXPECT_FALSE(b.link.ServoWasPresent);
    EXPECT_EQ(b.link.Family, servo::family::None);
    EXPECT_EQ(b.link.ServoName, "SV-1234") << "the name stays";
    // There are two erase frames and one write frame. The fourth line of the file sends nothing.
    EXPECT_EQ(b.adapter->commands(),
              (std::vector<std::uint8_t>{cmd::BootQuery, cmd::BootKeyExchange, cmd::BootFrame,
                                         cmd::BootFrame, cmd::BootFrame, cmd::BootLeave}));
    EXPECT_EQ(b.clock.pauses, std::vector<int>{5}) << "the only pause: after the boot query";
    ASSERT_EQ(b.files.calls.size(), 1u);
    EXPECT_EQ(b.files.calls[0].filter, "Servo config file(*.svo)|*.svo|Servo firewire "
                                       "file(*.sfw)|*.sfw|Servo config file(*.svc)|*.svc");
    // The file dialog gets this index together with the three-entry filter above.
    EXPECT_EQ(b.files.calls[0].index, 2);
    EXPECT_TRUE(b.dialogs.warnings.empty());
    ASSERT_FALSE(b.progress.steps.empty());
    // The progress display reaches 1.0 only with its last step.
    EXPECT_EQ(b.progress.steps.back().first, 1.0);
}

TEST(FirmwareUpdate, EraseFramesWaitLongerForTheirReplyThanOtherExchanges) {
    Bench b;
    b.chooseFirmware(smallFirmware());
    b.update.imgUPFClick();
    ASSERT_EQ(b.pane.logged.back(), "Success Update!");
    // Boot query, key exchange, two erase frames, one write frame, leave.
    const int quick = servo::readTimeout::kExchangeMs, erase = servo::readTimeout::kEraseMs;
    static_assert(servo::readTimeout::kEraseMs > servo::readTimeout::kExchangeMs);
    // Only the two erase frames get the longer timeout. The query, key exchange, write frame and
    // leave all use kExchangeMs.
    EXPECT_EQ(b.adapter->timeouts, (std::vector<int>{quick, quick, erase, erase, quick, quick}));
}

TEST(FirmwareUpdate, ReportsCarryThePatternsAndTheLeaveIsNotScrambled) {
    Bench b;
    b.chooseFirmware(smallFirmware());
    b.update.imgUPFClick();
    const auto& w = b.adapter->written;
    // The six reports are the query, the challenge, three frames and the leave.
    ASSERT_EQ(w.size(), 6u);
    auto head = [](const ReportBytes& r, std::size_t n) {
        return std::vector<std::uint8_t>(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // Byte 0 is 4, byte 1 the command and byte 2 the payload length. The payload here is the
    // settings' boot_query pattern, 9A 41 C3 07.
    EXPECT_EQ(head(w[0], 7), (std::vector<std::uint8_t>{4, 0x80, 4, 0x9A, 0x41, 0xC3, 0x07}));
    // The challenge: the first 22 draws, each below 255.
    std::vector<std::uint8_t> challenge = {4, 0x81, 22};
    for (std::uint32_t k = 0; k < 22; ++k)
        challenge.push_back(CountingRandom::byteOfDraw(k));
    EXPECT_EQ(head(w[1], 25), challenge);
    // The leave carries the boot_leave pattern 5E 12 F0 unchanged, unlike the frames that are
    // XORed with the session key.
    EXPECT_EQ(head(w[5], 6), (std::vector<std::uint8_t>{4, 0x83, 22, 0x5E, 0x12, 0xF0}));
    // All three frame reports declare a 22-byte payload, whatever the record size.
    for (std::size_t i = 2; i <= 4; ++i)
        EXPECT_EQ(head(w[i], 3), (std::vector<std::uint8_t>{4, 0x82, 22})) << i;
}

TEST(FirmwareUpdate, FramesReachTheBootloaderAsBuiltWithFillerFromTheRandomSource) {
    Bench b;
    b.chooseFirmware({"$1234SV-1234 @", "$0a1B", record(0x0123, {0xA0, 0xA1, 0xA2, 0xA3}),
                      record(0xFFF0, Bytes(16, 0x77)), record(0x2000, Bytes(17, 0x66))});
    b.update.imgUPFClick();
    ASSERT_EQ(b.pane.logged.back(), "Success Update!");

    std::uint32_t draw = 22; // after the challenge
    auto filler = [&draw](std::size_t n) {
        Bytes f;
        for (std::size_t i = 0; i < n; ++i)
            f.push_back(CountingRandom::byteOfDraw(draw++));
        return f;
    };
    auto frame = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    std::vector<Bytes> expected;
    // An erase frame is 0x0A followed by two bytes, then 19 filler bytes to fill the 22-byte
    // payload. The lower-case "$0a1B" is read as 0A 1B.
    expected.push_back(frame({0x0A, 0x12, 0x34}, filler(19)));
    expected.push_back(frame({0x0A, 0x0A, 0x1B}, filler(19)));
    // A write frame is 0x3A, the count, the address high and low bytes, a zero, and then the data.
    // Four data bytes make 9 bytes, leaving 13 for filler.
    expected.push_back(frame({0x3A, 4, 0x01, 0x23, 0, 0xA0, 0xA1, 0xA2, 0xA3}, filler(13)));
    Bytes sixteen = {0x3A, 16, 0xFF, 0xF0, 0};
    sixteen.insert(sixteen.end(), 16, 0x77);
    // 5 + 16 = 21 bytes, so exactly one filler byte is drawn.
    expected.push_back(frame(sixteen, filler(1)));
    Bytes seventeen = {0x3A, 17, 0x20, 0x00, 0};
    seventeen.insert(seventeen.end(), 17, 0x66);
    expected.push_back(seventeen); // no room for filler, nor for the checksum

    std::vector<Bytes> got;
    for (const auto& f : b.boot.frames())
        got.emplace_back(f.begin(), f.end());
    EXPECT_EQ(got, expected);
    // 22 challenge draws plus 19 + 19 + 13 + 1 + 0 filler bytes give 74 draws.
    EXPECT_EQ(b.random.draws, draw) << "no draw is wasted";

    // On the wire every frame is scrambled with challenge XOR the bootloader's reply.
    const auto& key = *b.boot.sessionKey();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // written[0] is the query and written[1] the challenge, so frame i is report 2 + i. Its
        // payload starts at byte 3, after the report id, command and length.
        const ReportBytes& r = b.adapter->written[2 + i];
        for (std::size_t k = 0; k < 22; ++k)
            ASSERT_EQ(r[3 + k], expected[i][k] ^ key[k]) << "frame " << i << " byte " << k;
    }
    // The 16-byte record at 0xFFF0 ends at the top of the 16-bit address space.
    EXPECT_EQ(b.boot.flash().at(0xFFFF), 0x77);
    // The three records cover 4 + 16 + 17 = 37 distinct addresses, none overlapping.
    EXPECT_EQ(b.boot.flash().size(), 4u + 16u + 17u);
}

TEST(FirmwareUpdate, WrongAcknowledgementStopsTheStreamAtThatFrame) {
    // Frames: 1 the header's erase, 2..4 three data records (lines 2 to 4, counted from 0).
    const Lines file = {"$1234SV-1234 @",
                        ":020000040800F2",
                        record(0x0000, {0x10, 0x11}),
                        record(0x0002, {0x12, 0x13}),
                        record(0x0004, {0x14, 0x15}),
                        ":00000001FF"};
    struct Case {
        int frame;
        Lines tail;          // the lines after the version and "Update...."
        std::size_t flashed; // bytes written before the refused frame
    };
    // The refusal reports the one's complement of the record's checksum. For record(0x0002, {0x12,
    // 0x13}) the sum is 0x29, the checksum 0xD7, and its complement 0x28. With six lines, line k
    // logs floor(k * 100 / 6): 0, 16, 33, 50.
    const Case cases[] = {
        {1, {"Error Update-02 Erase error.", kCheckConnect}, 0},
        {3,
         {"0%", "16%", "33%", "Error Update-02 Write error.", "-->0x28 at 3 line", kCheckConnect},
         2},
        {4,
         {"0%", "16%", "33%", "50%", "Error Update-02 Write error.", "-->0x2e at 4 line",
          kCheckConnect},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        Bench b;
        b.chooseFirmware(file);
        b.boot.nackFrame(c.frame);
        b.update.imgUPFClick();
        Lines expected = {kVersion, kUpdating};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(b.pane.logged, expected);
        // No frame follows the refused one.
        EXPECT_EQ(b.boot.frames().size(), static_cast<std::size_t>(c.frame)) << "none after it";
        EXPECT_EQ(b.boot.flash().size(), c.flashed);
        // Even after a refusal, the leave is the last command sent.
        EXPECT_EQ(b.adapter->commands().back(), cmd::BootLeave);
        EXPECT_FALSE(b.timer.isEnabled());
    }
}

TEST(FirmwareUpdate, DamagedFilesAreRefusedBeforeTheKeyExchange) {
    const std::string header = "$1234SV-1234 @";
    const std::string good = record(0x0010, {1, 2, 3, 4});
    std::string badChecksum = good;
    // Flips the last hex digit between '0' and '1', so the character changes whatever it was. Here
    // the E2 checksum becomes E0.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::function<void(Bench&)> arrange;
        const char* fault; // the line after the damaged-file error
    };
    // These wrappers defer choosing the file until the case's Bench exists.
    auto text = [](std::string t) { return [t](Bench& b) { b.chooseFirmwareText(t); }; };
    auto lines = [](Lines l) { return [l](Bench& b) { b.chooseFirmware(l); }; };
    // A packed file must decrypt as whole 16-byte blocks under the settings' key. A foreign key, a
    // missing last block and one extra byte each break that.
    const char* notWhole = "-->line 1: file does not decrypt whole";
    // The NUL cases build their strings with an explicit length, 12 and 27, because a literal
    // alone would end at the zero byte. The bell is split as "\x07" + "0", because "\x070" would
    // be read as one escape. A record at 0xFFFE with three bytes would reach 0x10000, past the
    // 16-bit space.
    const Case cases[] = {
        {"made with another key",
         [&](Bench& b) {
             packFirmware(joinLines(smallFirmware()), b.dir / "other.sfw", kKeyFill + 1);
             b.files.answers.push_back(b.dir / "other.sfw");
         },
         notWhole},
        {"last block cut off",
         [&](Bench& b) {
             const std::string path = b.chooseFirmware(smallFirmware());
             Bytes bytes = readBytes(path);
             writeBytes(path, Bytes(bytes.begin(), bytes.end() - 16));
         },
         notWhole},
        {"one byte appended",
         [&](Bench& b) {
             const std::string path = b.chooseFirmware(smallFirmware());
             Bytes bytes = readBytes(path);
             bytes.push_back(0);
             writeBytes(path, bytes);
         },
         notWhole},
        {"file does not exist", [](Bench& b) { b.files.answers.push_back(b.dir / "none.sfw"); },
         "-->line 1: file cannot be read"},
        {"no line at all", text(""), "-->line 1: file holds no text"},
        {"text starts with a zero byte", text(std::string("\0$1234SV @\r\n", 12)),
         "-->line 1: NUL byte in the text"},
        {"text ends at a zero byte", text(std::string("$1234SV-1234 @\r\n$0800\0$ZZ\r\n", 27)),
         "-->line 2: NUL byte in the text"},
        {"a control character", text(header + "\n" + good + "\n$08\x07" + "0\n"),
         "-->line 3: control character in the text"},
        {"header identity not hexadecimal", lines({"$12G4SV-1234 @", good}),
         "-->line 1: header identity bytes are not hexadecimal"},
        {"header too short for its identity", lines({"$123", good}),
         "-->line 1: header identity bytes are not hexadecimal"},
        {"header without @", lines({"$1234SV-1234", good}), "-->line 1: header line has no \"@\""},
        {"erase line not hexadecimal", lines({header, "$08X0", good}),
         "-->line 2: erase line is not hexadecimal"},
        {"erase line too short", lines({header, "$08"}),
         "-->line 2: erase line is not hexadecimal"},
        {"data record not hexadecimal", lines({header, ":04001000010203Z4E2"}),
         "-->line 2: record is not hexadecimal"},
        {"data record with a wrong checksum", lines({header, good, badChecksum}),
         "-->line 3: checksum is wrong"},
        {"end record with a wrong checksum", lines({header, good, ":00000001FE"}),
         "-->line 3: checksum is wrong"},
        {"address record with a wrong checksum", lines({header, ":020000040800F3", good}),
         "-->line 2: checksum is wrong"},
        {"data record with 18 data bytes", lines({header, record(0x0010, Bytes(18, 1))}),
         "-->line 2: record holds more than 17 data bytes"},
        {"data record without its checksum", lines({header, good.substr(0, good.size() - 2)}),
         "-->line 2: record length does not match its byte count"},
        {"data record with a byte beyond its checksum", lines({header, good + "00"}),
         "-->line 2: record length does not match its byte count"},
        {"data record with a stray character", lines({header, good + "0"}),
         "-->line 2: record length does not match its byte count"},
        {"damage only in the last line", lines({header, "$0800", good, good + " "}),
         "-->line 4: record is not hexadecimal"},
        {"data record running past FFFF", lines({header, good, record(0xFFFE, {1, 2, 3})}),
         "-->line 3: record runs past FFFF"},
        // 16-bit frames would write the second address's data over the first's.
        {"data under a second upper address",
         lines({header, good, ":020000040800F2", "$0800", record(0x0020, {5})}),
         "-->line 5: data under a second upper address"},
        {"data under a second segment address",
         lines({header, ":020000021000EC", good, ":020000022000DC", record(0x0020, {5})}),
         "-->line 5: data under a second upper address"},
        {"address record of three bytes", lines({header, ":03000004080000F1", good}),
         "-->line 2: address record does not hold two bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        c.arrange(b);
        b.update.imgUPFClick();
        EXPECT_EQ(b.pane.logged, (Lines{kVersion, kDamaged, c.fault}));
        // A damaged file is caught after the boot query, so the key exchange is never sent. Only
        // the query and the leave reach the adapter.
        EXPECT_EQ(b.adapter->commands(),
                  (std::vector<std::uint8_t>{cmd::BootQuery, cmd::BootLeave}));
        EXPECT_TRUE(b.boot.frames().empty());
        EXPECT_TRUE(b.boot.erased().empty());
        EXPECT_TRUE(b.boot.flash().empty());
        // Nothing was erased, so the poll is running again.
        EXPECT_TRUE(b.timer.isEnabled());
    }
}

TEST(FirmwareUpdate, UnusualButSoundFilesGoThrough) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t frames;
    };
    // The lower-case record checks out: 04 + 10 + AA + BB + CC + DD sums to 0x322, whose low byte
    // 22 has the complement DE.
    const Case cases[] = {
        // One line without a break: the header alone, sent as an erase frame.
        {"header only", "$1234SV-1234 @", 1},
        {"lower-case digits", "$1234sv-1234 @\n" + std::string(":04001000aabbccddde\n"), 2},
        {"LF and CR breaks, empty lines", "$1234SV-1234 @\n\n$0800\r:00000001FF\r\n", 2},
        {"header without $ is no erase line", "#1234SV-1234 @\r\n$0800\r\n", 1},
        {"tabs in the text", "$1234SV-1234 @\t\n$0800\n\tnote\n", 2},
        // One upper address for the whole file, as objcopy writes a flash base.
        {"one upper address",
         "$1234SV-1234 @\n:020000040800F2\n:0400100010111213A6\n"
         ":020000040800F2\n:00000001FF\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.chooseFirmwareText(c.text);
        b.update.imgUPFClick();
        EXPECT_EQ(b.pane.logged.back(), "Success Update!");
        // Only "$" lines and data records send frames. A "#" header, address records, end records,
        // empty lines and a stray text line add none.
        EXPECT_EQ(b.boot.frames().size(), c.frames);
    }
}

TEST(FirmwareUpdate, UnknownModelAsksTheUserAndYesGoesOn) {
    Bench b;
    b.link.Family = servo::family::None;
    b.link.ServoName = "";
    // The header "$1234SV 1234@" has a space in its model, and the warning shows it as "SV1234@"
    // with the space gone.
    b.chooseFirmware({"$1234SV 1234@", "$0800"});
    // The scripted Yes lets the update go on despite the unknown model.
    b.dialogs.answers.push_back(true);
    b.update.imgUPFClick();
    ASSERT_EQ(b.dialogs.warnings.size(), 1u);
    EXPECT_EQ(b.dialogs.warnings[0].text,
              "Unable to determine the current module model.The firmware you currently select is "
              "suitable for module [ SV1234@ ].If you select an inappropriate firmware to update "
              "to the current module, it may cause damage.Please select YES to update, else "
              "please choose No.");
    // The warning's offsets are checked as given, 170 and 200.
    EXPECT_EQ(b.dialogs.warnings[0].dx, 170);
    EXPECT_EQ(b.dialogs.warnings[0].dy, 200);
    EXPECT_EQ(b.pane.logged.back(), "Success Update!");
    // Both the header's identity bytes and "$0800" are erased after the Yes.
    EXPECT_EQ(b.boot.erased().size(), 2u);
}

TEST(FirmwareUpdate, TwoHundredLinesShowZeroToNinetyNinePercent) {
    Lines file = {"$1234SV-1234 @"};
    // The header plus 199 one-byte records make 200 lines.
    for (int i = 1; i < 200; ++i)
        file.push_back(record(static_cast<std::uint16_t>(i), {static_cast<std::uint8_t>(i)}));
    Bench b;
    b.chooseFirmware(file);
    b.update.imgUPFClick();

    Lines expected = {kVersion, kUpdating};
    // Line k logs floor(k * 100 / 200), so each percentage from 0 to 99 appears twice, once for
    // each of two consecutive lines.
    for (int p = 0; p < 100; ++p) {
        expected.push_back(std::to_string(p) + "%");
        expected.push_back(std::to_string(p) + "%");
    }
    expected.push_back("Success Update!");
    EXPECT_EQ(b.pane.logged, expected);
    EXPECT_EQ(b.pane.visible, (Lines{"99%", "Success Update!"}));
    EXPECT_EQ(b.boot.flash().size(), 199u);
    // The progress port follows the same count, below 1 until the end.
    std::size_t streamed = 0;
    for (const auto& [fraction, step] : b.progress.steps)
        if (step == "Writing the firmware") {
            // Before each line is streamed, the fraction is the count of lines already streamed
            // out of 200, so the last one is 199/200.
            EXPECT_DOUBLE_EQ(fraction, streamed / 200.0);
            ++streamed;
        }
    EXPECT_EQ(streamed, 200u);
}

TEST(FirmwareUpdate, AdaptersMarked12AreSwitchedAroundTheUpdateOfAnUnknownServo) {
    struct Case {
        const char* name;
        const char* product;
        servo::ServoFamily family;
        bool failFrame;
        std::vector<std::uint8_t> switches; // byte 2 of each 0x90 report, in order
    };
    const Case cases[] = {
        {"unknown servo, success", "Servo Adapter V1.2", servo::family::None, false, {0, 1}},
        {"unknown servo, failed frame", "1.2", servo::family::None, true, {0}},
        {"known servo", "Servo Adapter V1.2", servo::family::F850, false, {}},
        {"other adapter", "Servo Adapter V1.3", servo::family::None, false, {}},
    };
    bool shift = false; // alternates, so the Read is seen to get the click's Shift state
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shift = !shift;
        Bench b;
        b.adapter->product = c.product;
        b.link.Family = c.family;
        // An empty name together with no family leaves the servo unknown.
        if (c.family == servo::family::None) b.link.ServoName = "";
        // Read identifies the servo, so no warning is needed.
        b.onRead = [&b] {
            b.link.Family = servo::family::F850;
            b.link.ServoName = "SV-1234";
        };
        // Only the "other adapter" row needs a scripted Yes. It switches nothing and runs no Read,
        // so the servo stays unknown and the warning is asked.
        if (c.family == servo::family::None && c.switches.empty())
            b.dialogs.answers.push_back(true);
        b.chooseFirmware(smallFirmware());
        // Frame 2 is the "$0800" erase. Refusing it ends the update before the switch back.
        if (c.failFrame) b.boot.nackFrame(2);
        b.update.imgUPFClick(shift);

        std::vector<std::uint8_t> switches;
        std::vector<std::size_t> at;
        const auto& w = b.adapter->written;
        // Collects byte 2 of every adapter configuration report, with its position, to check both
        // the values and their order.
        for (std::size_t i = 0; i < w.size(); ++i)
            if (w[i][1] == cmd::AdapterConfigWrite) {
                switches.push_back(w[i][2]);
                at.push_back(i);
            }
        EXPECT_EQ(switches, c.switches);
        // Read runs exactly when the adapter was switched.
        EXPECT_EQ(b.readRuns, c.switches.empty() ? 0 : 1);
        if (!c.switches.empty()) {
            EXPECT_EQ(at[0], 0u) << "the switch comes first";
            EXPECT_EQ(b.reportsBeforeRead, 1u) << "Read runs after the switch";
            EXPECT_EQ(b.readShift, shift) << "with the Shift state of the click";
            EXPECT_EQ(w[1][1], cmd::BootQuery) << "and before the boot query";
        }
        if (c.switches.size() == 2) {
            // The switch back is the second-to-last report, right before the leave.
            EXPECT_EQ(at[1], w.size() - 2) << "switched back just before the leave";
            EXPECT_EQ(w.back()[1], cmd::BootLeave);
        }
        EXPECT_EQ(b.pane.logged.back(), c.failFrame ? kCheckConnect : "Success Update!");
    }
}

TEST(FirmwareUpdate, MissingOrMalformedSettingsRefuseBeforeAnythingIsSent) {
    struct Case {
        const char* settings;
        const char* named;
    };
    // The first case lacks key_fill and the second gives boot_query three bytes instead of four.
    // The third has "G0" in boot_leave. The empty settings name all three keys.
    const Case cases[] = {
        {"[firmware]\nboot_query = 9A 41 C3 07\nboot_leave = 5E 12 F0\n", "key_fill"},
        {"[firmware]\nkey_fill = 0x3C\nboot_query = 9A 41 C3\nboot_leave = 5E 12 F0\n",
         "boot_query"},
        {"[firmware]\nkey_fill = 0x3C\nboot_query = 9A 41 C3 07\nboot_leave = 5E 12 G0\n",
         "boot_leave"},
        {"", "key_fill, boot_query, boot_leave"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Bench b;
        b.settings = servo::Settings::parse(c.settings);
        b.update.imgUPFClick();
        ASSERT_EQ(b.pane.logged.size(), 1u);
        const std::string& line = b.pane.logged[0];
        EXPECT_EQ(line.rfind("Error Update: no valid ", 0), 0u) << line;
        EXPECT_NE(line.find(std::string(c.named) + " in [firmware] of servoprog.ini"),
                  std::string::npos)
            << line;
        // key_fill is 0x3C in the valid settings, so the error must not echo it.
        EXPECT_EQ(line.find("3C"), std::string::npos) << "no setting's value is shown";
        // The settings are checked before any report is written, so the adapter sees nothing.
        EXPECT_TRUE(b.adapter->written.empty());
        EXPECT_TRUE(b.timer.isEnabled()) << "nothing happened: the poll goes on";
        EXPECT_EQ(b.progress.finishes, 1);
    }
}

// A firmware file made the way firmware files are made: objcopy turns a binary into Intel
// HEX with an extended-address record and an end-of-file record, the cipher component packs
// it with the settings' key, and the update flashes it.
TEST(FirmwareUpdate, IntelHexFromObjcopyIsFlashedByteForByte) {
    TempDir work;
    // 0x10000 bytes fill the whole 16-bit range under the one upper address 0x0800.
    Bytes image(0x10000);
    std::uint32_t seed = 7;
    for (auto& x : image) {
        // A linear congruential step, with the top byte of each state used as the image byte.
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<std::uint8_t>(seed >> 24);
    }
    writeBytes(work / "image.bin", image);
#ifdef _WIN32
    // No objcopy here: the same records from the test's writer (checked against objcopy on
    // Linux).
    const std::string hexText = testproc::intelHex(image, 0x08000000);
#else
    // stderr is merged into the output so that a failing objcopy shows its message in the
    // assertion.
    const std::string command = "objcopy -I binary -O ihex --change-addresses 0x08000000 " +
                                testproc::quote((work / "image.bin").string()) + " " +
                                testproc::quote((work / "image.hex").string()) + " 2>&1";
    const testproc::Output made = testproc::run(command);
    ASSERT_EQ(made.code, 0) << command << "\n" << made.out;
    const Bytes hex = readBytes(work / "image.hex");
    const std::string hexText(hex.begin(), hex.end());
#endif
    ASSERT_NE(hexText.find(":020000040800F2"), std::string::npos) << "extended address 0x0800";
    ASSERT_NE(hexText.find(":00000001FF"), std::string::npos) << "end of file";

    Bench b;
    // Two erase lines, "$0800" and "$0801", precede the hex, and the header's identity bytes 12 34
    // are erased first.
    b.chooseFirmwareText("$1234SV-1234 @\r\n$0800\r\n$0801\r\n" + hexText);
    b.update.imgUPFClick();
    ASSERT_EQ(b.pane.logged.back(), "Success Update!");
    const std::vector<std::array<std::uint8_t, 2>> erased = {
        {0x12, 0x34}, {0x08, 0x00}, {0x08, 0x01}};
    EXPECT_EQ(b.boot.erased(), erased);
    const auto& flash = b.boot.flash();
    // Every 16-bit address holds its image byte, so the flash map has exactly 0x10000 entries.
    ASSERT_EQ(flash.size(), image.size());
    for (std::size_t a = 0; a < image.size(); ++a)
        ASSERT_EQ(flash.at(static_cast<std::uint16_t>(a)), image[a]) << "address " << a;
}

} // namespace
