// Random sessions: a seeded generator of long runs of user actions and world events (adapters and
// servos plugged and pulled, faults, clicks with and without Shift, panel changes, typed text, file
// and warning answers, poll ticks), run step by step through the scenario runner against the real
// window. After every step the session checks what must always hold:
//   - every line the program logs is one of its known lines;
//   - the servo's memory changes only in a Write, a Default or a firmware update (Default only
//     back to the factory block), its bootloader's flash only in a firmware update;
//   - the poll timer runs exactly while an adapter is ready and no firmware update holds it off
//     (an update refused at its start or abandoned after its file dialog stops it until the
//     adapter is attached again);
//   - an adapter is held exactly when it is checked out, and ready only while held;
//   - every report starts with the report identifier and carries a command the step may send
//     (servo writes only from Write, the restore only from Default, bootloader commands only
//     from the update), and no step runs away (a bounded number of reports).
// A failing session prints its seed and writes its script, which servoscn replays. Environment:
// SERVO_SESSION_SEED=N runs that seed alone; SERVO_SESSIONS and SERVO_SESSION_STEPS change the
// number of sessions (default 50, in five tests) and their length (default 300).
#include "Runner.h"
#include "app/QtPorts.h"
#include "base/Hex.h"
#include "base/Settings.h"
#include "matrix/RunnerApp.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kBatches = 5;
constexpr std::size_t kMaxReportsPerStep = 2000;

long long envNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end && *end == 0 && n > 0 ? n : fallback;
}

// splitmix64: the same numbers on every platform and standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T> const T& pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
    }

private:
    std::uint64_t s_;
};

std::string hexBytes(Rng& rng, int n) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(rng.below(256)));
    return servo::HexBytes(bytes);
}

// Builds the steps of one session; only commands the runner accepts in every state.
class SessionGenerator {
public:
    SessionGenerator(std::uint64_t seed, const servo::Settings& settings) : rng_(seed) {
        for (const char* key : {"access", "preview438", "preview850", "previewupl", "progress"})
            words_.push_back(settings.text("words", key));
    }

    // The files the session's dialogs choose from, and loose dialogs.
    std::vector<std::string> prelude() const {
        return {
            "answers loose",
            "file p95.svo size 95",
            "file p22.svo size 22",
            "file short.svo 01 02 03",
            "file s850.svc svc \"SRVCFG\\r\\n1\\r\\nSRV850  "
            "\\r\\n4\\r\\n3B\\r\\nD0\\r\\n0B\\r\\nF6\\r\\n\"",
            "file s438.svc svc \"srvcfg\\r\\n1\\r\\nsrv438  \\r\\n2\\r\\n3C\\r\\n28\\r\\n\"",
            "file other.svc svc \"SRVCFG\\r\\n1\\r\\nOTHER\\r\\n1\\r\\n00\\r\\n\"",
            "file noise.svc size 512",
            "file big.svc size 1025",
            "file fw.sfw sfw \"#1234SRV850  @\\n$0010\\n:0400100010111213A6\\n:00000001FF\"",
            "file fw438.sfw sfw \"$1234SRV438@\\r\\n:01002000558A\"",
            "file nomodel.sfw sfw \"#1234@\\n$0020\"",
            "file cut.sfw sfw \"#1234SRV850  @\\n$0010\" cut 5",
            "folder dir",
        };
    }

    // What the generator looks at to keep sessions busy: without an adapter, a servo or a
    // running poll, most operations would only refuse.
    struct View {
        bool ready = false;   // an adapter is ready
        bool polling = false; // its poll timer runs
        bool servo = false;   // a servo is in the simulated adapter
    };

