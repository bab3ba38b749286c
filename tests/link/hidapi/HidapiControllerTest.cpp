// The real HID controller and the command line's hidapi device source, linked against a fake
// of hidapi and libudev: enumeration, check-out, opening, reports, hotplug, and whole commands
// of the command line on a simulated servo behind the faked bus.
#include "FakeHidapi.h"

#include "cli/Cli.h"
#include "cli/HidapiSource.h"
#include "common/TestFiles.h"
#include "link/Attachment.h"
#include "link/BlockTransfer.h"
#include "link/Commands.h"
#include "link/HidapiController.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

using namespace servo;

namespace {

// The adapter's ids, equal to the Device defaults in FakeHidapi.h, so bus().plug(path) on its own
// plugs an adapter.
constexpr std::uint16_t kVendor = 0x0471, kProduct = 0x13AA;

// A simulated adapter (with its servo) answering behind a faked device.
struct SimBehind {
    sim::SimWorld world;
    sim::SimAdapter* adapter = nullptr;

    // Plugs a simulated adapter and sends every report written to the device on to it. If the
    // simulated adapter takes the report and its reply is ready within kExchangeMs, the reply
    // joins the device's input queue, where the next hid_read_timeout finds it; otherwise no reply
    // is queued and that read times out.
    void attach(fakehid::Device& d, const sim::AdapterOptions& options = {}) {
        adapter = &world.plugAdapter(options);
        d.onWrite = [this](fakehid::Device& dev, const ReportBytes& r) {
            if (!world.deviceWrite(*adapter, r)) return;
            ReportBytes reply{};
            if (world.deviceRead(*adapter, reply, readTimeout::kExchangeMs) ==
                HidDevice::ReadResult::Ok)
                dev.input.push_back(reply);
        };
    }
};

struct Recorded {
    std::vector<HidDeviceInfo> arrivals;
    int unplugs = 0;
    std::vector<std::string> denied;
    // The three callbacks capture this, so a Recorded must outlive every controller it is given
    // to; the fixture's member does.
    HidController::Events events() {
        return {[this](const HidDeviceInfo& i) { arrivals.push_back(i); }, [this] { ++unplugs; },
                [this](const HidDeviceInfo& i) { denied.push_back(i.path); }};
    }
};

struct Hidapi : ::testing::Test {
    // The fake's state belongs to the whole process, so each test starts from a fresh bus with a
    // monitor.
    void SetUp() override { fakehid::reset(); }
    fakehid::Bus& bus() { return fakehid::bus(); }
    sim::RecordingClock clock;
    Recorded seen;
};

TEST_F(Hidapi, ChecksOutMatchingDevicesOnlyAndNeverOneThatIsHeld) {
    bus().plug("/dev/hidraw0", 0x046D, 0xC077, L"USB Mouse");
    auto& a = bus().plug("/dev/hidraw1");
    auto& b = bus().plug("/dev/hidraw2");
    bus().plug("/dev/hidraw3", kVendor, 0x1234, L"Other product");
    HidapiController hid(clock);

    // hidraw0 has other ids and hidraw3 another product, so only hidraw1 and hidraw2 may come
    // back, in bus order.
    auto first = hid.checkOut(kVendor, kProduct);
    auto second = hid.checkOut(kVendor, kProduct);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->path(), "/dev/hidraw1");
    EXPECT_EQ(second->path(), "/dev/hidraw2");
    EXPECT_EQ(hid.checkOut(kVendor, kProduct), nullptr) << "both adapters are held";
    EXPECT_EQ(bus().enumerateArgs.back(), std::make_pair(0x0471u, 0x13AAu));
    EXPECT_EQ(a.opens + b.opens, 2);
    // openPath also refuses a path that is already checked out.
    EXPECT_EQ(hid.openPath("/dev/hidraw1"), nullptr);

