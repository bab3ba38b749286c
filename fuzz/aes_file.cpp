// The encrypted-file format: header block and CBC body, opened in memory (AESDecMem) and
// from a file (AESDecFile); both must agree on every input.
//
// Input: a selector byte (key length, and whether the next 16 bytes are a plain header that
// is encrypted here, so that the body and size checks are reached), then the file.
#include "FuzzSupport.h"

#include "crypto/XAes.h"

#include <array>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr std::array<int, 3> kKeyLengths = {16, 24, 32};
    const std::uint8_t selector = data[0];
    servo::TXAes aes;
    aes.SetKeyLen(kKeyLengths[(selector & 3) % kKeyLengths.size()]);
    std::array<std::uint8_t, 32> key;
    key.fill(0x5A);

    std::vector<std::uint8_t> file(data + 1, data + size);
    if ((selector & 4) && file.size() >= servo::kAesBlock)
        FUZZ_CHECK(aes.AESEncBlk(file.data(), file.data(), key.data()));

    std::vector<std::uint8_t> plain = {1, 2, 3};
    const int mem = aes.AESDecMem(file.data(), file.size(), plain, key.data());

    const std::string source = fuzz::scratchFile("in.sfw");
    const std::string target = fuzz::scratchFile("out.txt");
    fuzz::writeFile(source, file.data(), file.size());
    std::remove(target.c_str());
    const int onDisk = aes.AESDecFile(source.c_str(), target.c_str(), key.data());
    const std::vector<std::uint8_t> written = fuzz::readFile(target);

    FUZZ_CHECK(mem == onDisk);
    switch (mem) {
    case servo::kDecOk: {
        std::array<std::uint8_t, servo::kAesBlock> header;
        FUZZ_CHECK(aes.AESDecBlk(file.data(), header.data(), key.data()));
        std::int32_t n;
        std::memcpy(&n, header.data(), sizeof n); // little-endian, as the format says
        FUZZ_CHECK(n >= 0 && plain.size() == static_cast<std::size_t>(n));
        FUZZ_CHECK(written == plain);
        // The plain bytes pack into a file that opens to the same bytes.
        std::vector<std::uint8_t> again;
        FUZZ_CHECK(aes.AESEncMem(written.data(), written.size(), again, key.data()));
        FUZZ_CHECK(again.size() == servo::kAesBlock * (1 + (plain.size() + 15) / 16));
        std::vector<std::uint8_t> reopened;
        FUZZ_CHECK(aes.AESDecMem(again.data(), again.size(), reopened, key.data()) ==
                   servo::kDecOk);
        FUZZ_CHECK(reopened == plain);
        break;
    }
    case servo::kDecShort:
        // Both hold the whole blocks decrypted before the end.
        FUZZ_CHECK(written == plain);
        FUZZ_CHECK(plain.size() % servo::kAesBlock == 0);
        break;
    case servo::kDecBadHeader:
    case servo::kDecBadSize:
        FUZZ_CHECK(plain.empty() && written.empty());
        break;
    default:
        FUZZ_CHECK(false);
    }
    return 0;
}
