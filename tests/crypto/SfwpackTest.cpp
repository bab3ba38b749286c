// The sfwpack tool, run as a process.
#include "crypto/XAes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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

ProcResult run(const std::string& command) {
    const testproc::Output o = testproc::run(command + " 2>&1");
    return {o.code, o.out};
}

ProcResult sfwpack(const std::vector<std::string>& args) {
    std::string cmd = testproc::program(SFWPACK_PATH);
    for (const auto& a : args)
        cmd += " " + quote(a);
    return run(cmd);
}

class Sfwpack : public ::testing::Test {
protected:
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
        const ProcResult hex =
            run("objcopy -I binary -O ihex " + quote(p("image.bin")) + " " + quote(p("image.hex")));
        ASSERT_EQ(hex.exitCode, 0) << hex.output;
        const Bytes records = readFile(dir / "image.hex");
#endif
        ASSERT_GT(records.size(), 6000u);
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

TEST_F(Sfwpack, PacksAndOpensIntelHexTextByteForByte) {
    ProcResult r = withSettings({"pack", p("fw.txt"), p("fw.sfw")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(fs::file_size(dir / "fw.sfw"), 16 + 16 * ((plain.size() + 15) / 16));

    // The file opens with 16 bytes of the settings' fill byte, as the programmer opens it.
    servo::TXAes aes;
    const Bytes key(16, kFill);
    EXPECT_EQ(aes.AESDecFile(p("fw.sfw").c_str(), p("lib.txt").c_str(), key.data()), servo::kDecOk);
    EXPECT_EQ(readFile(dir / "lib.txt"), plain);

    r = withSettings({"open", p("fw.sfw"), p("back.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir / "back.txt"), plain);
    EXPECT_EQ(r.output.find("3C"), std::string::npos); // says nothing about the key
}

TEST_F(Sfwpack, FindsSettingsBesideItself) {
    ASSERT_EQ(sfwpack({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    ProcResult r = sfwpack({"open", p("fw.sfw"), p("back.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir / "back.txt"), plain);
}

TEST_F(Sfwpack, BadArgumentsShowUsage) {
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
    EXPECT_FALSE(fs::exists(dir / "a"));
    const ProcResult help = sfwpack({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: sfwpack"), std::string::npos);
}

TEST_F(Sfwpack, NeverWritesOverItsInput) {
    fs::create_directory(dir / "sub");
    fs::create_hard_link(dir / "fw.txt", dir / "hard.txt");
    ASSERT_EQ(withSettings({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    const Bytes packed = readFile(dir / "fw.sfw");
    std::vector<std::vector<std::string>> cases = {
        {"pack", p("fw.txt"), p("fw.txt")},
        {"pack", p("fw.txt"), p("sub/../fw.txt")},
        {"pack", p("fw.txt"), p("hard.txt")},
        {"open", p("fw.sfw"), p("./fw.sfw")},
    };
    // Symbolic links need a privilege on Windows (and are missing under Wine).
    std::error_code ec;
    fs::create_symlink(dir / "fw.txt", dir / "link.txt", ec);
    if (!ec) {
        cases.push_back({"pack", p("fw.txt"), p("link.txt")});
        cases.push_back({"pack", p("link.txt"), p("hard.txt")});
    }
    for (const auto& args : cases) {
        const ProcResult r = withSettings(args);
        EXPECT_NE(r.exitCode, 0) << testing::PrintToString(args);
        EXPECT_NE(r.output.find("is the input"), std::string::npos) << r.output;
    }
    EXPECT_EQ(readFile(dir / "fw.txt"), plain);
    EXPECT_EQ(readFile(dir / "fw.sfw"), packed);
}

TEST_F(Sfwpack, MissingOrMalformedKeyFillIsAnError) {
    writeSettings("nofill.ini", "[firmware]\nother = 1\n");
    writeSettings("elsewhere.ini", "[links]\nkey_fill = 0x10\n");
    writeSettings("big.ini", "[firmware]\nkey_fill = 0x1FF\n");
    writeSettings("word.ini", "[firmware]\nkey_fill = fifty\n");
    for (const char* settings : {"nofill.ini", "elsewhere.ini", "big.ini", "word.ini"}) {
        const ProcResult r = withSettings({"pack", p("fw.txt"), p("fw.sfw")}, settings);
        EXPECT_NE(r.exitCode, 0) << settings;
        EXPECT_NE(r.output.find("key_fill"), std::string::npos) << r.output;
    }
    const ProcResult r = withSettings({"pack", p("fw.txt"), p("fw.sfw")}, "missing.ini");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("cannot read the settings file"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "fw.sfw"));
}

TEST_F(Sfwpack, ReportsFilesThatDoNotOpenInWords) {
    ASSERT_EQ(withSettings({"pack", p("fw.txt"), p("fw.sfw")}).exitCode, 0);
    Bytes packed = readFile(dir / "fw.sfw");
    writeFile(dir / "garbage.sfw", cryptotest::pattern(64, 99));
    Bytes longer = packed;
    longer.push_back(0);
    writeFile(dir / "longer.sfw", longer);
    writeFile(dir / "cut.sfw", Bytes(packed.begin(), packed.end() - 16));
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
        EXPECT_FALSE(fs::exists(dir / "out.txt")) << c.words;
    }
}

} // namespace
