// Blocks, CBC buffers, key length and the hex conversions of TXAes.
#include "crypto/XAes.h"
#include "common/FakePorts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CryptoTestUtil.h"

using cryptotest::Bytes;
using cryptotest::hex;
using servo::TXAes;

namespace {

using testfiles::RecordedNotices;

// Returns a TXAes already switched to the given key length; each test keeps its own copy.
TXAes withKeyLen(int len) {
    TXAes aes;
    aes.SetKeyLen(len);
    return aes;
}

// FIPS-197 appendix C: the example vectors for each key length.
struct BlockVector {
    const char* key;
    const char* plain;
    const char* cipher;
};
// The key length follows from each key string: 32, 48 or 64 hex digits give 16, 24 or 32 bytes.
const BlockVector kFips197[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    // Appendix B, the worked example.
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
};

TEST(XAesBlock, Fips197KnownAnswers) {
    for (const auto& v : kFips197) {
        SCOPED_TRACE(v.cipher);
        const Bytes key = hex(v.key), plain = hex(v.plain), cipher = hex(v.cipher);
        TXAes aes = withKeyLen(static_cast<int>(key.size()));
        Bytes out(16);
        ASSERT_TRUE(aes.AESEncBlk(plain.data(), out.data(), key.data()));
        EXPECT_EQ(out, cipher);
        ASSERT_TRUE(aes.AESDecBlk(cipher.data(), out.data(), key.data()));
        EXPECT_EQ(out, plain);
        // In place.
        Bytes buf = plain;
        // Input and output are the same buffer, so the block call must read all of its input
        // before writing.
        ASSERT_TRUE(aes.AESEncBlk(buf.data(), buf.data(), key.data()));
        EXPECT_EQ(buf, cipher);
    }
}

TEST(XAesCore, KeySetupGivesRoundsAndDirection) {
    const Bytes key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // Pairs of key bytes and the AES round count that goes with them: 10, 12 and 14.
    const std::pair<unsigned, unsigned> lens[] = {{16, 10}, {24, 12}, {32, 14}};
    for (auto [len, rounds] : lens) {
        servo::aes_ctx enc, dec;
        EXPECT_EQ(TXAes::aes_enc_key(key.data(), len, enc), 1);
        EXPECT_EQ(TXAes::aes_dec_key(key.data(), len, dec), 1);
        EXPECT_EQ(enc.n_rnd, rounds);
        EXPECT_EQ(dec.n_rnd, rounds);
        // n_blk holds the block size 16 with a low flag bit: 1 marks an encrypt context and 2 a
        // decrypt context.
        EXPECT_EQ(enc.n_blk, 16u | 1u);
        EXPECT_EQ(dec.n_blk, 16u | 2u);
    }
    // cx is keyed successfully first, so the checks show that a refused length resets n_rnd to 0
    // rather than leaving the old value.
    for (unsigned bad : {0u, 8u, 20u, 33u}) {
        servo::aes_ctx cx;
        ASSERT_EQ(TXAes::aes_enc_key(key.data(), 16, cx), 1);
        EXPECT_EQ(TXAes::aes_enc_key(key.data(), bad, cx), 0) << bad;
        EXPECT_EQ(cx.n_rnd, 0u);
        EXPECT_EQ(TXAes::aes_dec_key(key.data(), bad, cx), 0) << bad;
        EXPECT_EQ(cx.n_rnd, 0u);
    }
}

TEST(XAesCore, BlockRefusesContextOfOtherDirectionOrRefusedKey) {
    const Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes in = hex("3243f6a8885a308d313198a2e0370734");
    // empty is never keyed at all.
    servo::aes_ctx enc, dec, refused, empty;
    ASSERT_EQ(TXAes::aes_enc_key(key.data(), 16, enc), 1);
    ASSERT_EQ(TXAes::aes_dec_key(key.data(), 16, dec), 1);
    ASSERT_EQ(TXAes::aes_enc_key(key.data(), 17, refused), 0);
    // The sentinel shows that each refused call writes nothing to out.
    const Bytes sentinel(16, 0xEE);
    Bytes out = sentinel;
    EXPECT_EQ(TXAes::aes_dec_blk(in.data(), out.data(), enc), 0);
    EXPECT_EQ(TXAes::aes_enc_blk(in.data(), out.data(), dec), 0);
    EXPECT_EQ(TXAes::aes_enc_blk(in.data(), out.data(), refused), 0);
    EXPECT_EQ(TXAes::aes_dec_blk(in.data(), out.data(), refused), 0);
    EXPECT_EQ(TXAes::aes_enc_blk(in.data(), out.data(), empty), 0);
    EXPECT_EQ(out, sentinel);
    // The same contexts work in their own direction, block after block.
    Bytes c1(16), c2(16), back(16);
    EXPECT_EQ(TXAes::aes_enc_blk(in.data(), c1.data(), enc), 1);
    // Encrypting twice with one context gives the same block, so a block call leaves the context
    // unchanged.
    EXPECT_EQ(TXAes::aes_enc_blk(in.data(), c2.data(), enc), 1);
    EXPECT_EQ(c1, hex("3925841d02dc09fbdc118597196a0b32"));
    EXPECT_EQ(c2, c1);
    EXPECT_EQ(TXAes::aes_dec_blk(c1.data(), back.data(), dec), 1);
    EXPECT_EQ(back, in);
}

TEST(XAesKeyLen, RefusalRaisesNoticeAndKeepsLength) {
    RecordedNotices notices;
    // The recorder passed to the constructor receives each notice as a caption and a text.
    TXAes aes(&notices);
    EXPECT_EQ(aes.KeyLen(), 16);
    aes.SetKeyLen(32);
    // Includes 15, -16 and 64, so only exactly 16, 24 or 32 is accepted; each refusal keeps the
    // previous length of 32.
    for (int bad : {20, 0, -16, 15, 64}) {
        aes.SetKeyLen(bad);
        EXPECT_EQ(aes.KeyLen(), 32) << bad;
    }
    ASSERT_EQ(notices.notices.size(), 5u);
    for (const auto& [caption, text] : notices.notices) {
        EXPECT_EQ(caption, "Error");
        // Every refusal raises the same fixed text.
        EXPECT_EQ(text, "密钥长度只能为16，24，32");
    }
    // Accepted lengths raise nothing.
    aes.SetKeyLen(16);
    aes.SetKeyLen(24);
    EXPECT_EQ(notices.notices.size(), 5u);

    // With a null sink, a refused length is still ignored; there is just no one to tell.
    TXAes silent(nullptr);
    silent.SetKeyLen(20);
    EXPECT_EQ(silent.KeyLen(), 16);
}

TEST(XAesKeyLen, SwitchTo24ChangesLaterResults) {
    const Bytes key = hex("000102030405060708090a0b0c0d0e0f1011121314151617");
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    TXAes aes;
    Bytes as128(16), as192(16);
    ASSERT_TRUE(aes.AESEncBlk(plain.data(), as128.data(), key.data()));
    // At the default length of 16, only the first 16 bytes of the 24-byte key are used, which
    // matches the 128-bit FIPS-197 vector.
    EXPECT_EQ(as128, hex("69c4e0d86a7b0430d8cdb78070b4c55a")); // first 16 key bytes only
    aes.SetKeyLen(24);
    ASSERT_TRUE(aes.AESEncBlk(plain.data(), as192.data(), key.data()));
    EXPECT_EQ(as192, hex("dda97ca4864cdfe06eaf70a0ec0d7191"));
    // Buffers follow the new length too.
    const Bytes iv(16, 0);
    Bytes buf(16);
    ASSERT_TRUE(aes.AESEncBuf(plain.data(), 16, buf.data(), key.data(), iv.data()));
    EXPECT_EQ(buf, as192);
}

// NIST SP 800-38A F.2.1-F.2.6: CBC-AES128/192/256, encrypt and decrypt.
struct CbcVector {
    const char* name;
    const char* key;
    const char* cipher;
};
const char* const kCbcIv = "000102030405060708090a0b0c0d0e0f";
// Four 16-byte blocks of plain text, shared by all three key lengths.
const char* const kCbcPlain = "6bc1bee22e409f96e93d7e117393172a"
                              "ae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52ef"
                              "f69f2445df4f9b17ad2b417be66c3710";
const CbcVector kSp80038a[] = {
    {"CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(XAesBuffer, Sp80038aCbcVectors) {
    const Bytes iv = hex(kCbcIv), plain = hex(kCbcPlain);
    for (const auto& v : kSp80038a) {
        SCOPED_TRACE(v.name);
        const Bytes key = hex(v.key), cipher = hex(v.cipher);
        TXAes aes = withKeyLen(static_cast<int>(key.size()));
        const Bytes ivBefore = iv;
        Bytes out(plain.size());
        ASSERT_TRUE(aes.AESEncBuf(plain.data(), plain.size(), out.data(), key.data(), iv.data()));
        EXPECT_EQ(out, cipher);
        ASSERT_TRUE(aes.AESDecBuf(cipher.data(), cipher.size(), out.data(), key.data(), iv.data()));
        EXPECT_EQ(out, plain);
        // The IV buffer is read but never changed, so the same IV can decrypt what it encrypted.
        EXPECT_EQ(iv, ivBefore);

        // The same buffer again, now in place. CBC decryption needs each ciphertext block after it
        // has been overwritten, so this checks the call keeps that block first.
        Bytes buf = plain;
        ASSERT_TRUE(aes.AESEncBuf(buf.data(), buf.size(), buf.data(), key.data(), iv.data()));
        EXPECT_EQ(buf, cipher);
        ASSERT_TRUE(aes.AESDecBuf(buf.data(), buf.size(), buf.data(), key.data(), iv.data()));
        EXPECT_EQ(buf, plain);
    }
}

TEST(XAesBuffer, FirstBlockIsSingleBlockOfSourceXorIv) {
    TXAes aes;
    const Bytes key = cryptotest::pattern(16, 7), iv = cryptotest::pattern(16, 8);
    const Bytes src = cryptotest::pattern(512, 9); // the size of an encrypted parameter text
    Bytes out(src.size());
    ASSERT_TRUE(aes.AESEncBuf(src.data(), src.size(), out.data(), key.data(), iv.data()));
    Bytes first(16), expect(16);
    // The first CBC block is the block cipher applied to the first source block XORed with the IV.
    for (int i = 0; i < 16; ++i)
        first[i] = src[i] ^ iv[i];
    ASSERT_TRUE(aes.AESEncBlk(first.data(), expect.data(), key.data()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), expect);
    Bytes back(src.size());
    ASSERT_TRUE(aes.AESDecBuf(out.data(), out.size(), back.data(), key.data(), iv.data()));
    EXPECT_EQ(back, src);
}

TEST(XAesBuffer, RefusesLengthsThatAreNotWholeBlocks) {
    TXAes aes;
    const Bytes key(16, 1), iv(16, 2), src(64, 3);
    // Zero counts as not whole blocks, so it is refused along with every length that is not a
    // multiple of 16.
    for (std::size_t len : {0u, 1u, 15u, 17u, 33u}) {
        Bytes dst(64, 0xEE);
        EXPECT_FALSE(aes.AESEncBuf(src.data(), len, dst.data(), key.data(), iv.data())) << len;
        EXPECT_FALSE(aes.AESDecBuf(src.data(), len, dst.data(), key.data(), iv.data())) << len;
        EXPECT_EQ(dst, Bytes(64, 0xEE)) << len;
    }
}

TEST(XAesHex, HexToStr) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    const std::uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x9c};
    // Returns its own output pointer and writes two upper-case digits per byte plus a terminating
    // NUL. Four bytes therefore need 9 of the 16 chars.
    EXPECT_EQ(TXAes::HexToStr(bytes, text, 2), text);
    EXPECT_STREQ(text, "0AFF");
    EXPECT_STREQ(TXAes::HexToStr(bytes, text, 4), "0AFF009C");
    EXPECT_STREQ(TXAes::HexToStr(bytes, text, 0), "");
}

