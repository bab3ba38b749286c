// The encrypted-file format of TXAes: AESEncFile, AESDecFile and their results.
#include "crypto/XAes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "CryptoTestUtil.h"

using cryptotest::Bytes;
using cryptotest::pattern;
using cryptotest::readFile;
using cryptotest::writeFile;
using servo::FileBodyIV;
using servo::HeaderMarkerByte;
namespace fs = std::filesystem;

namespace {

class XAesFile : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // An encrypted file built block by block from a plain header and a plain body, so
    // headers the writer would never make can be tried.
    Bytes craft(const Bytes& header, Bytes body) const {
        Bytes out(16);
        EXPECT_TRUE(aes.AESEncBlk(header.data(), out.data(), key.data()));
        body.resize((body.size() + 15) / 16 * 16, 0);
        if (!body.empty()) {
            Bytes enc(body.size());
            EXPECT_TRUE(
                aes.AESEncBuf(body.data(), body.size(), enc.data(), key.data(), FileBodyIV.data()));
            out.insert(out.end(), enc.begin(), enc.end());
        }
        return out;
    }

    static Bytes header(std::int32_t n, std::uint8_t b4 = HeaderMarkerByte,
                        std::uint8_t b5 = HeaderMarkerByte, std::uint8_t rest = HeaderMarkerByte) {
        const auto u = static_cast<std::uint32_t>(n);
        Bytes h(16, rest);
        for (int i = 0; i < 4; ++i)
            h[i] = static_cast<std::uint8_t>(u >> (8 * i));
        h[4] = b4;
        h[5] = b5;
        return h;
    }

    // Encrypts plain through AESEncFile; returns the encrypted bytes.
    Bytes encrypt(const Bytes& plain) {
        writeFile(dir / "plain", plain);
        EXPECT_TRUE(aes.AESEncFile(path("plain").c_str(), path("enc").c_str(), key.data()));
        return readFile(dir / "enc");
    }

    int decrypt(const Bytes& encrypted, const std::string& out = "out") {
        writeFile(dir / "src.sfw", encrypted);
        return aes.AESDecFile(path("src.sfw").c_str(), path(out).c_str(), key.data());
    }

    cryptotest::TempDir dir;
    servo::TXAes aes;
    Bytes key = pattern(16, 42);
};

TEST_F(XAesFile, SizesLayoutAndRoundTrip) {
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 4099u}) {
        SCOPED_TRACE(n);
        const Bytes plain = pattern(n, static_cast<std::uint32_t>(n));
        const Bytes enc = encrypt(plain);
        ASSERT_EQ(enc.size(), 16 + 16 * ((n + 15) / 16));

        // Header: the length and twelve markers, encrypted alone.
        Bytes h(16);
        ASSERT_TRUE(aes.AESDecBlk(enc.data(), h.data(), key.data()));
        EXPECT_EQ(h, header(static_cast<std::int32_t>(n)));
        // Body: CBC with FileBodyIV over the zero-filled plain text.
        if (n > 0) {
            Bytes padded = plain;
            padded.resize(enc.size() - 16, 0);
            Bytes body(padded.size());
            ASSERT_TRUE(aes.AESEncBuf(padded.data(), padded.size(), body.data(), key.data(),
                                      FileBodyIV.data()));
            EXPECT_TRUE(std::equal(body.begin(), body.end(), enc.begin() + 16));
        }

        EXPECT_EQ(decrypt(enc), servo::kDecOk);
        EXPECT_EQ(readFile(dir / "out"), plain);
    }
}

TEST_F(XAesFile, RoundTripFollowsKeyLen) {
    key = pattern(32, 5);
    aes.SetKeyLen(32);
    const Bytes plain = pattern(1000);
    const Bytes enc = encrypt(plain);
    EXPECT_EQ(decrypt(enc), servo::kDecOk);
    EXPECT_EQ(readFile(dir / "out"), plain);
    aes.SetKeyLen(16); // same first 16 key bytes, other cipher
    EXPECT_EQ(decrypt(enc), servo::kDecBadHeader);
}