    // The next step: one command, or answers, a click and the answers' removal.
    std::vector<std::string> next(const View& view) {
        if (!view.ready && rng_.chance(35)) return {adapterPlug()};
        if (view.ready && !view.polling && rng_.chance(30)) return {adapterPlug()};
        if (!view.servo && rng_.chance(25)) return {servoPlug()};
        const int r = rng_.below(100);
        if (r < 21) return {"tick " + std::to_string(rng_.between(1, 3))};
        if (r < 24) return {adapterPlug()};
        if (r < 26) return {adapterSeen_ ? "adapter unplug" : adapterPlug()};
        if (r < 31) return {servoPlug()};
        if (r < 36) return {servoTweak()};
        if (r < 44) return {fault()};
        if (r < 74) return click();
        if (r < 87) return {set()};
        if (r < 92) return {type()};
        return {"tick"};
    }

private:
    std::string adapterPlug() {
        const int r = rng_.below(100);
        adapterSeen_ = adapterSeen_ || r < 95; // a matching adapter, which `adapter unplug` finds
        if (r < 55) return "adapter plug";
        if (r < 70) return "adapter plug product \"Servo Adapter V1.2\"";
        if (r < 80) return "adapter plug config 0";
        if (r < 85) return "adapter plug config 0 0";
        if (r < 90) return "adapter plug config 2";
        if (r < 95) return "adapter plug busy";
        return "adapter plug other";
    }

    std::string servoPlug() {
        if (family_ && rng_.chance(30)) {
            family_ = 0;
            return "servo unplug";
        }
        static const std::vector<int> families = {850, 850, 855, 438, 760};
        family_ = rng_.pick(families);
        return "servo plug " + std::to_string(family_);
    }

    std::string servoTweak() {
        if (!family_) return servoPlug();
        const int r = rng_.below(100);
        if (r < 20) {
            static const std::vector<std::string> answers = {
                "03 01 01 00", "04 01 01 00", "02 01 01 00", "A5 01 00 00",
                "03 01 00 00", "04 07 05 00", "A5 00 00 00", "00 00 00 00"};
            return "servo query " + (rng_.chance(80) ? rng_.pick(answers) : hexBytes(rng_, 4));
        }
        if (r < 55) {
            const int size = family_ == 438 ? 22 : 95;
            const int n = rng_.between(1, 4);
            return "servo poke block " + std::to_string(rng_.below(size - n + 1)) + " " +
                   hexBytes(rng_, n);
        }
        if (r < 65 && family_ == 438) {
            const int n = rng_.between(1, 3);
            return "servo poke ident " + std::to_string(rng_.below(13 - n + 1)) + " " +
                   hexBytes(rng_, n);
        }
        if (r < 75) return rng_.chance(70) ? "servo default AA" : "servo default 55";
        if (r < 90) {
            static const std::vector<std::string> boots = {"\"V1.2\" 12 34", "\"V1.2\" 56 78",
                                                           "\"V0.2\" 12 34", "\"V2.0\" 12 34",
                                                           "\"v1.2\" 12 34"};
            return "servo boot " + rng_.pick(boots);
        }
        return "servo nack " + std::to_string(rng_.between(1, 4));
    }

    std::string fault() {
        const int r = rng_.below(100);
        if (r < 15) return "fail write " + std::to_string(rng_.between(1, 2));
        if (r < 30) return "fail read " + std::to_string(rng_.between(1, 2));
        if (r < 40) return "hang";
        if (r < 55) {
            static const std::vector<std::string> replies = {"04 00", "04 01 05", "04 02"};
            if (rng_.chance(50)) return "reply " + rng_.pick(replies);
            return "reply 04 01 00 00 00 " + hexBytes(rng_, 4);
        }
        static const std::vector<std::string> kinds = {"write", "read", "refuse",
                                                       "error", "hang", "unplug"};
        return "fault at " + std::to_string(rng_.between(1, 6)) + " " + rng_.pick(kinds);
    }

    std::string answer(const char* kind) {
        static const std::vector<std::string> opens = {
            "p95.svo",   "p22.svo", "short.svo",   "s850.svc", "s438.svc",  "other.svc",
            "noise.svc", "big.svc", "fw.sfw",      "fw.sfw",   "fw438.sfw", "nomodel.sfw",
            "cut.sfw",   "dir",     "missing.svo", "cancel"};
        static const std::vector<std::string> saves = {"out.svo", "out.svc", "dir", "nodir/x.svo",
                                                       "cancel"};
        std::string a = std::string("answer ") + kind + " ";
        if (std::string(kind) == "warning")
            a += rng_.chance(50) ? "yes" : "no";
        else
            a += rng_.pick(std::string(kind) == "open" ? opens : saves);
        if (rng_.chance(20)) a += " ticks " + std::to_string(rng_.between(1, 2));
        if (rng_.chance(4)) a += " unplug";
        return a;
    }

