// The poll's pace: a silent adapter stretches the time between ticks, the first answer
// restores it, and the ticks themselves stay as they are.
#include "common/StringPane.h"
#include "link/Poll.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace servo;

namespace {

TEST(PollPacing, ASilentAdapterStretchesTheTicksAndTheFirstAnswerRestoresThem) {
    sim::SimWorld world;
    sim::RecordingClock clock;
    LinkState link;
    BlockLink blocks{link, clock};
    testfiles::StringPane pane;
    ShellModel shell;
    ServoPoll poll(link, blocks, pane, shell, clock, [](ServoFamily, auto) {});
    world.plugAdapter();
    link.Adapter = world.checkOut(sim::kVendor, sim::kProduct);
    link.AdapterReady = true;

    poll.tmr1Timer();
    EXPECT_EQ(poll.intervalMs(), 300);
    world.setSilent(true);
    std::vector<int> intervals;
    for (int i = 0; i < 5; ++i) {
        poll.tmr1Timer();
        intervals.push_back(poll.intervalMs());
        EXPECT_TRUE(link.PollBusy) << "a tick without an answer leaves PollBusy set";
    }
    EXPECT_EQ(intervals, (std::vector<int>{600, 1200, 2400, 2400, 2400}));
    world.setSilent(false);
    poll.tmr1Timer();
    EXPECT_EQ(poll.intervalMs(), 300);
    EXPECT_FALSE(link.PollBusy);
    // Each tick asked as before: the query length alternates tick by tick, silent or not.
    std::vector<int> lengths;
    for (const auto& r : world.written())
        lengths.push_back(r[4]);
    EXPECT_EQ(lengths, (std::vector<int>{4, 254, 4, 254, 4, 254, 4}));
    EXPECT_EQ(world.readTimeouts(), std::vector<int>(7, readTimeout::kExchangeMs));
}

} // namespace
