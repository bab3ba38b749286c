// `servoprog-cli doctor`: its reasoning on a made-up system (no adapter, a node this user may
// not open with and without the udev rule, a busy adapter, first-contact answers), and the
// command on the simulated bench with its exit codes.
#include "CliTestKit.h"

#include "cli/Doctor.h"
#include "link/ReportTrace.h"

#include <cerrno>
#include <map>
#include <sstream>

using namespace servo;
using namespace servo::cli;

namespace {

// Stands in for the operating system the doctor asks about. Tests fill in the listed nodes, which
// paths refuse to open and with what errno, and the udev rule path to report.
struct MadeUpSystem : DoctorSystem {
    sim::SimWorld world;
    std::vector<Node> nodes;
    // A path found here fails to open: open() sets the out-parameter to the stored errno and
    // returns nullptr.
    std::map<std::string, int> refusals; // path -> errno
    std::optional<std::string> rule;

    std::vector<Node> adapters() override { return nodes; }
    std::unique_ptr<HidDevice> open(const std::string& path, int& error) override {
        if (auto it = refusals.find(path); it != refusals.end()) {
            error = it->second;
            return nullptr;
        }
        // Any path not refused gets the simulated world's device with USB id 0471:13aa, the id the
        // printed advice tells the user to look for.
        return world.checkOut(0x0471, 0x13AA);
    }
    std::optional<std::string> udevRule() override { return rule; }
    // A fixed owner and mode, which the refusal explanation quotes in parentheses after the node
    // path.
    std::string nodeAccess(const std::string&) override { return "root:root crw-------"; }
};

// Renders a report with PrintDoctor into a string, so tests can compare the human-readable text
// exactly.
std::string printed(const DoctorReport& r) {
    std::ostringstream out;
    PrintDoctor(r, out);
    return out.str();
}

struct Doctor : ::testing::Test {
    MadeUpSystem system;
    sim::RecordingClock clock;
    Settings settings = clitest::shippedSettings();
    // The settings path is fixed so its "settings" line in the printed report is predictable.
    DoctorReport diagnose() { return Diagnose(system, clock, settings, "/opt/servoprog.ini"); }
};

// The default system lists no nodes and no udev rule, so both to-do lines appear.
TEST_F(Doctor, NoAdapterIsNotReadyAndSaysWhereTheRuleGoes) {
    const DoctorReport r = diagnose();
    EXPECT_FALSE(r.ready());
    EXPECT_EQ(printed(r), "adapter          none found\n"
                          "udev rule        none installed\n"
                          "settings         /opt/servoprog.ini\n"
                          "  encrypted files  on\n"
                          "  firmware update  on\n"
                          "to do: no adapter (USB 0471:13aa) is plugged in: plug it in, or try "
                          "another cable or port; lsusb should list 0471:13aa\n"
                          "to do: no udev rule is installed either: copy "
                          "packaging/70-servo-adapter.rules to /etc/udev/rules.d/ before plugging "
                          "the adapter in\n"
                          "not ready\n");
}

TEST_F(Doctor, ANodeThatCannotBeOpenedIsExplainedByWhatIsInstalled) {
    struct Case {
        int error;
        std::optional<std::string> rule;
        const char* why;
        const char* advice;
    };
    const Case cases[] = {
        {EACCES, std::nullopt,
         "no permission to open /dev/hidraw3 (root:root crw-------): no udev rule for the "
         "adapter is installed",
         "copy packaging/70-servo-adapter.rules to /etc/udev/rules.d/"},
        {EACCES, "/usr/lib/udev/rules.d/70-servo-adapter.rules",
         "no permission to open /dev/hidraw3 (root:root crw-------), although the udev rule "
         "/usr/lib/udev/rules.d/70-servo-adapter.rules is installed",
         "the rule gives the adapter to the user logged in at this computer's seat"},
        {EBUSY, std::nullopt, "the adapter is held by another program", "close the other"},
        {EIO, std::nullopt, "the system refused to open it: Input/output error", "unplug"},
    };
    // The fixture's system is reused across cases. Nodes, refusals and rule are reassigned each
    // time so no case inherits the previous one's state.
    for (const auto& c : cases) {
        system.nodes = {{"/dev/hidraw3", "Servo Adapter"}};
        system.refusals = {{"/dev/hidraw3", c.error}};
        system.rule = c.rule;
        const DoctorReport r = diagnose();
        ASSERT_EQ(r.adapters.size(), 1u);
        EXPECT_FALSE(r.ready());
        EXPECT_EQ(r.adapters[0].whyNot, c.why);
        // rfind with position 0 only matches at the start, so this checks that the advice begins
        // with the expected text.
        EXPECT_EQ(r.adapters[0].advice.rfind(c.advice, 0), 0u) << r.adapters[0].advice;
        const std::string text = printed(r);
        EXPECT_NE(text.find("  open           no: " + std::string(c.why) + "\n"),
                  std::string::npos);
        EXPECT_NE(text.find("to do: /dev/hidraw3: " + r.adapters[0].advice), std::string::npos);
        // "not ready\n" is 10 characters, so the verdict must be the report's last line.
        EXPECT_EQ(text.substr(text.size() - 10), "not ready\n");
        // The JSON begins with {"ok":false, which is 12 characters (1 brace, 4 for "ok", 1 colon,
        // 5 for false, 1 comma). So "ready" must be the second key, at index 12.
        EXPECT_EQ(DoctorJson(r).find("\"ready\":false"), 12u) << DoctorJson(r);
    }
}

TEST_F(Doctor, FirstContactDecidesReadinessAndOneGoodAdapterIsEnough) {
    struct Case {
        std::uint8_t config;
        bool failRead;
        bool ready;
        const char* answer;
    };
    const Case cases[] = {
        {1, false, true, "configuration byte 0 = 1: ready"},
        {0, false, true,
         "configuration byte 0 = 0: not set up yet; the program sets it up when it takes the "
         "adapter"},
        {2, false, false, "configuration byte 0 = 2: the adapter cannot be used"},
        {1, true, false, "no answer to the configuration read (command 0x91)"},
    };
    for (const auto& c : cases) {
        // A fresh system per case keeps each plugged adapter and forced read failure from carrying
        // into the next case.
        MadeUpSystem s;
        s.world.plugAdapter({.product = "Servo Adapter \xC3\x9C", .config = c.config});
        s.nodes = {{"sim:0", ""}};
        // Failing one read makes the single configuration read go unanswered, giving the "no
        // answer" case.
        if (c.failRead) s.world.failReads(1);
        // A trace whose clock always returns 0, so the test can check which operation the doctor's
        // traffic is labelled with.
        ReportTrace trace([] { return 0; });
        const DoctorReport r = Diagnose(s, clock, settings, "", &trace);
        ASSERT_EQ(r.adapters.size(), 1u);
        EXPECT_EQ(r.adapters[0].firstContact, c.answer);
        EXPECT_EQ(r.ready(), c.ready);
        EXPECT_EQ(r.adapters[0].product, "Servo Adapter \xC3\x9C");
        // Nothing is written to the adapter: one configuration read, traced as the doctor's.
        ASSERT_EQ(s.world.written().size(), 1u);
        // The second byte of the one written report must be 0x91, the configuration read named in
        // the no-answer message.
        EXPECT_EQ(s.world.written()[0][1], 0x91);
        EXPECT_STREQ(trace.entries().at(0).operation, "doctor");
    }

    // A refused node beside a good one: ready, with the advice for the refused one.
    system.world.plugAdapter();
    // The refused node is listed first, so readiness cannot depend on the first adapter alone.
    system.nodes = {{"/dev/hidraw3", "Servo Adapter"}, {"sim:0", "Servo Adapter"}};
    system.refusals = {{"/dev/hidraw3", EACCES}};
    const DoctorReport r = diagnose();
    // A single openable, usable adapter makes the whole report ready, even with another node
    // refused.
    EXPECT_TRUE(r.ready());
    EXPECT_EQ(printed(r).substr(printed(r).size() - 6), "ready\n");
}

TEST_F(Doctor, SettingsTurnFeaturesOffByNameAndNeverShowTheirValues) {
    // [files] lacks something encrypted files need, so that feature is off. [firmware] has all
    // three keys, so firmware update stays on.
    settings = Settings::parse("[files]\nkey = 00112233445566778899AABBCCDDEEFF\n"
                               "[firmware]\nkey_fill = 0x5A\nboot_query = 01 02 03 04\n"
                               "boot_leave = 09 08 07\n[words]\naccess = secretword\n");
    DoctorReport r = diagnose();
    EXPECT_FALSE(r.encryptedFiles);
    EXPECT_TRUE(r.firmwareUpdate);
    const std::string text = printed(r) + DoctorJson(r);
    EXPECT_NE(text.find("  encrypted files  off: key or iv in section [files] missing or "
                        "malformed\n"),
              std::string::npos);
    // No setting's value may appear in either the printed text or the JSON.
    for (const char* secret : {"00112233", "5A", "secretword", "01 02"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // Empty settings and an empty path: firmware update lists all three missing keys, and the
    // settings line reads "none found".
    r = Diagnose(system, clock, Settings{}, "");
    EXPECT_FALSE(r.firmwareUpdate);
    EXPECT_EQ(r.firmwareUpdateWhy,
              "key_fill, boot_query, boot_leave in section [firmware] missing or malformed");
    EXPECT_NE(printed(r).find("settings         none found\n"), std::string::npos);
    EXPECT_NE(printed(r).find("to do: no settings file (servoprog.ini) was found"),
              std::string::npos);
}

TEST(DoctorCommand, OnTheSimulatedBenchReadyIsExitZeroAndNoAdapterIsExitThree) {
    clitest::Bench bench;
    // Bench::run prepends --sim. The bench's default adapter answers configuration byte 1, so the
    // report is ready and the exit code 0.
    clitest::Result r = bench.run({"doctor"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "adapter          sim:0\n"
                     "  product        Servo Adapter\n"
                     "  open           yes\n"
                     "  first contact  configuration byte 0 = 1: ready\n"
                     "udev rule        not needed (simulated adapter)\n"
                     "settings         none found\n"
                     "  encrypted files  on\n"
                     "  firmware update  on\n"
                     "ready\n");

    // With no adapter plugged, the JSON starts with ok and ready both false and an empty adapter
    // list, and the exit code is 3.
    r = bench.run({"doctor", "--json", "--sim-no-adapter"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out.rfind("{\"ok\":false,\"ready\":false,\"adapters\":[],", 0), 0u) << r.out;

    // The program itself finds its settings file beside it.
    testfiles::TempDir dir;
    // Runs the built program as a separate process, so the settings path it reports comes from its
    // own lookup rather than the bench's settings.
    r = clitest::runProcess(std::string(SERVOPROG_CLI_PATH) + " --sim doctor --json", dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("servoprog.ini\",\"features\":{\"encryptedFiles\":true,"
                         "\"firmwareUpdate\":true}"),
              std::string::npos)
        << r.out;
}

} // namespace