    // Released: offered again, and closed exactly once.
    first.reset();
    EXPECT_EQ(a.closes, 1);
    auto again = hid.checkOut(kVendor, kProduct);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path(), "/dev/hidraw1");
    EXPECT_TRUE(clock.pauses.empty()) << "nothing was refused, so nothing waited";

    // The command line lists both adapters with their names, not the other devices.
    cli::HidapiSource source(clock);
    // The command line's source lists with its own controller, which sees the same fake bus, so it
    // finds the same two adapters.
    const auto listed = source.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].path, "/dev/hidraw2");
    EXPECT_EQ(listed[1].product, "Servo Adapter");
}

TEST_F(Hidapi, OpeningRetriesThroughTheClockThenReportsANodeItMayNotOpen) {
    auto& late = bus().plug("/dev/hidraw4");
    late.refusals = 2; // permissions arrive after the node
    // The callback's result decides whether a node that never opens is reported through denied:
    // this controller returns true, and the one below returns false and reports nothing.
    HidapiController hid(clock, [](const std::string&) { return true; });
    hid.setEvents(seen.events());
    auto dev = hid.checkOut(kVendor, kProduct);
    ASSERT_TRUE(dev);
    // Two refusals and then success: three attempts with a 100 ms pause between each, so two
    // pauses.
    EXPECT_EQ(late.openAttempts, 3);
    EXPECT_EQ(clock.pauses, (std::vector<int>{100, 100}));
    EXPECT_TRUE(seen.denied.empty());
    dev.reset();

    late.refusals = -1; // never openable
    clock.pauses.clear();
    EXPECT_EQ(hid.checkOut(kVendor, kProduct), nullptr);
    // When every open is refused, the controller waits four times 100 ms before giving up.
    EXPECT_EQ(clock.pauses, (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(seen.denied, (std::vector<std::string>{"/dev/hidraw4"}));

    // Refused for another reason than permission: no permission line.
    HidapiController other(clock, [](const std::string&) { return false; });
    other.setEvents(seen.events());
    EXPECT_EQ(other.checkOut(kVendor, kProduct), nullptr);
    EXPECT_EQ(seen.denied.size(), 1u);
    // With no adapter at all nothing waits.
    late.present = false;
    clock.pauses.clear();
    EXPECT_EQ(hid.checkOut(kVendor, kProduct), nullptr);
    EXPECT_TRUE(clock.pauses.empty());
}

TEST_F(Hidapi, ReadResultsAndProductStringsReachTheCoreAsItExpects) {
    // The name includes Latin letters with marks, two CJK characters and a character outside the
    // Basic Multilingual Plane; productString must return all of them as UTF-8.
    auto& d = bus().plug("/dev/hidraw5", kVendor, kProduct,
                         L"Servo \u00DCbertr\u00E4ger \u65E5\u672C \U0001F600");
    HidapiController hid(clock);
    auto dev = hid.checkOut(kVendor, kProduct);
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->productString(), "Servo \xC3\x9C"
                                    "bertr\xC3\xA4ger \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");

    ReportBytes report{};
    report[0] = 4;
    report[1] = 0x91;
    EXPECT_TRUE(dev->writeReport(report));
    EXPECT_EQ(d.written.back(), report);
    d.writeFails = true;
    EXPECT_FALSE(dev->writeReport(report));
    d.writeFails = false;

    ReportBytes reply{};
    reply[0] = 4;
    reply[1] = 1;
    reply[63] = 0x7E;
    d.input.push_back(reply);
    ReportBytes got{};
    // The three outcomes of hid_read_timeout, a byte count, 0 and -1, should map to Ok, TimedOut
    // and Failed, and each time-out should reach hidapi unchanged.
    EXPECT_EQ(dev->readReport(got, 3000), HidDevice::ReadResult::Ok);
    EXPECT_EQ(got, reply);
    EXPECT_EQ(dev->readReport(got, 250), HidDevice::ReadResult::TimedOut);
    d.readErrors = 1;
    EXPECT_EQ(dev->readReport(got, 250), HidDevice::ReadResult::Failed);
    EXPECT_EQ(d.readTimeouts, (std::vector<int>{3000, 250, 250}));
}

TEST_F(Hidapi, ALateReplyIsDroppedBeforeTheNextExchange) {
    auto& d = bus().plug("/dev/hidraw6");
    SimBehind sim;
    sim.attach(d);
    // The first reply comes too late: it is held back and arrives after the time-out.
    std::optional<ReportBytes> heldBack;
    // Wraps the simulated answer: the first reply is taken out of the input queue and kept, so the
    // first read finds nothing and times out.
    auto answer = d.onWrite;
    d.onWrite = [&](fakehid::Device& dev, const ReportBytes& r) {
        answer(dev, r);
        if (!heldBack) {
            heldBack = dev.input.back();
            dev.input.pop_back();
        }
    };
    HidapiController hid(clock);
    LinkState link;
    link.Adapter = hid.checkOut(kVendor, kProduct);
    BlockLink blocks(link, clock);
    std::array<std::uint8_t, 32> config{};
    EXPECT_FALSE(blocks.ReadBlock(cmd::AdapterConfigRead, 0, 32, config.data()));
    EXPECT_EQ(d.readTimeouts.back(), readTimeout::kExchangeMs);
    // Putting the kept reply back leaves a stale reply waiting in front of the next exchange.
    d.input.push_back(*heldBack); // the late reply arrives

    // The next exchange gets its own reply, not the late one.
    sim.adapter->config[0] = 1;
    sim.adapter->config[5] = 0x55;
    ASSERT_TRUE(blocks.ReadBlock(cmd::AdapterConfigRead, 0, 32, config.data()));
    EXPECT_EQ(config[0], 1);
    EXPECT_EQ(config[5], 0x55);
    EXPECT_TRUE(d.input.empty());
    // Entry 0 is the timed-out read; entry 1 is the read that removes the stale reply before the
    // next exchange is written.
    EXPECT_EQ(d.readTimeouts[1], 0) << "the drop reads without waiting";
}

TEST_F(Hidapi, TheMonitorReportsArrivalAndRemovalOfTwoAdaptersAtOnce) {
    bus().plug("/dev/hidraw1"); // present at start
    cli::HidapiSource source(clock);
    auto& hid = static_cast<HidapiController&>(source.controller());
    // With a monitor, the descriptor is the fake pipe's read end.
    ASSERT_GE(hid.monitorFd(), 0);
    hid.setEvents(seen.events());
    source.start(); // the devices present now arrive once
    ASSERT_EQ(seen.arrivals.size(), 1u);
    source.pump();
    ASSERT_EQ(seen.arrivals.size(), 1u) << "nothing happened since";
    seen.arrivals.clear();

    bus().plug("/dev/hidraw2");
    // The mouse must arrive as well, with its own ids: arrivals are reported for every device, not
    // just adapters.
    bus().plug("/dev/hidraw9", 0x046D, 0xC077, L"USB Mouse");
    source.pump();
    ASSERT_EQ(seen.arrivals.size(), 2u);
    EXPECT_EQ(seen.arrivals[0].path, "/dev/hidraw2");
    EXPECT_EQ(seen.arrivals[0].vendor, kVendor);
    EXPECT_EQ(seen.arrivals[0].product, kProduct);
    EXPECT_EQ(seen.arrivals[1].vendor, 0x046D);
    EXPECT_EQ(seen.arrivals[1].product, 0xC077);

    auto held = hid.checkOut(kVendor, kProduct);
    ASSERT_TRUE(held);
    const std::string heldPath = held->path();
    // The test does not assume which adapter checkOut picked; the other one is unplugged first.
    const std::string otherPath = heldPath == "/dev/hidraw1" ? "/dev/hidraw2" : "/dev/hidraw1";
    bus().unplug(otherPath);
    bus().unplug("/dev/hidraw9");
    source.pump();
    // Removing the unheld adapter and the mouse must raise no unplug event.
    EXPECT_EQ(seen.unplugs, 0) << "a device nobody holds went away";
    bus().unplug(heldPath);
    source.pump();
    EXPECT_EQ(seen.unplugs, 1);
    // A pump with no new events must not report the same removal twice.
    source.pump();
    EXPECT_EQ(seen.unplugs, 1);
}

// udev's "HID_ID" is "BUS:VENDOR:PRODUCT" in hexadecimal; anything else is no arrival, and
// a vendor or product too long for 16 bits never passes for the adapter by being cut short.
TEST_F(Hidapi, TheMonitorReadsVendorAndProductOnlyFromAWellFormedHidId) {
    cli::HidapiSource source(clock);
    auto& hid = static_cast<HidapiController&>(source.controller());
    ASSERT_GE(hid.monitorFd(), 0);
    hid.setEvents(seen.events());
    source.start();
    const struct {
        const char* id;
        bool arrives;
    } cases[] = {
        {"0003:00000471:000013AA", true},
        {"0003:00000471:000013aa", true},
        {"3:471:13AA", true},
        {"0003:00000471", false},
        {"0003:00000471:000013AA:0001", false},
        {"0003::000013AA", false},
        {"0003:0x471:13AA", false},
        {"0003:-471:13AA", false},
        {"0003:00000471:000013AA ", false},
        {"0003:00010471:000013AA", false},
        {"0003:00000471:100013AA", false},
        {"0003:0000047G:000013AA", false},
    };
    // Each case plugs under a new path, so no earlier device is mistaken for this one.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        seen.arrivals.clear();
        // For example "3:471:13AA" arrives, while "0003:00010471:000013AA" does not: its vendor
        // 0x10471 needs 17 bits, and cutting it to 16 would give the adapter's 0x0471.
        bus().plugWithHidId("/dev/hidraw" + std::to_string(++n), c.id);
        source.pump();
        ASSERT_EQ(seen.arrivals.size(), c.arrives ? 1u : 0u);
        if (!c.arrives) continue;
        EXPECT_EQ(seen.arrivals[0].vendor, kVendor);
        EXPECT_EQ(seen.arrivals[0].product, kProduct);
    }
}

