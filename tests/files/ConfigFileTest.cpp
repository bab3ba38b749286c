// The encrypted parameter files: WriteConfigFile, ReadConfigFile and their refusals.
#include "FilesTestUtil.h"
#include "base/Hex.h"

#include <cerrno>
#include <cstring>

namespace filestest {
namespace {

using servo::ParamFiles;
namespace fs = std::filesystem;

// These are the exact lines a refused read logs to the pane: 701 when the file yields no text with
// the marker, 702 when the marker is there but the content is refused.
constexpr const char* k701 = "Error 701:Can't Open config file!";
constexpr const char* k702 = "Error 702:Incorrect config file!";
// dest is filled with this value before each read, so any byte the read stores shows up as
// changed.
constexpr std::uint8_t kUntouched = 0xEE;

class ConfigFile : public FilesFixture {
protected:
    void SetUp() override {
        // The name matches the one textOf writes, so files built with textOf belong to the
        // attached servo.
        link.ServoName = "AB 12";
        auto k = servo::ConfigFileKeysFrom(settings);
        // The keys come from the fixture settings. Without them every encrypt below would be
        // meaningless, so the test stops here.
        ASSERT_TRUE(k);
        keys = *k;
    }

    Bytes encrypt(const std::string& text) const {
        const auto block = servo::EncryptConfigText(text, keys.key, keys.iv);
        return Bytes(block.begin(), block.end());
    }

    // Reads `file` through ReadConfigFile into a destination that starts out untouched.
    bool read(const Bytes& file) {
        writeFile(dir / "in.svc", file);
        dialogs.choose(dir / "in.svc");
        dest.fill(kUntouched);
        // Only Outcome::Done counts as a read; Cancelled and BadInput both give false.
        return files.ReadConfigFile(dest.data()) == servo::Outcome::Done;
    }
    bool readText(const std::string& text) { return read(encrypt(text)); }

    // The text of a file for servo "AB 12" carrying `first` and then zeros up to `count` bytes.
    static std::string textOf(const Bytes& first, std::size_t count = 95) {
        // The header holds the marker, format 1, the name and the decimal count. Then come count
        // lines of HexByte output, every line ending in CRLF. For example, count 95 with first =
        // {0x11, 0x22} gives 0x11, 0x22 and then 93 zero bytes.
        std::string t = "SRVCFG\r\n1\r\nAB 12\r\n" + std::to_string(count) + "\r\n";
        for (std::size_t i = 0; i < count; ++i)
            t += servo::HexByte(i < first.size() ? first[i] : 0) + "\r\n";
        return t;
    }

    Bytes stored(std::size_t n) const { return Bytes(dest.begin(), dest.begin() + n); }
    bool restUntouched(std::size_t from) const {
        // Checks that every byte from `from` to the end still holds kUntouched.
        return std::all_of(dest.begin() + from, dest.end(),
                           [](std::uint8_t b) { return b == kUntouched; });
    }

