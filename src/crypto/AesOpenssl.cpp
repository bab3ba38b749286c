// TXAes's AES rounds from OpenSSL's libcrypto (EVP, padding off).
#include "crypto/AesBackend.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

namespace servo {

// Supplies the AES rounds behind TXAes from OpenSSL's EVP interface. A Schedule owns one EVP
// context set up in ECB for a single direction with padding off. Its destructor frees that
// context, and ScheduleFree deletes the Schedule, so an aes_ctx releases both. expand picks the
// cipher by key length and builds the context, and block feeds it one 16-byte block per call,
// reusing it each time. cbc builds a fresh CBC context for each call and frees it on return.
struct aes_ctx::Schedule {
    EVP_CIPHER_CTX* evp = nullptr;
    ~Schedule() { EVP_CIPHER_CTX_free(evp); }
};

void aes_ctx::ScheduleFree::operator()(Schedule* s) const {
    delete s;
}

namespace aesbackend {
namespace {

const EVP_CIPHER* ecbCipher(unsigned keyLen) {
    switch (keyLen) {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    case 32:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

const EVP_CIPHER* cbcCipher(unsigned keyLen) {
    switch (keyLen) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

struct EvpFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

aes_ctx::Schedule* expand(const std::uint8_t* key, unsigned keyLen, bool encrypt) {
    const EVP_CIPHER* cipher = ecbCipher(keyLen);
    if (!cipher) return nullptr;
    auto s = std::make_unique<aes_ctx::Schedule>();
    s->evp = EVP_CIPHER_CTX_new();
    // Any failure here returns null, and the unique_ptr then deletes the Schedule, whose
    // destructor frees the context if one was made.
    if (!s->evp || EVP_CipherInit_ex(s->evp, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(s->evp, 0) != 1)
        return nullptr;
    return s.release();
}

bool block(aes_ctx::Schedule& schedule, const std::uint8_t* in, std::uint8_t* out) {
    std::uint8_t tmp[kAesBlock];
    int outLen = 0;
    // With padding off, each 16-byte update yields exactly 16 bytes; writing into tmp first lets
    // in and out be the same buffer.
    if (EVP_CipherUpdate(schedule.evp, tmp, &outLen, in, kAesBlock) != 1 ||
        outLen != static_cast<int>(kAesBlock))
        return false;
    std::memcpy(out, tmp, kAesBlock);
    return true;
}

bool cbc(const std::uint8_t* src, std::size_t len, std::uint8_t* dst, const std::uint8_t* key,
         unsigned keyLen, const std::uint8_t* iv, bool encrypt) {
    const EVP_CIPHER* cipher = cbcCipher(keyLen);
    if (!cipher) return false;
    std::unique_ptr<EVP_CIPHER_CTX, EvpFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return false;
    // EVP takes int lengths; the chain carries over from one update to the next.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    // Every 1 MiB chunk is whole blocks, so with padding off nothing is held back between updates
    // and no final call is needed; the CBC chain lives in the context.
    for (std::size_t done = 0; done < len;) {
        const std::size_t n = std::min(kChunk, len - done);
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), dst + done, &outLen, src + done, static_cast<int>(n)) !=
                1 ||
            outLen != static_cast<int>(n))
            return false;
        done += n;
    }
    return true;
}

} // namespace aesbackend
} // namespace servo