TEST_F(Hidapi, WithoutAMonitorEnumerationFindsArrivalsAndRemovalsAboutOnceASecond) {
    // Without a monitor, udev_monitor_new_from_netlink returns nullptr and the controller must
    // find changes by enumerating.
    fakehid::reset(false);
    bus().plug("/dev/hidraw1");
    cli::HidapiSource source(clock);
    auto& hid = static_cast<HidapiController&>(source.controller());
    EXPECT_EQ(hid.monitorFd(), -1);
    hid.setEvents(seen.events());
    source.start();
    ASSERT_EQ(seen.arrivals.size(), 1u);
    auto held = hid.checkOut(kVendor, kProduct);
    ASSERT_TRUE(held);

    bus().plug("/dev/hidraw2");
    // The count taken before the pumps shows that exactly one enumeration happens during the
    // three.
    const int before = bus().enumerations;
    source.pump();
    source.pump();
    EXPECT_EQ(seen.arrivals.size(), 1u) << "enumeration runs every third poll period";
    source.pump();
    EXPECT_EQ(bus().enumerations, before + 1);
    ASSERT_EQ(seen.arrivals.size(), 2u);
    EXPECT_EQ(seen.arrivals[1].path, "/dev/hidraw2");

    bus().unplug("/dev/hidraw2");
    // Three pumps make one enumeration, which is enough to see the removal.
    for (int i = 0; i < 3; ++i)
        source.pump();
    EXPECT_EQ(seen.unplugs, 0);
    bus().unplug("/dev/hidraw1");
    for (int i = 0; i < 3; ++i)
        source.pump();
    EXPECT_EQ(seen.unplugs, 1);
    EXPECT_EQ(seen.arrivals.size(), 2u) << "no device arrives twice";
}