    std::vector<std::string> click() {
        static const std::vector<std::string> buttons = {
            "read", "read", "write", "write", "open", "save", "upf", "default", "default"};
        const std::string& button = rng_.pick(buttons);
        const bool shift = rng_.chance(30);
        std::vector<std::string> steps;
        if (rng_.chance(60)) {
            if (button == "open" || (button == "write" && shift) || button == "upf")
                steps.push_back(answer("open"));
            if (button == "save" || (button == "read" && shift)) steps.push_back(answer("save"));
            if (button == "upf" && rng_.chance(50)) steps.push_back(answer("warning"));
        }
        steps.push_back("click " + button + (shift ? " shift" : ""));
        steps.push_back("forget answers");
        return steps;
    }

    std::string set() {
        struct Control {
            const char* name;
            int lo, hi;
        };
        static const std::vector<Control> controls = {{"vgtrckbrAngle", -20, 300},
                                                      {"vgtrckbrNeutral", -200, 200},
                                                      {"vgtrckbrPWM", -20, 300},
                                                      {"vgtrckbrDamping", -20, 300},
                                                      {"vgtrckbrSensi", -2, 5},
                                                      {"rztr3", -20, 300},
                                                      {"rztr2", -20, 300},
                                                      {"tb_min", -20, 300},
                                                      {"tb_samp", -20, 400},
                                                      {"vgchckbxCheckBox1", 0, 1},
                                                      {"vgchckbxCheckBox2", 0, 1},
                                                      {"vgchckbxCheckBox3", 0, 1},
                                                      {"vgchckbxCheckBox4", 0, 1},
                                                      {"vgchckbxCheckBox5", 0, 1},
                                                      {"ck1", 0, 1},
                                                      {"edtL1PWM", -10, 200},
                                                      {"edtL1Time", 0, 40},
                                                      {"edtL2PWM", -10, 200},
                                                      {"edtL2Time", 0, 40},
                                                      {"edtL3PWM", -10, 200},
                                                      {"edtL3Time", 0, 40},
                                                      {"vghdcmbtxtbxHudComboTextBox1", -1, 3}};
        const Control& c = rng_.pick(controls);
        if (c.hi == 1) return std::string("set ") + c.name + (rng_.chance(50) ? " on" : " off");
        std::string value = std::to_string(rng_.between(c.lo, c.hi));
        if (std::string(c.name).rfind("edt", 0) == 0 && rng_.chance(50))
            value += "." + std::to_string(rng_.below(10));
        return std::string("set ") + c.name + " " + value;
    }

    std::string type() {
        const int r = rng_.below(100);
        std::string text;
        if (r < 40)
            text = words_[static_cast<std::size_t>(rng_.below(static_cast<int>(words_.size())))];
        else if (r < 55)
            text = "\\n";
        else if (r < 70)
            text = " ";
        else
            for (int i = rng_.between(1, 6); i > 0; --i)
                text += static_cast<char>('a' + rng_.below(26));
        return "type \"" + text + "\"";
    }

    Rng rng_;
    std::vector<std::string> words_;
    bool adapterSeen_ = false;
    int family_ = 0; // the plugged servo's family, 0 for none
};