TEST(XAesHex, StrToHex) {
    struct Case {
        const char* text;
        int count;
        bool ok;
        Bytes bytes; // expected output; untouched (0xEE) when refused
    };
    // Text shorter than 2 * count is padded with zeros on the left ("abc" gives 0A BC, empty gives
    // zeros). Text that is too long, or has any non-hex character, is refused before anything is
    // written.
    const Case cases[] = {
        {"abc", 2, true, {0x0A, 0xBC}},
        {"0AfF", 2, true, {0x0A, 0xFF}},
        {"", 2, true, {0x00, 0x00}},
        {"7", 1, true, {0x07}},
        {"12345", 2, false, {0xEE, 0xEE}},
        {"1G", 1, false, {0xEE}},
        {"1 ", 1, false, {0xEE}},
        {"12x4", 2, false, {0xEE, 0xEE}}, // a bad digit late still writes nothing
    };
    for (const auto& c : cases) {
        Bytes out(static_cast<std::size_t>(c.count), 0xEE);
        EXPECT_EQ(
            TXAes::StrToHex(c.text, static_cast<int>(std::strlen(c.text)), out.data(), c.count),
            c.ok)
            << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
    // HexToStr and StrToHex are inverses.
    const Bytes src = cryptotest::pattern(32);
    char text[65];
    Bytes back(32);
    // 32 bytes make 64 digits plus the NUL, which is why text holds 65 chars.
    ASSERT_TRUE(TXAes::StrToHex(TXAes::HexToStr(src.data(), text, 32), 64, back.data(), 32));
    EXPECT_EQ(back, src);
}

} // namespace
