/*
 * Implements TXAes: AES key setup and block operations over a backend library, CBC on buffers, and
 * the program's encrypted format in memory and in files. Key setup fills an aes_ctx that records
 * its direction in n_blk, and the block calls refuse a context made for the other direction. The
 * format is one ECB header block holding the plain length and a marker, then a body chained by
 * hand in CBC from FileBodyIV, with the last plain block zero-filled. AESEncFile reads the whole
 * source and hands it to AESEncMem, while AESDecFile and AESDecMem each parse the same layout.
 * keyLen_ is the only state and sets the key length for every call that takes a key.
 */
#include "crypto/XAes.h"

#include "base/Hex.h"
#include "base/Platform.h"
#include "crypto/AesBackend.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace servo {
namespace {

// "The key length can only be 16, 24 or 32", in Simplified Chinese (UTF-8).
constexpr const char* kKeyLenText = "\xE5\xAF\x86\xE9\x92\xA5\xE9\x95\xBF\xE5\xBA\xA6\xE5\x8F\xAA"
                                    "\xE8\x83\xBD\xE4\xB8\xBA\x31\x36\xEF\xBC\x8C\x32\x34\xEF\xBC"
                                    "\x8C\x33\x32";

bool validKeyLen(long len) {
    return len == 16 || len == 24 || len == 32;
}

// The context is reset first, so a refused length leaves no schedule, n_rnd 0 and n_blk 16 with no
// direction bits. For a 24-byte decryption key, n_rnd becomes 24/4+6 = 12 and n_blk becomes 16|2 =
// 18.
int makeKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& cx, std::uint32_t direction) {
    cx.schedule.reset();
    cx.n_rnd = 0;
    cx.n_blk = kAesBlock;
    if (!validKeyLen(keyLen)) return 0;
    cx.schedule.reset(aesbackend::expand(key, keyLen, direction == aes_ctx::kEncrypt));
    if (!cx.schedule) return 0;
    cx.n_rnd = keyLen / 4 + 6;
    cx.n_blk = kAesBlock | direction;
    return 1;
}

int runBlock(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& cx,
             std::uint32_t direction) {
    // An encryption context has n_blk 17, so a decryption call testing bit 2 gets 17&2 = 0 and
    // returns 0 before out is touched.
    if (!(cx.n_blk & direction) || cx.n_rnd == 0 || !cx.schedule) return 0;
    return aesbackend::block(*cx.schedule, in, out) ? 1 : 0;
}

bool runCbc(const std::uint8_t* src, std::size_t len, std::uint8_t* dst, const std::uint8_t* key,
            unsigned keyLen, const std::uint8_t* iv, int enc) {
    // Checking here means the backends only ever see whole blocks and a valid key length; enc 1
    // means encrypt.
    if (len == 0 || len % kAesBlock != 0 || !validKeyLen(keyLen)) return false;
    return aesbackend::cbc(src, len, dst, key, keyLen, iv, enc == 1);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes f and reports whether everything buffered reached the file.
bool closeChecked(FilePtr& f) {
    return std::fclose(f.release()) == 0;
}

void xorBlock(std::uint8_t* dst, const std::uint8_t* src) {
    for (std::size_t i = 0; i < kAesBlock; ++i)
        dst[i] ^= src[i];
}

} // namespace

void TXAes::SetKeyLen(int len) {
    if (validKeyLen(len)) {
        keyLen_ = len;
        return;
    }
    // With no notice port, the bad length is dropped without any message.
    if (notices_) notices_->showError("Error", kKeyLenText);
}

int TXAes::aes_enc_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& cx) {
    return makeKey(key, keyLen, cx, aes_ctx::kEncrypt);
}

int TXAes::aes_dec_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& cx) {
    return makeKey(key, keyLen, cx, aes_ctx::kDecrypt);
}

int TXAes::aes_enc_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& cx) {
    return runBlock(in, out, cx, aes_ctx::kEncrypt);
}

int TXAes::aes_dec_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& cx) {
    return runBlock(in, out, cx, aes_ctx::kDecrypt);
}

bool TXAes::AESEncBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const {
    aes_ctx cx;
    return aes_enc_key(key, keyLen_, cx) && aes_enc_blk(in, out, cx);
}

bool TXAes::AESDecBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const {
    aes_ctx cx;
    return aes_dec_key(key, keyLen_, cx) && aes_dec_blk(in, out, cx);
}

bool TXAes::AESEncBuf(const std::uint8_t* src, std::size_t len, std::uint8_t* dst,
                      const std::uint8_t* key, const std::uint8_t* iv) const {
    return runCbc(src, len, dst, key, keyLen_, iv, 1);
}

