// The sfwpack tool, run as a process.
#include "base/Hex.h"
#include "crypto/XAes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "common/Process.h"

using cryptotest::Bytes;
using cryptotest::readFile;
using cryptotest::writeFile;
namespace fs = std::filesystem;

namespace {

struct ProcResult {
    int exitCode;
    std::string output; // stdout and stderr together
};

using testproc::quote;

// Appends "2>&1" so stderr is folded into stdout, and every error message can be searched for in
// output.
ProcResult run(const std::string& command) {
    const testproc::Output o = testproc::run(command + " 2>&1");
    return {o.code, o.out};
}

// Each argument is quoted on its own, so a path containing spaces stays a single argument to the
// tool.
ProcResult sfwpack(const std::vector<std::string>& args) {
    std::string cmd = testproc::program(SFWPACK_PATH);
    for (const auto& a : args)
        cmd += " " + quote(a);
    return run(cmd);
}

// Each test gets a fresh temporary directory holding settings.ini (key_fill 0x3C) and fw.txt.
// fw.txt is a header line followed by the Intel HEX records of a 3000-byte pattern, and plain
// holds its exact bytes.
class Sfwpack : public ::testing::Test {
protected:
    // Must equal the key_fill value written by SetUp, because the tests build the 16-byte key from
    // it to decrypt outputs themselves.
    static constexpr std::uint8_t kFill = 0x3C;

    void SetUp() override {
        writeSettings("settings.ini", "[firmware]\nkey_fill = 0x3C\n");
        // A real Intel HEX text made from a generated binary, behind a firmware header.
        writeFile(dir / "image.bin", cryptotest::pattern(3000, 11));
#ifdef _WIN32
        // No objcopy here: the same records from the test's writer (checked against objcopy
        // on Linux).
        const std::string text = testproc::intelHex(cryptotest::pattern(3000, 11));
        const Bytes records(text.begin(), text.end());
#else
        // objcopy turns the raw binary into Intel HEX text. If it fails, SetUp stops and shows
        // objcopy's own output.
        const ProcResult hex =
            run("objcopy -I binary -O ihex " + quote(p("image.bin")) + " " + quote(p("image.hex")));
        ASSERT_EQ(hex.exitCode, 0) << hex.output;
        const Bytes records = readFile(dir / "image.hex");
#endif
        // 3000 data bytes take at least 6000 hex digits, before any record overhead, so fewer
        // bytes mean the conversion went wrong.
        ASSERT_GT(records.size(), 6000u);
        // The header line must contain "@", since pack refuses a first line without it (see
        // RefusesWhatTheProgrammerRefusesNamingTheLine).
        const std::string head = "$0A1BSV-1234 @\r\n";
        plain.assign(head.begin(), head.end());
        plain.insert(plain.end(), records.begin(), records.end());
        writeFile(dir / "fw.txt", plain);
    }

    std::string p(const std::string& name) const {
        return (dir / name).string();
    }
    void writeSettings(const std::string& name, const std::string& text) const {
        writeFile(dir / name, Bytes(text.begin(), text.end()));
    }
    ProcResult withSettings(std::vector<std::string> args,
                            const std::string& settings = "settings.ini") {
        args.insert(args.begin(), {"--settings", p(settings)});
        return sfwpack(args);
    }