// ---- Whole commands over the faked bus --------------------------------------------------------

struct CliRun {
    int code = -1;
    std::string out, err;
};

// Runs the command line with its output and errors captured in strings, and returns them with the
// exit code.
CliRun runCli(std::vector<std::string> args, Clock& clock, const Settings& settings = {}) {
    std::ostringstream out, err;
    cli::CliHost host{out, err, false, clock, settings, nullptr, nullptr};
    CliRun r;
    r.code = cli::runCli(args, host);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST_F(Hidapi, ACommandReadsAServoThroughTheHidapiSourceAndTracesTheRealPath) {
    auto& d = bus().plug("/dev/hidraw97", kVendor, kProduct, L"Servo \u00DCbertr\u00E4ger");
    SimBehind sim;
    sim.attach(d);
    // An SRV850 servo behind the adapter gives the read command something to save.
    sim.world.plugServo(family::F850);
    testfiles::TempDir dir;
    const std::string trace = (dir / "trace.txt").string();
    const CliRun r = runCli({"--trace", trace, "read", "--out", (dir / "p.svo").string()}, clock);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("SRV850 (850): parameters saved"), std::string::npos);
    EXPECT_EQ(d.closes, 1) << "the adapter is released at the end";

    std::ifstream f(trace);
    std::stringstream text;
    text << f.rdbuf();
    // The trace must name the adapter's path and its product name in UTF-8.
    EXPECT_NE(text.str().find("# adapter: /dev/hidraw97 \"Servo \xC3\x9C"
                              "bertr\xC3\xA4ger\"\n"),
              std::string::npos);
    EXPECT_NE(text.str().find(" out  Read     ok      04 cd 00 00 3b"), std::string::npos);
}