// The lines the program logs.
bool knownLine(const std::string& line) {
    static const std::set<std::string> exact = {
        "V2.0.0",
        "Adapter plug-in!",
        "Adapter remove!",
        "Initial read parameter!",
        "Servo plug-in!",
        "Servo remove!",
        "Error 01:Please check connect of module!",
        "Error 02:Please check connect of module!",
        "Error 03:Can't read parameter!",
        "Success read parameter!",
        "High Level Read Mode!",
        "Error 05:Please check connect or module",
        "Error 04:Can't read parameter!",
        "Error 06:Can't write parameter!",
        "High Level Write Mode!",
        "Error 506:Can't write parameter!",
        "Error 507:Can't write parameter!",
        "Success write parameter!",
        "Success to default!",
        "Error! Can't set default!",
        "Incorrect config file,please check it.",
        "Error 07:No servo parameters to save!",
        "Error 701:Can't Open config file!",
        "Error 702:Incorrect config file!",
        "Error 08:The panel shows a preview, not the servo. Read the servo first!",
        "Error :Please check connect of module!",
        "Boot Version:ERROR!",
        "Boot Version is too old, Can't update.Please use v1.1 software to update.",
        "Error Update,please check connect.",
        "Error Update-01 please check connect.",
        "Error Update-03 Firmware file is damaged.",
        "Update....Don't Remove device!",
        "Error Update-02 Erase error.",
        "Error Update-02 Write error.",
        "Error 1030:Firmware is incorrect.",
        "Error 1031:Firmware is incorrect.",
        "Error 1032:Firmware upgrade is terminated.",
        "Success Update!",
        "Info:Servo Adapter",
        "Info:Servo Adapter V1.2",
    };
    static const std::regex patterns(
        R"(([0-9]|[1-9][0-9])%|Boot Version:V[^\n]{0,3}|-->0x[0-9a-f]{2} at [0-9]+ line|)"
        R"(-->line [1-9][0-9]*: [a-zA-Z0-9 "@]+)");
    return exact.count(line) > 0 || std::regex_match(line, patterns);
}

// The adapter commands a step may send: configuration at first contact, the query and reads
// of the poll (which also ticks inside dialogs), writes only from Write, the restore only from
// Default, the bootloader's commands only from the update.
std::set<int> commandsOf(const std::string& command) {
    const std::set<int> poll = {0x8A, 0xCD};
    auto with = [&](std::set<int> more) {
        more.insert(poll.begin(), poll.end());
        return more;
    };
    if (command.rfind("adapter plug", 0) == 0) return {0x91, 0x90};
    if (command.rfind("tick", 0) == 0) return poll;
    if (command.rfind("click write", 0) == 0) return with({0xCB});
    if (command.rfind("click default", 0) == 0) return with({0x5A});
    if (command.rfind("click upf", 0) == 0) return with({0x90, 0x80, 0x81, 0x82, 0x83});
    if (command.rfind("click ", 0) == 0) return poll;
    return {};
}

bool holdsPollOff(const std::string& line) {
    return line == "Error :Please check connect of module!" ||
           line == "Error Update,please check connect.";
}

struct Snapshot {
    bool servo = false;
    std::vector<std::uint8_t> block, factory;
    std::array<std::uint8_t, 13> ident{};
    std::map<std::uint16_t, std::uint8_t> flash;
    std::size_t erased = 0;
};

