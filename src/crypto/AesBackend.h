// The AES library behind TXAes: OpenSSL's libcrypto (AesOpenssl.cpp) or Windows CNG
// (AesCng.cpp). One of them is built in; both give plain AES-128/192/256 on single blocks
// (ECB) and CBC over whole blocks, no padding.
#pragma once

#include "crypto/XAes.h"

#include <cstddef>
#include <cstdint>

namespace servo::aesbackend {

// Expands a key of 16, 24 or 32 bytes for one direction; null when the library refuses.
aes_ctx::Schedule* expand(const std::uint8_t* key, unsigned keyLen, bool encrypt);
// Runs one 16-byte block through the schedule's direction; in and out may be the same.
bool block(aes_ctx::Schedule& schedule, const std::uint8_t* in, std::uint8_t* out);
// CBC over len bytes (a non-zero multiple of 16); src and dst may be the same buffer, iv is
// only read.
bool cbc(const std::uint8_t* src, std::size_t len, std::uint8_t* dst, const std::uint8_t* key,
         unsigned keyLen, const std::uint8_t* iv, bool encrypt);

} // namespace servo::aesbackend