TEST_F(XAesFile, ReadOnlySourceCanBePacked) {
    const Bytes plain = pattern(100);
    writeFile(dir / "ro.txt", plain);
    fs::permissions(dir / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(aes.AESEncFile(path("ro.txt").c_str(), path("enc").c_str(), key.data()));
    EXPECT_EQ(aes.AESDecFile(path("enc").c_str(), path("out").c_str(), key.data()), servo::kDecOk);
    EXPECT_EQ(readFile(dir / "out"), plain);

#ifdef __linux__
    // Permissions do not stop root from writing; a running executable refuses writers to
    // everybody, so this test binary itself is a source that cannot be opened for update.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ASSERT_TRUE(aes.AESEncFile(self.c_str(), path("self.enc").c_str(), key.data()));
    EXPECT_EQ(aes.AESDecFile(path("self.enc").c_str(), path("self").c_str(), key.data()),
              servo::kDecOk);
    EXPECT_TRUE(readFile(dir / "self") == readFile(self));
#endif
}

// File names are UTF-8 text; names outside the ANSI code page open on Windows too.
TEST_F(XAesFile, NonAsciiFileNames) {
    const Bytes plain = pattern(70);
    writeFile(dir / "прошивка ñ.txt", plain);
    ASSERT_TRUE(
        aes.AESEncFile(path("прошивка ñ.txt").c_str(), path("固件-ü.sfw").c_str(), key.data()));
    EXPECT_EQ(fs::file_size(dir / "固件-ü.sfw"), 16u + 80u);
    EXPECT_EQ(aes.AESDecFile(path("固件-ü.sfw").c_str(), path("出-ø.txt").c_str(), key.data()),
              servo::kDecOk);
    EXPECT_EQ(readFile(dir / "出-ø.txt"), plain);
}

TEST_F(XAesFile, EncFileFailsWhenFilesCannotBeOpened) {
    writeFile(dir / "plain", pattern(40));
    EXPECT_FALSE(aes.AESEncFile(path("missing").c_str(), path("enc").c_str(), key.data()));
    EXPECT_FALSE(fs::exists(dir / "enc"));
    EXPECT_FALSE(aes.AESEncFile(path("plain").c_str(), path("no/such/dir").c_str(), key.data()));
}

TEST_F(XAesFile, EncFileReportsFailedWrites) {
#ifndef __linux__
    GTEST_SKIP() << "needs /dev/full";
#endif
    writeFile(dir / "plain", pattern(40));
    // Every write to /dev/full fails with "no space"; an existing destination is not removed.
    EXPECT_FALSE(aes.AESEncFile(path("plain").c_str(), "/dev/full", key.data()));
    EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(XAesFile, EncFileReportsShortRead) {
    // A sysfs attribute claims a page of length but yields only a few bytes: the read
    // fails part-way, and the destination this call created is removed.
    const char* source = "/sys/devices/system/cpu/online";
    std::FILE* f = std::fopen(source, "rb");
    if (!f) GTEST_SKIP() << "no " << source;
    const long claimed = servo::TXAes::GetFileSize(f);
    std::fclose(f);
    if (claimed <= static_cast<long>(readFile(source).size()))
        GTEST_SKIP() << source << " gives its full length";
    EXPECT_FALSE(aes.AESEncFile(source, path("enc").c_str(), key.data()));
    EXPECT_FALSE(fs::exists(dir / "enc"));
}

#ifndef _WIN32
TEST_F(XAesFile, EncFileRemovesCreatedDestinationAfterFailedWrite) {
    // A file-size limit makes the write fail part-way, like a disk that fills up. The child
    // exits 0 only when the call failed and left no destination behind.
    writeFile(dir / "plain", pattern(64 * 1024));
    const std::string src = path("plain"), dst = path("enc");
    auto packUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &lim);
        const bool ok = aes.AESEncFile(src.c_str(), dst.c_str(), key.data());
        std::exit(!ok && !fs::exists(dst) ? 0 : 1);
    };
    EXPECT_EXIT(packUnderLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(XAesFile, DecResultZeroLeavesDestinationAlone) {
    writeFile(dir / "out", {1, 2, 3});
    EXPECT_EQ(aes.AESDecFile(path("missing").c_str(), path("out").c_str(), key.data()),
              servo::kDecCannotOpen);
    EXPECT_EQ(readFile(dir / "out"), (Bytes{1, 2, 3}));
    EXPECT_EQ(decrypt(encrypt(pattern(20)), "no/such/dir"), servo::kDecCannotOpen);
}

TEST_F(XAesFile, DecRejectsBadHeaderWithEmptyDestination) {
    const Bytes enc = encrypt(pattern(50));
    const Bytes good = key;
    struct Case {
        const char* what;
        Bytes file;
        Bytes key;
    };
    const Case cases[] = {
        {"wrong key", enc, pattern(16, 43)},
        {"shorter than a header", Bytes(enc.begin(), enc.begin() + 10), good},
        {"empty", {}, good},
        {"byte 4 not the marker", craft(header(50, 'x'), pattern(50)), good},
        {"byte 5 not the marker", craft(header(50, HeaderMarkerByte, 0), pattern(50)), good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "out", {9, 9, 9});
        key = c.key;
        EXPECT_EQ(decrypt(c.file), servo::kDecBadHeader);
        EXPECT_TRUE(fs::exists(dir / "out"));
        EXPECT_EQ(fs::file_size(dir / "out"), 0u);
        key = good;
    }
}

TEST_F(XAesFile, HeaderCheckLooksAtBytes4And5Only) {
    const Bytes plain = pattern(33);
    for (std::uint8_t rest : {std::uint8_t{0x00}, std::uint8_t{'T'}, std::uint8_t{0xFF}}) {
        EXPECT_EQ(decrypt(craft(header(33, HeaderMarkerByte, HeaderMarkerByte, rest), plain)),
                  servo::kDecOk);
        EXPECT_EQ(readFile(dir / "out"), plain);
    }
}

TEST_F(XAesFile, DecRejectsSizeThatDoesNotFitWithEmptyDestination) {
    Bytes appended = encrypt(pattern(50));
    appended.push_back(0);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"one byte appended", appended},
        {"negative stored length", craft(header(-5), pattern(32))},
        {"stored length beyond the file", craft(header(100), pattern(48))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "out", {9, 9, 9});
        EXPECT_EQ(decrypt(c.file), servo::kDecBadSize);
        EXPECT_TRUE(fs::exists(dir / "out"));
        EXPECT_EQ(fs::file_size(dir / "out"), 0u);
    }
}