    cryptotest::TempDir dir;
    Bytes plain;
};

// Packs fw.txt, decrypts the result with the library directly, then opens it with the tool. Both
// must give back plain exactly, so sfwpack writes the same file format that TXAes reads.
TEST_F(Sfwpack, PacksAndOpensIntelHexTextByteForByte) {
    ProcResult r = withSettings({"pack", p("fw.txt"), p("fw.sfw")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The output is one 16-byte header block plus the text zero-padded to whole blocks. For
    // example, 6100 bytes of text give 16 + 16 * 382 = 6128.
    EXPECT_EQ(fs::file_size(dir / "fw.sfw"), 16 + 16 * ((plain.size() + 15) / 16));

    // The file opens with 16 bytes of the settings' fill byte, as the programmer opens it.
    servo::TXAes aes;
    // The key is sixteen copies of the fill byte from the settings.
    const Bytes key(16, kFill);
    EXPECT_EQ(aes.AESDecFile(p("fw.sfw").c_str(), p("lib.txt").c_str(), key.data()), servo::kDecOk);
    EXPECT_EQ(readFile(dir / "lib.txt"), plain);

    r = withSettings({"open", p("fw.sfw"), p("back.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir / "back.txt"), plain);
    // The fill byte would show up as "3C" if the key were printed, so its absence means the output
    // keeps the key to itself.
    EXPECT_EQ(r.output.find("3C"), std::string::npos); // says nothing about the key
}

// Neither run passes --settings, yet both must succeed and round-trip, so the tool finds a
// settings file without being told where it is.
TEST_F(Sfwpack, FindsSettingsBesideItself) {
    ASSERT_EQ(sfwpack({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    ProcResult r = sfwpack({"open", p("fw.sfw"), p("back.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir / "back.txt"), plain);
}

TEST_F(Sfwpack, BadArgumentsShowUsage) {
    // Missing operands, one operand too many, an unknown command, an unknown option before the
    // command, and a trailing --settings with no value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"pack"},
        {"pack", p("fw.txt")},
        {"pack", p("fw.txt"), p("a"), p("b")},
        {"seal", p("fw.txt"), p("a")},
        {"--key", "1", "pack", p("fw.txt"), p("a")},
        {"pack", p("fw.txt"), p("a"), "--settings"},
    };
    for (const auto& args : cases) {
        const ProcResult r = sfwpack(args);
        EXPECT_NE(r.exitCode, 0) << testing::PrintToString(args);
        EXPECT_NE(r.output.find("usage: sfwpack"), std::string::npos) << r.output;
    }
    // No case may create the output path "a", not even the cases where it appears as an argument.
    EXPECT_FALSE(fs::exists(dir / "a"));
    // --help prints the same usage text as the error cases but exits 0.
    const ProcResult help = sfwpack({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: sfwpack"), std::string::npos);
}

TEST_F(Sfwpack, NeverWritesOverItsInput) {
    fs::create_directory(dir / "sub");
    // A hard link is another name for the same file, so refusal has to compare files rather than
    // spelled paths.
    fs::create_hard_link(dir / "fw.txt", dir / "hard.txt");
    ASSERT_EQ(withSettings({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    const Bytes packed = readFile(dir / "fw.sfw");
    // Each output names the input under another spelling: the same path, a detour through sub/..,
    // the hard link, and a "./" prefix on open.
    std::vector<std::vector<std::string>> cases = {
        {"pack", p("fw.txt"), p("fw.txt")},
        {"pack", p("fw.txt"), p("sub/../fw.txt")},
        {"pack", p("fw.txt"), p("hard.txt")},
        {"open", p("fw.sfw"), p("./fw.sfw")},
    };
    // Symbolic links need a privilege on Windows (and are missing under Wine).
    std::error_code ec;
    // Passing ec makes a failure set ec instead of throwing, and then the symlink cases are left
    // out.
    fs::create_symlink(dir / "fw.txt", dir / "link.txt", ec);
    if (!ec) {
        cases.push_back({"pack", p("fw.txt"), p("link.txt")});
        // Input through the symbolic link, output through the hard link: both names resolve to
        // fw.txt.
        cases.push_back({"pack", p("link.txt"), p("hard.txt")});
    }
    for (const auto& args : cases) {
        const ProcResult r = withSettings(args);
        EXPECT_NE(r.exitCode, 0) << testing::PrintToString(args);
        EXPECT_NE(r.output.find("is the input"), std::string::npos) << r.output;
    }
    // After every refusal, the input and the earlier output are unchanged byte for byte.
    EXPECT_EQ(readFile(dir / "fw.txt"), plain);
    EXPECT_EQ(readFile(dir / "fw.sfw"), packed);
}

TEST_F(Sfwpack, MissingOrMalformedKeyFillIsAnError) {
    // Four bad settings files: key_fill absent, key_fill under another section, a value too big
    // for a byte, and a word instead of a number.
    writeSettings("nofill.ini", "[firmware]\nother = 1\n");
    writeSettings("elsewhere.ini", "[links]\nkey_fill = 0x10\n");
    writeSettings("big.ini", "[firmware]\nkey_fill = 0x1FF\n");
    writeSettings("word.ini", "[firmware]\nkey_fill = fifty\n");
    for (const char* settings : {"nofill.ini", "elsewhere.ini", "big.ini", "word.ini"}) {
        const ProcResult r = withSettings({"pack", p("fw.txt"), p("fw.sfw")}, settings);
        EXPECT_NE(r.exitCode, 0) << settings;
        EXPECT_NE(r.output.find("key_fill"), std::string::npos) << r.output;
    }
    // A settings file that does not exist gets its own message rather than a key_fill one.
    const ProcResult r = withSettings({"pack", p("fw.txt"), p("fw.sfw")}, "missing.ini");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("cannot read the settings file"), std::string::npos) << r.output;
    // None of the failed runs above created the output.
    EXPECT_FALSE(fs::exists(dir / "fw.sfw"));
}

TEST_F(Sfwpack, ReportsFilesThatDoNotOpenInWords) {
    ASSERT_EQ(withSettings({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    Bytes packed = readFile(dir / "fw.sfw");
    // Arbitrary bytes that were never packed with this key.
    writeFile(dir / "garbage.sfw", cryptotest::pattern(64, 99));
    // One extra byte, so the size is no longer 16 plus whole blocks.
    Bytes longer = packed;
    longer.push_back(0);
    writeFile(dir / "longer.sfw", longer);
    // Dropping the last block makes the body shorter than the length stored in the header.
    writeFile(dir / "cut.sfw", Bytes(packed.begin(), packed.end() - 16));
    // A fill byte one above the right one decrypts with the wrong key.
    writeSettings("other.ini", "[firmware]\nkey_fill = 0x3D\n");

    struct Case {
        std::vector<std::string> args;
        const char* words;
    };
    const Case cases[] = {
        {{"--settings", p("settings.ini"), "open", p("garbage.sfw"), p("out.txt")},
         "not a firmware file"},
        {{"--settings", p("other.ini"), "open", p("fw.sfw"), p("out.txt")}, "wrong key"},
        {{"--settings", p("settings.ini"), "open", p("longer.sfw"), p("out.txt")}, "damaged"},
        {{"--settings", p("settings.ini"), "open", p("cut.sfw"), p("out.txt")}, "truncated"},
        {{"--settings", p("settings.ini"), "open", p("absent.sfw"), p("out.txt")},
         "does not exist"},
        {{"--settings", p("settings.ini"), "open", p("fw.sfw"), p("no/dir/out.txt")},
         "cannot create"},
    };
    for (const auto& c : cases) {
        const ProcResult r = sfwpack(c.args);
        EXPECT_NE(r.exitCode, 0) << c.words;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
        // Whatever the failure, out.txt is never left behind.
        EXPECT_FALSE(fs::exists(dir / "out.txt")) << c.words;
    }
}

} // namespace

namespace {

// An Intel HEX record with its checksum.
std::string hexRecord(unsigned address, unsigned type, const Bytes& data) {
    // Record bytes in order: data count, address high byte, address low byte, record type, then
    // the data. Only the low 16 bits of address are used.
    Bytes b = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
    b.insert(b.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (auto x : b)
        sum += x;
    // The checksum is 0x100 minus the low byte of the sum. For the end record, 00 00 00 01 sums to
    // 1, and 0x100 - 1 = 0xFF, which matches ":00000001FF".
    return ":" + servo::HexBytes(b, '\0') + servo::HexByte(0x100 - (sum & 0xFF));
}

Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class SfwpackPack : public Sfwpack {
protected:
    // Always packs in.txt to out.sfw with the default settings, so opened() reads the result of
    // the latest call.
    ProcResult pack(const std::string& text) {
        writeFile(dir / "in.txt", textBytes(text));
        return withSettings({"pack", p("in.txt"), p("out.sfw")});
    }
    // Decrypts out.sfw in memory with the fill-byte key and returns the text exactly as sfwpack
    // packed it.
    std::string opened() {
        servo::TXAes aes;
        const Bytes key(16, kFill);
        std::vector<std::uint8_t> plainOut;
        const Bytes packed = readFile(dir / "out.sfw");
        EXPECT_EQ(aes.AESDecMem(packed.data(), packed.size(), plainOut, key.data()), servo::kDecOk);
        return std::string(plainOut.begin(), plainOut.end());
    }
};

TEST_F(SfwpackPack, SplitsLongRecordsIntoSixteenByteRecords) {
    // As srec_cat writes with a 32-byte block size, under one upper address.
    const Bytes image = cryptotest::pattern(80, 3);
    // The header, a "$0800" line, and an extended linear address record (type 4) that places all
    // the data under 0x0800.
    std::string text = "$1234SRV850  @\r\n$0800\r\n" + hexRecord(0, 4, {0x08, 0x00}) + "\r\n";
    // 80 bytes written 32 at a time give records of 32, 32 and 16 data bytes at addresses 0, 32
    // and 64.
    for (unsigned a = 0; a < image.size(); a += 32)
        text += hexRecord(a, 0,
                          Bytes(image.begin() + a,
                                image.begin() + std::min<std::size_t>(a + 32, image.size()))) +
                "\r\n";
    text += ":00000001FF\r\n";
    const ProcResult r = pack(text);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "sfwpack: split 2 records of more than 16 data bytes (lines 4 to 5) into "
                        "4 records of at most 16\n");

    std::string want = "$1234SRV850  @\r\n$0800\r\n" + hexRecord(0, 4, {0x08, 0x00}) + "\r\n";
    // Five 16-byte records at 0, 16, ..., 64. Since 80 is a multiple of 16, a + 16 never passes
    // the end of the image.
    for (unsigned a = 0; a < image.size(); a += 16)
        want += hexRecord(a, 0, Bytes(image.begin() + a, image.begin() + a + 16)) + "\r\n";
    want += ":00000001FF\r\n";
    EXPECT_EQ(opened(), want);

    // Records of 16 or fewer bytes pass unchanged, and nothing is said.
    const ProcResult again = pack(want);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(opened(), want);
}

TEST_F(SfwpackPack, RefusesWhatTheProgrammerRefusesNamingTheLine) {
    const std::string head = "$1234SRV850  @\r\n";
    const std::string data = hexRecord(0x0100, 0, {1, 2, 3, 4}) + "\r\n";
    // The last hex digit is switched between '0' and '1', so the checksum always differs from the
    // right one.
    std::string badSum = hexRecord(0x10, 0, {9, 9});
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    struct Case {
        std::string text;
        std::string words;
    };
    const std::vector<Case> cases = {
        {head + data + hexRecord(0, 4, {0x08, 0x01}) + "\r\n" + data,
         "line 4: data under a second upper address 08010000 (the data from line 2 is under "
         "00000000)"},
        {head + hexRecord(0xFFF0, 0, Bytes(20, 7)) + "\r\n",
         "line 2: the data runs past address FFFF"},
        {head + data + std::string("$00") + '\0' + "10\r\n", "line 3: a NUL byte"},
        {head + "\x01" + data, "line 2: the control character 0x01"},
        {head + data + badSum + "\r\n", "line 3: wrong checksum"},
        {"$1234SRV850\r\n" + data, "line 1: the header line has no \"@\""},
        {head + ":0400\r\n", "line 2: not an Intel HEX record"},
        {head + "$00:10\r\n", "line 2: a \":\" inside a line that is no Intel HEX record"},
    };
    writeFile(dir / "out.sfw", Bytes{1, 2, 3});
    for (const auto& c : cases) {
        const ProcResult r = pack(c.text);
        EXPECT_EQ(r.exitCode, 1) << c.words;
        // Each message is the input path, a space, and then "line N: ..." naming the offending
        // line.
        EXPECT_NE(r.output.find(p("in.txt") + " " + c.words), std::string::npos) << r.output;
        EXPECT_EQ(readFile(dir / "out.sfw"), (Bytes{1, 2, 3})) << "the old output stays";
    }

    // A text that would make a firmware file above 16 MiB.
    std::string big = head;
    const std::string erase = "$0000\r\n";
    // Repeats 7-byte lines until the text exceeds 16 << 20 = 16777216 bytes.
    while (big.size() <= (16u << 20))
        big += erase;
    const ProcResult r = pack(big);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("above the 16 MiB the programmer opens"), std::string::npos)
        << r.output;
    EXPECT_EQ(readFile(dir / "out.sfw"), (Bytes{1, 2, 3}));
}

TEST_F(Sfwpack, AFailedRunLeavesAnExistingOutputAsItWas) {
    ASSERT_EQ(withSettings({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    const Bytes packed = readFile(dir / "fw.sfw");
    writeFile(dir / "out.txt", textBytes("kept"));
    writeFile(dir / "garbage.sfw", cryptotest::pattern(64, 99));

    // Not a firmware file: the existing output is not deleted.
    ProcResult r = withSettings({"open", p("garbage.sfw"), p("out.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(dir / "out.txt"), textBytes("kept"));

#ifdef _WIN32
    GTEST_SKIP() << "file size limits (ulimit -f) and named pipes are POSIX";
#else
    // A file size limit below the output's size: the write fails, is reported, and neither
    // the old output nor a temporary file is left changed or behind.
    const std::string limited =
        "ulimit -f 4 && " + quote(SFWPACK_PATH) + " --settings " + quote(p("settings.ini"));
    // ulimit is set in the same shell before sfwpack starts, so the tool inherits it. The limit of
    // 4 blocks is under 4 KiB whether a block is 512 or 1024 bytes, which is below the roughly 6
    // KB output.
    r = run(limited + " open " + quote(p("fw.sfw")) + " " + quote(p("out.txt")));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // The message carries the system's error text for an over-limit write and says the old file
    // was left as it was.
    EXPECT_NE(r.output.find("sfwpack: cannot write " + p("out.txt") +
                            ": File too large; it was "
                            "left as it was"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(readFile(dir / "out.txt"), textBytes("kept"));
    r = run(limited + " pack " + quote(p("fw.txt")) + " " + quote(p("fw.sfw")));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(readFile(dir / "fw.sfw"), packed);
    // Any write goes through a temporary file, and no ".tmp" may remain after it fails.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file was left behind";

    // A pipe as input is refused at once, not waited on.
    ASSERT_EQ(mkfifo(p("pipe.txt").c_str(), 0600), 0);
    r = withSettings({"pack", p("pipe.txt"), p("x.sfw")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("cannot read " + p("pipe.txt") + ": Not a regular file"),
              std::string::npos)
        << r.output;
#endif
}

} // namespace
