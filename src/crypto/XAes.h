// TXAes: the program's AES component. AES-128/192/256 on single blocks, CBC on memory
// buffers, and whole files in the program's encrypted-file format (one header block, then
// a CBC body). The AES rounds come from the system's library (OpenSSL's libcrypto, or CNG on
// Windows; see AesBackend.h); the component keeps no key, only KeyLen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Ports.h"

namespace servo {

// Encrypted-file format constants. Files are interchangeable only between builds that use
// the same values, so these never change.
//
// Plain header block: bytes 0-3 the plain length (32-bit signed, little-endian), bytes
// 4-15 twelve copies of HeaderMarkerByte.
inline constexpr std::uint8_t HeaderMarkerByte = 'S';
// The IV of the CBC body (the ASCII text "SERVOPROG-SFW-IV").
inline constexpr std::array<std::uint8_t, 16> FileBodyIV = {
    0x53, 0x45, 0x52, 0x56, 0x4F, 0x50, 0x52, 0x4F, 0x47, 0x2D, 0x53, 0x46, 0x57, 0x2D, 0x49, 0x56};

inline constexpr std::size_t kAesBlock = 16;

// A key expanded for one direction. n_blk holds the block length (16) with the direction
// in its low bits: bit 0 encryption, bit 1 decryption. A refused key length leaves
// n_rnd 0 and no direction bits, so no block operation accepts the context.
struct aes_ctx {
    static constexpr std::uint32_t kEncrypt = 1;
    static constexpr std::uint32_t kDecrypt = 2;

    struct Schedule; // the expanded key, held by the AES library
    struct ScheduleFree {
        void operator()(Schedule* schedule) const;
    };

    std::unique_ptr<Schedule, ScheduleFree> schedule;
    std::uint32_t n_rnd = 0; // 10, 12 or 14; 0 after a refusal
    std::uint32_t n_blk = 0; // 16 | direction bits
};

// Results of AESDecFile.
enum AesDecResult : int {
    kDecOk = 1,         // complete plain file written
    kDecCannotOpen = 0, // source not readable or destination not creatable; destination untouched
    kDecBadHeader = -1, // wrong key or not a file of this format; destination empty
    kDecBadSize = -2,   // size does not fit the stored length; destination empty
    kDecShort = -3,     // source ends early; destination holds the blocks decrypted so far
};

class TXAes {
public:
    explicit TXAes(NoticePort* notices = nullptr) : notices_(notices) {}

    // Key length in bytes: 16, 24 or 32 (16 after construction).
    int KeyLen() const { return keyLen_; }
    // Takes 16, 24 or 32; anything else keeps the old length and raises an error notice.
    void SetKeyLen(int len);

    // The core. Key setup gives 1, or 0 for a length other than 16, 24, 32. Block
    // operations give 1, or 0 without touching out when cx was not made for their direction.
    static int aes_enc_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& cx);
    static int aes_dec_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& cx);
    static int aes_enc_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& cx);
    static int aes_dec_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& cx);

    // One 16-byte block with a key of KeyLen bytes. in and out may be the same.
    bool AESEncBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const;
    bool AESDecBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const;

    // CBC over whole blocks, no padding. len 0 or not a multiple of 16 gives false and
    // writes nothing. src and dst may be the same buffer; iv is only read.
    bool AESEncBuf(const std::uint8_t* src, std::size_t len, std::uint8_t* dst,
                   const std::uint8_t* key, const std::uint8_t* iv) const;
    bool AESDecBuf(const std::uint8_t* src, std::size_t len, std::uint8_t* dst,
                   const std::uint8_t* key, const std::uint8_t* iv) const;

    // Writes src as an encrypted file at dst. False when src cannot be read, dst cannot be
    // created, or any read or write fails; a dst that this call created is then removed.
    bool AESEncFile(const char* src, const char* dst, const std::uint8_t* key) const;
    // The same format made in memory: len bytes at src become `out`. False only for a key that
    // cannot be set up or a length above 2 GiB.
    bool AESEncMem(const std::uint8_t* src, std::size_t len, std::vector<std::uint8_t>& out,
                   const std::uint8_t* key) const;
    // Decrypts an encrypted file into dst; one of AesDecResult.
    int AESDecFile(const char* src, const char* dst, const std::uint8_t* key) const;
    // The same for an encrypted file already read into memory (len bytes at src), so that
    // the plain text never has to lie in a file. One of AesDecResult: kDecCannotOpen only
    // for a key that cannot be set up. plain is empty after kDecBadHeader and kDecBadSize,
    // and holds the blocks decrypted so far after kDecShort.
    int AESDecMem(const std::uint8_t* src, std::size_t len, std::vector<std::uint8_t>& plain,
                  const std::uint8_t* key) const;

    // The length of an open file; its position is left where it was. -1 when not seekable.
    static long GetFileSize(std::FILE* f);

    // 2 * count upper-case hex digits and a terminating zero into text; returns text.
    static char* HexToStr(const std::uint8_t* bytes, char* text, int count);
    // Reads text (textLen characters, right-aligned, zero-filled in front) as exactly count
    // bytes. False, with bytes untouched, when the text is too long or not hexadecimal.
    static bool StrToHex(const char* text, int textLen, std::uint8_t* bytes, int count);

private:
    NoticePort* notices_;
    int keyLen_ = 16;
};

} // namespace servo