bool TXAes::AESDecBuf(const std::uint8_t* src, std::size_t len, std::uint8_t* dst,
                      const std::uint8_t* key, const std::uint8_t* iv) const {
    return runCbc(src, len, dst, key, keyLen_, iv, 0);
}

bool TXAes::AESEncFile(const char* srcPath, const char* dstPath, const std::uint8_t* key) const {
    // The source is only read, so a read-only source can be packed.
    FilePtr src(platform::openFile(srcPath, "rb"));
    if (!src) return false;
    // Remember whether dst is ours to remove if the write goes wrong.
    std::error_code ec;
    // This is checked before the "wb" open, which creates the file, so that a later failure
    // removes only a file this call brought into being.
    const bool existed = std::filesystem::exists(
        std::filesystem::symlink_status(platform::pathFromUtf8(dstPath), ec));
    FilePtr dst(platform::openFile(dstPath, "wb"));
    if (!dst) return false;

    // The whole source, as its size tells it (a source that gives fewer bytes fails), packed
    // as AESEncMem packs it.
    const long n = GetFileSize(src.get());
    std::vector<std::uint8_t> plain, packed;
    // A failed size query or a size above INT32_MAX stops here; AESEncMem refuses the same
    // lengths, since the header stores a 32-bit signed length.
    bool ok = n >= 0 && n <= INT32_MAX;
    if (ok) {
        plain.resize(static_cast<std::size_t>(n));
        ok = std::fread(plain.data(), 1, plain.size(), src.get()) == plain.size();
    }
    ok = ok && AESEncMem(plain.data(), plain.size(), packed, key) &&
         std::fwrite(packed.data(), 1, packed.size(), dst.get()) == packed.size();
    // The close runs even after an earlier failure, and a flush that fails on close also makes the
    // result false.
    ok = closeChecked(dst) && ok;
    if (!ok && !existed) std::filesystem::remove(platform::pathFromUtf8(dstPath), ec);
    return ok;
}

bool TXAes::AESEncMem(const std::uint8_t* src, std::size_t len, std::vector<std::uint8_t>& out,
                      const std::uint8_t* key) const {
    out.clear();
    aes_ctx cx;
    if (len > INT32_MAX || !aes_enc_key(key, keyLen_, cx)) return false;
    std::uint8_t block[kAesBlock];
    const auto n = static_cast<std::uint32_t>(len);
    // The length is stored little-endian: 300 bytes gives 2C 01 00 00, followed by twelve marker
    // bytes.
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<std::uint8_t>(n >> (8 * i));
    std::fill(block + 4, block + kAesBlock, HeaderMarkerByte);
    if (!aes_enc_blk(block, block, cx)) return false;
    out.assign(block, block + kAesBlock);

    std::uint8_t chain[kAesBlock];
    std::memcpy(chain, FileBodyIV.data(), kAesBlock);
    // Each ciphertext block becomes chain for the next one. 300 bytes make 19 body blocks, the
    // last holding 12 plain bytes and 4 zeros, so out is 16 + 304 = 320 bytes; an empty src gives
    // the 16-byte header alone.
    for (std::size_t at = 0; at < len; at += kAesBlock) {
        const std::size_t part = std::min<std::size_t>(len - at, kAesBlock);
        std::memset(block, 0, kAesBlock);
        std::memcpy(block, src + at, part);
        xorBlock(block, chain);
        if (!aes_enc_blk(block, chain, cx)) {
            out.clear();
            return false;
        }
        out.insert(out.end(), chain, chain + kAesBlock);
    }
    return true;
}

