// The tests' Intel HEX writer (used where there is no objcopy, as on Windows) against objcopy
// itself: the same text for the layouts the tests use.
#include "common/Process.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

namespace {

using testfiles::Bytes;

TEST(IntelHexWriter, WritesWhatObjcopyWrites) {
    testfiles::TempDir dir;
    const struct {
        std::size_t size;
        std::uint32_t base;
    } cases[] = {{1, 0},
                 {3000, 0},
                 {4096, 0x08000000},
                 {0x10000, 0x08000000},
                 {0x10025, 0x0800FFF8},
                 {37, 0x0801FFF7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at 0x" << std::hex << c.base);
        const Bytes image = testfiles::pattern(c.size, 3);
        testfiles::writeFile(dir / "image.bin", image);
        const std::string base = "0x" + servo::HexNumber(c.base, 8);
        const testproc::Output made =
            testproc::run("objcopy -I binary -O ihex --change-addresses " + base + " " +
                          testproc::quote(dir / "image.bin") + " " +
                          testproc::quote(dir / "image.hex") + " 2>&1");
        ASSERT_EQ(made.code, 0) << made.out;
        const Bytes hex = testfiles::readFile(dir / "image.hex");
        EXPECT_EQ(testproc::intelHex(image, c.base), std::string(hex.begin(), hex.end()));
    }
}

} // namespace