TEST_F(XAesFile, DecShortSourceKeepsBlocksBeforeTheEnd) {
    const Bytes plain = pattern(40); // three body blocks
    Bytes enc = encrypt(plain);
    enc.resize(enc.size() - 16);
    EXPECT_EQ(decrypt(enc), servo::kDecShort);
    EXPECT_EQ(readFile(dir / "out"), Bytes(plain.begin(), plain.begin() + 32));

    // A stored length no longer than the file, but a body that stops early.
    EXPECT_EQ(decrypt(craft(header(30), pattern(16))), servo::kDecShort);
    EXPECT_EQ(readFile(dir / "out"), pattern(16));
}

TEST_F(XAesFile, DecIgnoresBytesBeyondTheStoredLength) {
    const Bytes plain = pattern(20);
    Bytes enc = encrypt(plain);
    const Bytes extra = pattern(32, 3);
    enc.insert(enc.end(), extra.begin(), extra.end());
    EXPECT_EQ(decrypt(enc), servo::kDecOk);
    EXPECT_EQ(readFile(dir / "out"), plain);
}

TEST(XAesGetFileSize, KeepsPosition) {
    cryptotest::TempDir dir;
    writeFile(dir / "f", pattern(77));
    std::FILE* f = std::fopen((dir / "f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 5, SEEK_SET), 0);
    EXPECT_EQ(servo::TXAes::GetFileSize(f), 77);
    EXPECT_EQ(std::ftell(f), 5);
    std::fclose(f);
}

} // namespace