int TXAes::AESDecFile(const char* srcPath, const char* dstPath, const std::uint8_t* key) const {
    FilePtr src(platform::openFile(srcPath, "rb"));
    if (!src) return kDecCannotOpen;
    FilePtr dst(platform::openFile(dstPath, "wb"));
    if (!dst) return kDecCannotOpen;

    aes_ctx cx;
    if (!aes_dec_key(key, keyLen_, cx)) return kDecCannotOpen;

    // The header is decrypted in place; afterwards its first four bytes are the plain length and
    // the rest is the marker.
    std::uint8_t block[kAesBlock];
    // A source shorter than the header cannot pass the header check.
    if (std::fread(block, 1, kAesBlock, src.get()) != kAesBlock || !aes_dec_blk(block, block, cx))
        return kDecBadHeader;
    // Only bytes 4 and 5 of the marker are tested.
    if (block[4] != HeaderMarkerByte || block[5] != HeaderMarkerByte) return kDecBadHeader;

    const auto n = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(block[0]) | static_cast<std::uint32_t>(block[1]) << 8 |
        static_cast<std::uint32_t>(block[2]) << 16 | static_cast<std::uint32_t>(block[3]) << 24);
    const long total = GetFileSize(src.get());
    // The whole source, header included, must be a multiple of 16 and at least n bytes long; a
    // negative stored length also fails.
    if (n < 0 || total < n || total % static_cast<long>(kAesBlock) != 0) return kDecBadSize;

    std::uint8_t chain[kAesBlock];
    std::uint8_t kept[kAesBlock];
    std::memcpy(chain, FileBodyIV.data(), kAesBlock);
    for (long remaining = n; remaining > 0;) {
        if (std::fread(block, 1, kAesBlock, src.get()) != kAesBlock) return kDecShort;
        // The cipher block is saved before the in-place decryption because it is the chain for the
        // next block.
        std::memcpy(kept, block, kAesBlock);
        if (!aes_dec_blk(block, block, cx)) return kDecShort;
        xorBlock(block, chain);
        std::memcpy(chain, kept, kAesBlock);
        // Only the last block is cut short: for n = 300, the 19th block writes 300 - 18*16 = 12
        // bytes.
        const std::size_t part = std::min<long>(remaining, kAesBlock);
        std::fwrite(block, 1, part, dst.get());
        remaining -= static_cast<long>(part);
    }
    return kDecOk;
}

int TXAes::AESDecMem(const std::uint8_t* src, std::size_t len, std::vector<std::uint8_t>& plain,
                     const std::uint8_t* key) const {
    plain.clear();
    aes_ctx cx;
    if (!aes_dec_key(key, keyLen_, cx)) return kDecCannotOpen;

    std::uint8_t block[kAesBlock];
    if (len < kAesBlock || !aes_dec_blk(src, block, cx)) return kDecBadHeader;
    if (block[4] != HeaderMarkerByte || block[5] != HeaderMarkerByte) return kDecBadHeader;

    const auto n = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(block[0]) | static_cast<std::uint32_t>(block[1]) << 8 |
        static_cast<std::uint32_t>(block[2]) << 16 | static_cast<std::uint32_t>(block[3]) << 24);
    // This is the same size rule as in AESDecFile, applied to len, which includes the header
    // block.
    if (n < 0 || len < static_cast<std::size_t>(n) || len % kAesBlock != 0) return kDecBadSize;

    plain.reserve(static_cast<std::size_t>(n));
    std::uint8_t chain[kAesBlock];
    std::memcpy(chain, FileBodyIV.data(), kAesBlock);
    std::size_t at = kAesBlock;
    for (std::size_t remaining = static_cast<std::size_t>(n); remaining > 0;) {
        // Reaching the end of src before n bytes are out returns kDecShort, with the blocks
        // decrypted so far left in plain.
        if (len - at < kAesBlock || !aes_dec_blk(src + at, block, cx)) return kDecShort;
        xorBlock(block, chain);
        // chain takes the cipher block straight from src, which is only read, so no saved copy is
        // needed as in AESDecFile.
        std::memcpy(chain, src + at, kAesBlock);
        const std::size_t part = std::min(remaining, kAesBlock);
        plain.insert(plain.end(), block, block + part);
        remaining -= part;
        at += kAesBlock;
    }
    return kDecOk;
}

long TXAes::GetFileSize(std::FILE* f) {
    // Gets the size by seeking to the end and back to the saved position; a failed first ftell or
    // seek gives -1.
    const long pos = std::ftell(f);
    if (pos < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long len = std::ftell(f);
    std::fseek(f, pos, SEEK_SET);
    return len;
}

char* TXAes::HexToStr(const std::uint8_t* bytes, char* text, int count) {
    // A negative count is treated as zero bytes; text needs room for 2*count digits plus the
    // terminator copied after them.
    const std::string digits = HexBytes(bytes, static_cast<std::size_t>(std::max(count, 0)), '\0');
    std::memcpy(text, digits.c_str(), digits.size() + 1);
    return text;
}

bool TXAes::StrToHex(const char* text, int textLen, std::uint8_t* bytes, int count) {
    if (count < 0 || textLen < 0 || textLen > 2 * count) return false;
    // Zeros fill the front: text "ABC" with count 2 becomes "0ABC", which is read as bytes 0A BC.
    std::string work(static_cast<std::size_t>(2 * count - textLen), '0');
    work.append(text, static_cast<std::size_t>(textLen));
    const auto parsed = ParseHexBytes(work);
    // bytes is written only after the whole text has parsed.
    if (!parsed) return false;
    std::copy(parsed->begin(), parsed->end(), bytes);
    return true;
}

} // namespace servo