Snapshot snapshot(servo::sim::SimWorld& world) {
    Snapshot s;
    if (const auto* servo = world.servo()) {
        s.servo = true;
        s.block = servo->block;
        s.factory = servo->factory;
        s.ident = servo->ident;
        if (servo->boot) {
            s.flash = servo->boot->flash();
            s.erased = servo->boot->erased().size();
        }
    }
    return s;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Runs one session; empty when every step kept every rule, else what broke and where.
std::string runSession(std::uint64_t seed, int steps, std::vector<std::string>& script) {
    const servo::Settings settings =
        servo::Settings::load(SERVOPROG_SETTINGS_FILE).value_or(servo::Settings{});
    SessionGenerator gen(seed, settings);
    servo::scenario::Runner runner(false);
    std::vector<std::string> logged;
    runner.form().pane().onAppend = [&](const std::string& line) { logged.push_back(line); };
    auto& world = runner.world();
    const auto& link = runner.form().programmer().link();
    bool heldOff = false;
    const QPushButton* upf = runner.form().findChild<QPushButton*>("vgcrnrbtnCornerButton5");

    auto run = [&](const std::string& command) -> std::string {
        script.push_back(command);
        const Snapshot before = snapshot(world);
        const bool upfEnabled = upf->isEnabled();
        const std::size_t reportsBefore = world.written().size();
        logged.clear();
        std::string report;
        if (runner.step(command, report) != 0) return "the runner refused it: " + report;

        for (const auto& line : logged)
            if (!knownLine(line)) return "unknown pane line \"" + line + "\"";
        if (world.written().size() - reportsBefore > kMaxReportsPerStep)
            return "ran away: " + std::to_string(world.written().size() - reportsBefore) +
                   " reports";
        const std::set<int> allowed = commandsOf(command);
        for (std::size_t i = reportsBefore; i < world.written().size(); ++i) {
            const auto& r = world.written()[i];
            if (r[0] != 4 || !allowed.count(r[1]))
                return "it wrote a report " + servo::HexByte(r[0]) + " " + servo::HexByte(r[1]) +
                       " it has no business sending";
        }

        // The servo's memory.
        const Snapshot after = snapshot(world);
        const bool worldChangedServo = startsWith(command, "servo ");
        const bool writes = startsWith(command, "click write");
        const bool defaults = startsWith(command, "click default");
        const bool updates = startsWith(command, "click upf");
        if (!worldChangedServo && before.servo && after.servo) {
            if (after.block != before.block && !writes && !updates &&
                !(defaults && after.block == before.factory))
                return "the servo's block changed";
            if (after.ident != before.ident) return "the servo's identity record changed";
            if (!updates && (after.flash != before.flash || after.erased != before.erased))
                return "the bootloader's flash changed";
        }

        // The poll timer: an update that ran either holds the poll off or starts it again; a
        // first contact starts it.
        if (updates && upfEnabled)
            heldOff = std::any_of(logged.begin(), logged.end(), holdsPollOff);
        if (std::find(logged.begin(), logged.end(), "Adapter plug-in!") != logged.end())
            heldOff = false;
        const bool timerOn = runner.timer().isEnabled();
        if (timerOn != (link.AdapterReady && !heldOff))
            return std::string("the poll timer is ") + (timerOn ? "on" : "off") +
                   " with the adapter " + (link.AdapterReady ? "ready" : "not ready") +
                   (heldOff ? " and an update holding the poll off" : "");
        if (link.AdapterCheckedOut != (link.Adapter != nullptr))
            return "AdapterCheckedOut and the held adapter disagree";
        if (link.AdapterReady && !link.Adapter) return "ready without an adapter";
        return {};
    };

    for (const auto& command : gen.prelude())
        if (auto why = run(command); !why.empty()) return "prelude: " + why;
    for (int index = 0; index < steps; ++index)
        for (const auto& command :
             gen.next({link.AdapterReady, runner.timer().isEnabled(), world.servo() != nullptr}))
            if (auto why = run(command); !why.empty())
                return "step " + std::to_string(index + 1) + " (" + command + "): " + why;
    return {};
}

class RandomSessions : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { servo::testing::ensureRunnerApp(); }
};

TEST_P(RandomSessions, KeepEveryRule) {
    const long long only = envNumber("SERVO_SESSION_SEED", 0);
    const long long sessions = envNumber("SERVO_SESSIONS", 50);
    const int steps = static_cast<int>(envNumber("SERVO_SESSION_STEPS", 300));
    std::vector<std::uint64_t> seeds;
    if (only) {
        if (GetParam() == 0) seeds.push_back(static_cast<std::uint64_t>(only));
    } else {
        for (long long s = 1 + GetParam(); s <= sessions; s += kBatches)
            seeds.push_back(static_cast<std::uint64_t>(s));
    }
    if (seeds.empty()) GTEST_SKIP() << "no session in this batch";

    for (const std::uint64_t seed : seeds) {
        std::vector<std::string> script;
        const std::string why = runSession(seed, steps, script);
        // A failing session, and a session asked for by its seed, leave their script.
        if (why.empty() && !only) continue;
        const auto file = std::filesystem::temp_directory_path() /
                          ("servo-session-" + std::to_string(seed) + ".scn");
        std::ofstream out(file);
        out << "# random session " << seed << ": " << (why.empty() ? "every rule kept" : why)
            << "\n";
        for (const auto& line : script)
            out << line << "\n";
        if (why.empty()) {
            std::cout << "session " << seed << " kept every rule; its script: " << file.string()
                      << "\n";
            continue;
        }
        ADD_FAILURE() << "session seed " << seed << " broke a rule at " << why
                      << "\n  its script: " << file.string()
                      << "\n  replay: SERVO_SESSION_SEED=" << seed
                      << " session_tests, or servoscn --trace " << file.string();
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, RandomSessions, ::testing::Range(0, kBatches));

} // namespace
