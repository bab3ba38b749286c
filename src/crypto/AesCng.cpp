// TXAes's AES rounds from Windows CNG (bcrypt): ECB for single blocks, CBC for buffers, no
// padding.
#include "crypto/AesBackend.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <bcrypt.h>

namespace servo {
namespace {

bool ok(NTSTATUS status) {
    return status >= 0;
}

// An AES provider in one chaining mode with a key; closes both when it goes.
struct CngKey {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    ~CngKey() {
        if (key) BCryptDestroyKey(key);
        if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    }

    bool open(const wchar_t* mode, const std::uint8_t* bytes, unsigned len) {
        if (len != 16 && len != 24 && len != 32) return false;
        if (!ok(BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0))) return false;
        const auto modeBytes = static_cast<ULONG>((std::wcslen(mode) + 1) * sizeof(wchar_t));
        if (!ok(BCryptSetProperty(alg, BCRYPT_CHAINING_MODE,
                                  reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)), modeBytes,
                                  0)))
            return false;
        return ok(
            BCryptGenerateSymmetricKey(alg, &key, nullptr, 0, const_cast<PUCHAR>(bytes), len, 0));
    }

    // len bytes from in to out (a separate buffer); iv is changed by CNG, so it is a copy.
    bool run(bool encrypt, const std::uint8_t* in, std::uint8_t* out, ULONG len, std::uint8_t* iv) {
        ULONG done = 0;
        const ULONG ivLen = iv ? static_cast<ULONG>(kAesBlock) : 0;
        const NTSTATUS status = encrypt ? BCryptEncrypt(key, const_cast<PUCHAR>(in), len, nullptr,
                                                        iv, ivLen, out, len, &done, 0)
                                        : BCryptDecrypt(key, const_cast<PUCHAR>(in), len, nullptr,
                                                        iv, ivLen, out, len, &done, 0);
        return ok(status) && done == len;
    }
};

} // namespace

struct aes_ctx::Schedule {
    CngKey cng;
    bool encrypt = true;
};

void aes_ctx::ScheduleFree::operator()(Schedule* s) const {
    delete s;
}

namespace aesbackend {

aes_ctx::Schedule* expand(const std::uint8_t* key, unsigned keyLen, bool encrypt) {
    auto s = std::make_unique<aes_ctx::Schedule>();
    s->encrypt = encrypt;
    if (!s->cng.open(BCRYPT_CHAIN_MODE_ECB, key, keyLen)) return nullptr;
    return s.release();
}

bool block(aes_ctx::Schedule& schedule, const std::uint8_t* in, std::uint8_t* out) {
    std::uint8_t tmp[kAesBlock];
    if (!schedule.cng.run(schedule.encrypt, in, tmp, kAesBlock, nullptr)) return false;
    std::memcpy(out, tmp, kAesBlock);
    return true;
}

bool cbc(const std::uint8_t* src, std::size_t len, std::uint8_t* dst, const std::uint8_t* key,
         unsigned keyLen, const std::uint8_t* iv, bool encrypt) {
    CngKey cng;
    if (!cng.open(BCRYPT_CHAIN_MODE_CBC, key, keyLen)) return false;
    std::uint8_t chain[kAesBlock];
    std::memcpy(chain, iv, kAesBlock);
    // Chunks keep the scratch buffer small and the lengths within ULONG. The chain into the
    // next chunk is set here (the last cipher block), not left to CNG's update of the IV.
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    std::vector<std::uint8_t> scratch(std::min(kChunk, len));
    for (std::size_t done = 0; done < len;) {
        const std::size_t n = std::min(kChunk, len - done);
        std::uint8_t next[kAesBlock];
        if (!encrypt) std::memcpy(next, src + done + n - kAesBlock, kAesBlock);
        if (!cng.run(encrypt, src + done, scratch.data(), static_cast<ULONG>(n), chain))
            return false;
        if (encrypt) std::memcpy(next, scratch.data() + n - kAesBlock, kAesBlock);
        std::memcpy(chain, next, kAesBlock);
        std::memcpy(dst + done, scratch.data(), n);
        done += n;
    }
    return true;
}

} // namespace aesbackend
} // namespace servo
