// An independent check of the encrypted parameter file: the openssl command line reads what
// WriteConfigFile writes, and ReadConfigFile reads what openssl writes.
#include "FilesTestUtil.h"
#include "base/Hex.h"

#include <sys/wait.h>

#include <cstdlib>

namespace filestest {
namespace {

namespace fs = std::filesystem;

// The [files] key and iv of the test settings, as openssl takes them.
constexpr const char* kKeyHex = "00112233445566778899AABBCCDDEEFF";
constexpr const char* kIvHex = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

// Runs `openssl enc -aes-128-cbc -nopad` (decrypting with -d); true when it succeeded.
bool opensslEnc(bool decrypt, const fs::path& in, const fs::path& out) {
    const std::string cmd = std::string("'") + OPENSSL_BIN + "' enc " + (decrypt ? "-d " : "") +
                            "-aes-128-cbc -nopad -K " + kKeyHex + " -iv " + kIvHex + " -in '" +
                            in.string() + "' -out '" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The plain text of a file, written out by hand.
std::string textFor(const std::string& name, const Bytes& bytes) {
    std::string t = "SRVCFG\r\n1\r\n" + name + "\r\n" + std::to_string(bytes.size()) + "\r\n";
    for (std::uint8_t b : bytes)
        t += servo::HexByte(b) + "\r\n";
    return t;
}

class OpensslCheck : public FilesFixture {};

TEST_F(OpensslCheck, OurFileDecryptsToTheTextFollowedByZeros) {
    link.ServoName = "SV850";
    const Bytes data = pattern(95, 31);
    dialogs.choose(dir / "ours.svc");
    files.WriteConfigFile(data.data(), 95);

    ASSERT_TRUE(opensslEnc(true, dir / "ours.svc", dir / "plain"));
    const Bytes plain = readFile(dir / "plain");
    const std::string text = textFor("SV850", data);
    Bytes want(text.begin(), text.end());
    want.resize(512, 0);
    EXPECT_EQ(plain, want);
}

TEST_F(OpensslCheck, AFileEncryptedByOpensslIsRead) {
    link.ServoName = "UPL7";
    link.Family = servo::family::F438; // whose files carry 21 bytes
    const Bytes data = pattern(21, 8);
    const std::string text = textFor("UPL7", data);
    Bytes plain(text.begin(), text.end());
    plain.resize(512, 0);
    writeFile(dir / "plain", plain);
    ASSERT_TRUE(opensslEnc(false, dir / "plain", dir / "theirs.svc"));
    ASSERT_EQ(readFile(dir / "theirs.svc").size(), 512u);

    servo::ParamImage dest{};
    dest.fill(0xEE);
    dialogs.choose(dir / "theirs.svc");
    ASSERT_EQ(files.ReadConfigFile(dest.data()), servo::Outcome::Done);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 21), data);
    EXPECT_EQ(dest[21], 0xEE);
    EXPECT_TRUE(pane.logged.empty());
}

} // namespace
} // namespace filestest