TEST_F(Hidapi, AnAdapterThatCannotBeOpenedIsRetriedAndTheCommandEndsWithExitThree) {
    auto& d = bus().plug("/dev/hidraw97");
    // Every open is refused for the whole command.
    d.refusals = -1;
    testfiles::TempDir dir;
    const std::string trace = (dir / "trace.txt").string();
    const CliRun r = runCli({"--trace", trace, "info"}, clock);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("servoprog-cli: no adapter found"), std::string::npos) << r.err;
    // The open must be tried several times before the command gives up.
    EXPECT_GE(d.openAttempts, 5) << "opening was retried";
    std::ifstream f(trace);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("# adapter: none\n"), std::string::npos) << text.str();

    // An unwritable trace file is named, and a command that succeeded then fails with 2.
    d.refusals = 0;
    SimBehind sim;
    sim.attach(d);
    const CliRun bad = runCli({"--trace", (dir / "no" / "t.txt").string(), "list"}, clock);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("cannot write the trace"), std::string::npos);
}

TEST_F(Hidapi, TheDoctorOnTheRealSystemTellsReadyFromNotOpenable) {
    auto& d = bus().plug("/dev/hidraw97");
    SimBehind sim;
    sim.attach(d);
    CliRun r = runCli({"doctor"}, clock);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("adapter          /dev/hidraw97\n  product        Servo Adapter\n"
                         "  open           yes\n"
                         "  first contact  configuration byte 0 = 1: ready\n"),
              std::string::npos)
        << r.out;
    // A single written report shows that the doctor sends nothing but the configuration read.
    EXPECT_EQ(d.written.size(), 1u) << "the doctor only reads the configuration";

    // With every open refused, the JSON output must say the device cannot be opened and why, and
    // that it is not ready.
    d.refusals = -1;
    r = runCli({"doctor", "--json"}, clock);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("\"open\":false,\"why\":\"no permission to open /dev/hidraw97"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"ready\":false"), std::string::npos);

    // With no device at all, the doctor reports none found and exits with 3.
    d.present = false;
    r = runCli({"doctor"}, clock);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("adapter          none found\n"), std::string::npos);
}

} // namespace
