/*
 * Checks how BlockLink cuts reads and writes into reports for a simulated adapter held through
 * LinkState. Each test looks at the header of every written report, the data carried after it, the
 * pause before each report, the read time-out used, and how refusals, failed writes, failed reads
 * and late replies end a transfer. The fixture plugs one adapter and checks it out in SetUp. The
 * simulated world answers each report with the next queued reply, so every test queues its replies
 * before the transfer that uses them, one per chunk.
 */
#include "link/BlockTransfer.h"
#include "link/Commands.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace servo;

namespace {

// The four bytes after the report identifier in each written report: command, the address high
// byte first, and the chunk length. The defaulted == lets whole vectors of headers be compared in
// one expectation.
struct Header {
    std::uint8_t command;
    std::uint16_t address;
    std::uint8_t length;
    bool operator==(const Header&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it to print a Header in failure messages,
// instead of a raw byte dump.
void PrintTo(const Header& h, std::ostream* os) {
    *os << "{cmd " << int(h.command) << ", addr " << h.address << ", n " << int(h.length) << "}";
}

// Builds an adapter reply with identifier 4, the status in byte 1, the error in byte 2 and n data
// bytes from byte 5 that count up from firstData, wrapping at 256 through the cast; reply(1, 0,
// 60, 3) carries 60, 61 and 62 in bytes 5 to 7. Bytes 3 and 4 stay zero.
ReportBytes reply(std::uint8_t status, std::uint8_t error, std::uint8_t firstData = 0,
                  std::size_t n = 0) {
    ReportBytes r{};
    r[0] = 4;
    r[1] = status;
    r[2] = error;
    for (std::size_t i = 0; i < n; ++i)
        r[5 + i] = static_cast<std::uint8_t>(firstData + i);
    return r;
}

// A held simulated adapter behind a block link, with a recording clock.
struct BlockTransfer : ::testing::Test {
    sim::SimWorld world;
    sim::RecordingClock clock;
    LinkState link;
    // Declared after link and clock because it takes references to both, and members are built in
    // declaration order.
    BlockLink blocks{link, clock};

    void SetUp() override {
        world.plugAdapter();
        link.Adapter = world.checkOut(sim::kVendor, sim::kProduct);
        ASSERT_TRUE(link.Adapter);
    }
    std::vector<Header> headers() const {
        std::vector<Header> out;
        for (const auto& r : world.written()) {
            EXPECT_EQ(r[0], 4) << "report identifier";
            // The address is rebuilt from byte 2 (high) and byte 3 (low): bytes 0x01 and 0x00 give
            // 256.
            out.push_back({r[1], static_cast<std::uint16_t>(r[2] << 8 | r[3]), r[4]});
        }
        return out;
    }
};

TEST_F(BlockTransfer, ReadCutsIntoChunksOfAtMost59Bytes) {
    struct Case {
        std::uint16_t address, length;
        std::vector<Header> expected;
    };
    // Lengths 59 and 60 sit on either side of the chunk limit: 60 becomes 59 + 1 and 95 becomes 59
    // + 36. In the last case the second chunk starts at 0xFFF0 + 59 = 0x1002B, which appears as
    // 0x002B.
    const Case cases[] = {
        {0, 0, {}},
        {0, 1, {{cmd::ServoRead, 0, 1}}},
        {0, 59, {{cmd::ServoRead, 0, 59}}},
        {0, 60, {{cmd::ServoRead, 0, 59}, {cmd::ServoRead, 59, 1}}},
        {0, 95, {{cmd::ServoRead, 0, 59}, {cmd::ServoRead, 59, 36}}},
        {0x55A7, 22, {{cmd::ServoRead, 0x55A7, 22}}},
        // The running address is kept in 16 bits.
        {0xFFF0, 60, {{cmd::ServoRead, 0xFFF0, 59}, {cmd::ServoRead, 0x002B, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("address " + std::to_string(c.address) + ", length " +
                     std::to_string(c.length));
        // Each case gets its own world and link, so written() holds only that case's reports and
        // no queued reply carries over from the case before.
        sim::SimWorld w;
        w.plugAdapter();
        sim::RecordingClock clk;
        LinkState state;
        state.Adapter = w.checkOut(sim::kVendor, sim::kProduct);
        BlockLink b(state, clk);
        std::size_t offset = 0;
        for (const auto& h : c.expected) {
            // Each chunk's reply continues the count where the previous chunk stopped; the chunk
            // at offset 59 starts at 60. The buffer should then hold 1, 2, 3 and so on, wrapping
            // at 256, which is why the check masks with 0xFF.
            w.queueReply(reply(1, 0, static_cast<std::uint8_t>(offset + 1), h.length));
            offset += h.length;
        }
        // One guard byte of 0xEE past the block shows any write beyond the requested length.
        std::vector<std::uint8_t> buffer(c.length + 1u, 0xEE);
        ASSERT_TRUE(b.ReadBlock(cmd::ServoRead, c.address, c.length, buffer.data()));
        std::vector<Header> got;
        for (const auto& r : w.written())
            got.push_back({r[1], static_cast<std::uint16_t>(r[2] << 8 | r[3]), r[4]});
        EXPECT_EQ(got, c.expected);
        for (std::size_t i = 0; i < c.length; ++i)
            ASSERT_EQ(buffer[i], (i + 1) & 0xFF) << i;
        EXPECT_EQ(buffer[c.length], 0xEE) << "nothing is written past the block";
        EXPECT_EQ(clk.pauses, std::vector<int>(c.expected.size(), kReportPauseMs))
            << "one 25 ms pause before each report, none for an empty block";
    }
}

TEST_F(BlockTransfer, WriteSendsEachChunksDataAfterTheHeader) {
    std::vector<std::uint8_t> data(95);
    std::iota(data.begin(), data.end(), 1);
    // A write takes one reply per chunk: two for 95 bytes.
    world.queueReply(reply(1, 0));
    world.queueReply(reply(1, 0));
    ASSERT_TRUE(blocks.WriteBlock(cmd::ServoWrite, 0, 95, data.data()));
    ASSERT_EQ(headers(),
              (std::vector<Header>{{cmd::ServoWrite, 0, 59}, {cmd::ServoWrite, 59, 36}}));
    const auto& w = world.written();
    // Each chunk's data starts at byte 5, after the identifier and the four header bytes.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 59, w[0].begin() + 5));
    EXPECT_TRUE(std::equal(data.begin() + 59, data.end(), w[1].begin() + 5));
}

TEST_F(BlockTransfer, ConfigurationWriteAtAddress256) {
    std::vector<std::uint8_t> data(32, 0x5A);
    ASSERT_TRUE(blocks.WriteBlock(cmd::AdapterConfigWrite, 256, 32, data.data()));
    ASSERT_EQ(world.written().size(), 1u);
    const auto& r = world.written()[0];
    // Address 256 is sent high byte first as 0x01, 0x00. The 32 bytes fit in one chunk, so there
    // is a single report.
    EXPECT_EQ((std::vector<std::uint8_t>(r.begin(), r.begin() + 5)),
              (std::vector<std::uint8_t>{4, 0x90, 0x01, 0x00, 32}));
    EXPECT_TRUE(std::all_of(r.begin() + 5, r.begin() + 37, [](auto b) { return b == 0x5A; }));
}

TEST_F(BlockTransfer, RepliesAreJudgedByStatusAndForReadsByError) {
    struct Case {
        std::uint8_t status, error;
        bool readOk, writeOk;
    };
    const Case cases[] = {
        {1, 0, true, true},
        {0, 0, false, false}, // refused
        {0, 7, false, false},
        {1, 3, false, true}, // an error byte stops a read; a write does not look at it
        {2, 0, true, true},  // any non-zero status is accepted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", error " + std::to_string(c.error));
        std::uint8_t buf[4] = {};
        // The read's reply and then the write's reply are queued in the order the two calls take
        // them.
        world.queueReply(reply(c.status, c.error, 0x10, 4));
        EXPECT_EQ(blocks.ReadBlock(cmd::ServoRead, 0, 4, buf), c.readOk);
        world.queueReply(reply(c.status, c.error));
        EXPECT_EQ(blocks.WriteBlock(cmd::ServoWrite, 0, 4, buf), c.writeOk);
    }
}

TEST_F(BlockTransfer, AFailedSecondChunkKeepsTheFirst59Bytes) {
    std::vector<std::uint8_t> buffer(95, 0xEE);
    // Only the first chunk is answered with data; the refused second chunk leaves bytes 59 to 94
    // at their 0xEE fill.
    world.queueReply(reply(1, 0, 1, 59));
    world.queueReply(reply(0, 0)); // second chunk refused
    EXPECT_FALSE(blocks.ReadBlock(cmd::ServoRead, 0, 95, buffer.data()));
    for (std::size_t i = 0; i < 59; ++i)
        ASSERT_EQ(buffer[i], i + 1);
    for (std::size_t i = 59; i < 95; ++i)
        ASSERT_EQ(buffer[i], 0xEE);
}

TEST_F(BlockTransfer, FailedReportsEndTheTransferAtOnce) {
    std::uint8_t buf[95] = {};
    world.failWrites(1);
    EXPECT_FALSE(blocks.ReadBlock(cmd::AdapterConfigRead, 0, 32, buf));
    EXPECT_TRUE(world.written().empty()) << "a failed write never reached the adapter";

    // The first chunk's write goes out and its read fails, so the written count stays at one.
    world.queueReply(reply(1, 0, 1, 59));
    world.failReads(1);
    EXPECT_FALSE(blocks.WriteBlock(cmd::ServoWrite, 0, 95, buf));
    EXPECT_EQ(world.written().size(), 1u) << "no second chunk after a failed read";
}

TEST_F(BlockTransfer, ATimedOutReadFailsAndItsLateReplyIsDropped) {
    std::uint8_t buf[32] = {};
    world.hangNextRead();
    EXPECT_FALSE(blocks.ReadBlock(cmd::AdapterConfigRead, 0, 32, buf));
    // The late reply to the hung read is waiting; the next exchange must not take it.
    world.queueReply(reply(1, 0, 0xA0, 4));
    std::uint8_t next[4] = {};
    ASSERT_TRUE(blocks.ReadBlock(cmd::ServoRead, 0, 4, next));
    EXPECT_EQ(next[0], 0xA0);
    EXPECT_EQ(next[3], 0xA3);
}

TEST_F(BlockTransfer, RestoringDefaultsWaitsLongerForItsReplyThanOtherTransfers) {
    std::uint8_t done = 0;
    world.queueReply(reply(1, 0, 0xAA, 1));
    ASSERT_TRUE(blocks.ReadBlock(cmd::ServoDefault, 0, 1, &done));
    std::uint8_t image[95] = {};
    world.queueReply(reply(1, 0, 0, 59));
    world.queueReply(reply(1, 0, 59, 36));
    ASSERT_TRUE(blocks.ReadBlock(cmd::ServoRead, 0, 95, image));
    world.queueReply(reply(1, 0));
    world.queueReply(reply(1, 0));
    ASSERT_TRUE(blocks.WriteBlock(cmd::ServoWrite, 0, 95, image));
    // One ServoDefault read, two reads for the two-chunk ServoRead and two for the two-chunk
    // ServoWrite make five recorded time-outs, and only the first is the longer one.
    const int quick = readTimeout::kExchangeMs;
    static_assert(readTimeout::kDefaultMs > readTimeout::kExchangeMs);
    EXPECT_EQ(world.readTimeouts(),
              (std::vector<int>{readTimeout::kDefaultMs, quick, quick, quick, quick}));
}

TEST_F(BlockTransfer, NoAdapterMeansFailureWithoutAReport) {
    // With no adapter in the link, both calls must fail at once.
    link.Adapter.reset();
    std::uint8_t buf[4] = {};
    EXPECT_FALSE(blocks.ReadBlock(cmd::ServoRead, 0, 4, buf));
    EXPECT_FALSE(blocks.WriteBlock(cmd::ServoWrite, 0, 4, buf));
}

} // namespace