    servo::ConfigFileKeys keys{};
    servo::ParamImage dest{};
};

TEST_F(ConfigFile, WriteThenReadGivesTheSameBytes) {
    // Each size is paired with its family: 21 bytes for 438, 95 for 850.
    for (unsigned n : {95u, 21u}) {
        SCOPED_TRACE(n);
        link.Family = n == 21 ? servo::family::F438 : servo::family::F850;
        const Bytes data = pattern(n, n);
        dialogs.calls.clear();
        dialogs.choose(dir / "servo.svc");
        files.WriteConfigFile(data.data(), n);
        // Writing opens exactly one save dialog, with the save filter preselected at index 2.
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_TRUE(dialogs.calls[0].save);
        EXPECT_EQ(dialogs.calls[0].filter, ParamFiles::kSaveFilter);
        EXPECT_EQ(dialogs.calls[0].index, 2);
        const Bytes file = readFile(dir / "servo.svc");
        // The file is 512 bytes for both 21 and 95 data bytes.
        EXPECT_EQ(file.size(), 512u);

        EXPECT_TRUE(read(file));
        // The read opens the second dialog, this time with the open filter at index 3.
        EXPECT_EQ(dialogs.calls[1].filter, ParamFiles::kOpenFilter);
        EXPECT_EQ(dialogs.calls[1].index, 3);
        EXPECT_EQ(stored(n), data);
        // Only n bytes are stored, so for 21 the bytes from 21 on keep kUntouched.
        EXPECT_TRUE(restUntouched(n));
    }
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_TRUE(notice.notices.empty());
}

TEST_F(ConfigFile, TheTextCarriesMarkerFormatNameCountAndHexLines) {
    link.ServoName = "DS3218";
    const Bytes data = {0x00, 0x0A, 0xFF};
    // The name changes only while the dialog is open, yet the text below carries "DS3218", so the
    // text is built from the name before the dialog.
    dialogs.whileOpen = [&] { link.ServoName = "OTHER"; }; // built before the dialog
    dialogs.choose(dir / "t.svc");
    files.WriteConfigFile(data.data(), 3);
    const Bytes file = readFile(dir / "t.svc");
    ASSERT_EQ(file.size(), 512u);
    // The 512 file bytes are copied into a ConfigBlock so they can be decrypted with the same
    // keys.
    servo::ConfigBlock block{};
    std::copy(file.begin(), file.end(), block.begin());
    EXPECT_EQ(servo::DecryptConfigText(block, keys.key, keys.iv),
              "SRVCFG\r\n1\r\nDS3218\r\n3\r\n00\r\n0A\r\nFF\r\n");
}

TEST_F(ConfigFile, WriteCancelledOrUncreatableWritesNothing) {
    const Bytes data = pattern(95);
    dialogs.cancel();
    files.WriteConfigFile(data.data(), 95);
    // A cancelled dialog leaves the folder empty and raises no notice.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(notice.notices.empty());

    // The parent folder does not exist, so creating the file fails with ENOENT. The notice names
    // the path and strerror's text, and nothing goes to the pane.
    const fs::path bad = dir / "nowhere" / "x.svc";
    dialogs.choose(bad);
    files.WriteConfigFile(data.data(), 95);
    ASSERT_EQ(notice.notices.size(), 1u);
    EXPECT_EQ(notice.notices[0].caption, "Program Software");
    EXPECT_NE(notice.notices[0].text.find(bad.string()), std::string::npos);
    EXPECT_NE(notice.notices[0].text.find(std::strerror(ENOENT)), std::string::npos);
    EXPECT_TRUE(pane.logged.empty());
}

TEST_F(ConfigFile, ReadsTextsInEveryAcceptedForm) {
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"SRVCFG\r\n1\r\nAB 12\r\n2\r\n1FF\r\n0a\r\n", {0xFF, 0x0A}},
        {"srvcfg\r\n1\r\nab 12\r\n1\r\n7\r\n", {0x07}}, // letter case of marker and name
        {"SrvCfg\n01\nAB 12\n2\n000000C3\nfFfFfF80\n", {0xC3, 0x80}}, // LF, leading zeros, 32 bits
        {"SRVCFG\r1\rAB 12\r1\r5A", {0x5A}},                          // CR, no final line break
        {"SRVCFG\r\n1\r\nAB 12\r\n1\r\n10\r\nextra\r\n\r\n", {0x10}}, // lines after the bytes
        {"SRVCFG\r\n1\r\nAB 12\r\n0\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // bytes starts with one byte, so the count-0 case proves the parse replaces the contents
        // rather than appending to them.
        Bytes bytes = {0x99};
        EXPECT_EQ(servo::ParseConfigText(c.text, "AB 12", bytes), servo::ConfigTextCheck::Ok);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The write sends the family's whole image, so a file must carry exactly that: 95 bytes, or
// 21 for family 438 (the program writes them so). Any other count stores nothing.
TEST_F(ConfigFile, OnlyTheWholeImageOfTheAttachedFamilyIsRead) {
    using F = servo::ServoFamily;
    const struct {
        F family;
        std::size_t count;
        bool read;
    } cases[] = {
        {servo::family::F850, 95, true},  {servo::family::F855, 95, true},
        {servo::family::F760, 95, true},  {servo::family::F438, 21, true},
        {servo::family::F850, 94, false}, {servo::family::F850, 21, false},
        {servo::family::F850, 2, false},  {servo::family::F850, 0, false},
        {servo::family::F438, 22, false}, {servo::family::F438, 20, false},
        {servo::family::F438, 95, false},
    };
    for (const auto& c : cases) {
        // The trace names the family and count for each case.
        SCOPED_TRACE(std::to_string(c.family) + " " + std::to_string(c.count));
        link.Family = c.family;
        pane.logged.clear();
        // Each case writes 0x11 and 0x22 followed by zeros up to its count, the same bytes every
        // time.
        EXPECT_EQ(readText(textOf({0x11, 0x22}, c.count)), c.read);
        if (c.read) {
            EXPECT_EQ(stored(2), (Bytes{0x11, 0x22}));
            EXPECT_TRUE(restUntouched(c.count));
            EXPECT_TRUE(pane.logged.empty());
        } else {
            // A refused count stores nothing at all and logs a single 702 line.
            EXPECT_TRUE(restUntouched(0));
            EXPECT_EQ(pane.logged, std::vector<std::string>{k702});
        }
    }
}

TEST_F(ConfigFile, FileSizeLimits) {
    const Bytes valid = encrypt(textOf({0xC0, 0xDE}));
    auto withTail = [&](std::size_t size) {
        Bytes f = valid;
        f.resize(size);
        // Bytes kept from the 512-byte valid file stay as they are, and anything added past 512
        // becomes 0x5C.
        std::fill(f.begin() + std::min<std::size_t>(size, 512), f.end(), 0x5C);
        return f;
    };
    // 1024 bytes: the first 512 are read; a file cut after the text's block still reads.
    for (std::size_t size : {1024u, 513u, 512u, 416u}) {
        SCOPED_TRACE(size);
        // Sizes 1024 and 513 carry a tail of 0x5C that is ignored. Size 416 cuts the file short,
        // yet it still reads.
        EXPECT_TRUE(read(withTail(size)));
        EXPECT_EQ(stored(2), (Bytes{0xC0, 0xDE}));
    }
    // Above 1024 bytes: refused without a word.
    EXPECT_FALSE(read(withTail(1025)));
    EXPECT_TRUE(restUntouched(0));
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_TRUE(notice.notices.empty());
}

TEST_F(ConfigFile, RefusedFilesStoreNothing) {
    servo::ConfigKey otherKey = keys.key;
    // Flipping one bit of the first key byte makes the block fail to decrypt with the real key.
    otherKey[0] ^= 1;
    const auto block =
        servo::EncryptConfigText("SRVCFG\r\n1\r\nAB 12\r\n1\r\n00\r\n", otherKey, keys.iv);
    // The text has 96 byte lines, one more than the largest image of 95.
    const std::string many = [] {
        std::string t = "SRVCFG\r\n1\r\nAB 12\r\n96\r\n";
        for (int i = 0; i < 96; ++i)
            t += "00\r\n";
        return t;
    }();
    const struct {
        const char* what;
        Bytes file;
        const char* line;
    } cases[] = {
        {"empty text", encrypt(""), k701},
        {"empty file", Bytes{}, k701},
        {"noise", pattern(512, 77), k701},
        {"another key", Bytes(block.begin(), block.end()), k701},
        {"another marker", encrypt("SRVCFX\r\n1\r\nAB 12\r\n1\r\n00\r\n"), k701},
        {"blank first line", encrypt("\r\nSRVCFG\r\n1\r\nAB 12\r\n1\r\n00\r\n"), k701},
        {"marker only", encrypt("SRVCFG\r\n"), k702},
        {"format 2", encrypt("SRVCFG\r\n2\r\nAB 12\r\n1\r\n00\r\n"), k702},
        {"format not a number", encrypt("SRVCFG\r\none\r\nAB 12\r\n1\r\n00\r\n"), k702},
        {"another servo", encrypt("SRVCFG\r\n1\r\nAB 13\r\n1\r\n00\r\n"), k702},
        {"no count line", encrypt("SRVCFG\r\n1\r\nAB 12\r\n"), k702},
        {"count not a number", encrypt("SRVCFG\r\n1\r\nAB 12\r\n1x\r\n00\r\n"), k702},
        {"count in hex", encrypt("SRVCFG\r\n1\r\nAB 12\r\n0x1\r\n00\r\n"), k702},
        {"count 96", encrypt(many), k702},
        {"count -1", encrypt("SRVCFG\r\n1\r\nAB 12\r\n-1\r\n00\r\n"), k702},
        {"count too big for 32 bits", encrypt("SRVCFG\r\n1\r\nAB 12\r\n4294967297\r\n"), k702},
        {"a byte line missing", encrypt("SRVCFG\r\n1\r\nAB 12\r\n3\r\n01\r\n02\r\n"), k702},
        {"a byte line not hex", encrypt("SRVCFG\r\n1\r\nAB 12\r\n2\r\n01\r\nG1\r\n"), k702},
        {"an empty byte line", encrypt("SRVCFG\r\n1\r\nAB 12\r\n2\r\n01\r\n\r\n02\r\n"), k702},
        {"a byte line above 32 bits", encrypt("SRVCFG\r\n1\r\nAB 12\r\n1\r\n100000000\r\n"), k702},
        {"a byte line with a sign", encrypt("SRVCFG\r\n1\r\nAB 12\r\n1\r\n-1\r\n"), k702},
        {"a byte line with 0x", encrypt("SRVCFG\r\n1\r\nAB 12\r\n1\r\n0x1F\r\n"), k702},
        {"a byte line with a blank", encrypt("SRVCFG\r\n1\r\nAB 12\r\n1\r\n 1F\r\n"), k702},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pane.logged.clear();
        EXPECT_FALSE(read(c.file));
        EXPECT_EQ(pane.logged, std::vector<std::string>{c.line});
        // Every refusal logs exactly its own line and stores no byte.
        EXPECT_TRUE(restUntouched(0));
    }
    EXPECT_TRUE(notice.notices.empty());
}

TEST_F(ConfigFile, TheNameIsComparedAfterTheDialogCloses) {
    std::string text = textOf({0x42});
    // The text now names servo "AAA" instead of "AB 12".
    text.replace(text.find("AB 12"), 5, "AAA");
    const Bytes forA = encrypt(text);
    link.ServoName = "AAA";
    dialogs.whileOpen = [&] { link.ServoName = "BBB"; };
    // "AAA" before the dialog but "BBB" after it means the read is refused, so the name is
    // compared once the dialog has closed.
    EXPECT_FALSE(read(forA));
    EXPECT_EQ(pane.logged, std::vector<std::string>{k702});

    link.ServoName = "BBB";
    dialogs.whileOpen = [&] { link.ServoName = "aaa"; };
    // "aaa" after the dialog matches the file's "AAA", so the name comparison ignores letter case.
    EXPECT_TRUE(read(forA));
    EXPECT_EQ(dest[0], 0x42);
}

// The Shift-held Write logs "Error 506" when nothing was read, so the cancelled dialog and the
// oversized file add no line of their own; the outcome tells a cancel from a bad file.
TEST_F(ConfigFile, ReadIsFalseWhenNothingWasStored) {
    dest.fill(kUntouched);
    dialogs.cancel();
    // A cancel gives Cancelled rather than BadInput and leaves no pane line or notice.
    EXPECT_EQ(files.ReadConfigFile(dest.data()), servo::Outcome::Cancelled);
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_TRUE(notice.notices.empty());

    fs::create_directory(dir / "folder");
    // A missing file and a folder both fail to open. Each gives BadInput and one notice naming the
    // path, with no pane line.
    for (const fs::path& p : {dir / "missing.svc", dir / "folder"}) {
        SCOPED_TRACE(p.string());
        notice.notices.clear();
        dialogs.choose(p);
        EXPECT_EQ(files.ReadConfigFile(dest.data()), servo::Outcome::BadInput);
        ASSERT_EQ(notice.notices.size(), 1u);
        EXPECT_EQ(notice.notices[0].caption, "Program Software");
        EXPECT_NE(notice.notices[0].text.find(p.string()), std::string::npos);
    }
    EXPECT_TRUE(pane.logged.empty());
    EXPECT_TRUE(restUntouched(0));
}

TEST_F(ConfigFile, MissingOrMalformedKeysTurnTheFilesOff) {
    // Four bad settings: none at all, an iv with no key, a key of only 15 bytes, and an iv whose
    // last byte "FZ" is not hex.
    const char* inis[] = {
        "",
        "[files]\niv = 0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1 F0\n",
        "[files]\nkey = 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE\n" // 15 bytes
        "iv = 0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1 F0\n",
        "[files]\nkey = 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\n"
        "iv = 0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1 FZ\n",
    };
    const Bytes data = pattern(95);
    for (const char* ini : inis) {
        SCOPED_TRACE(ini);
        const auto s = servo::Settings::parse(ini);
        // A separate ParamFiles is built from these settings, so the fixture's files keeps its
        // working keys.
        servo::ParamFiles f{ports(s), image};
        EXPECT_FALSE(f.configFilesEnabled());
        pane.logged.clear();
        f.WriteConfigFile(data.data(), 95);
        dest.fill(kUntouched);
        EXPECT_EQ(f.ReadConfigFile(dest.data()), servo::Outcome::BadInput);
        // The write and the read each log kConfigDisabledLine once, two lines in all.
        EXPECT_EQ(pane.logged, std::vector<std::string>(2, ParamFiles::kConfigDisabledLine));
        EXPECT_TRUE(restUntouched(0));
    }
    // With the files turned off, no dialog was opened and no file was written.
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(files.configFilesEnabled());
}

} // namespace
} // namespace filestest
