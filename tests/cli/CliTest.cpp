// The command line against the simulator, through its entry with recorded pauses: every
// command's exit code and output, the servo's block and flash afterwards, and the texts it
// gives when something fails.
#include "CliTestKit.h"
#include "cli/Json.h"

#include "cli/Json.h"
#include "files/Backups.h"
#include "link/Commands.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace clitest {
namespace {

using servo::cli::kBadInput;
using servo::cli::kDone;
using servo::cli::kNoDevice;
using servo::cli::kRefused;

// Each test gets its own temporary folder. paramFile writes patterned bytes of any size there, so
// files of a wrong size (22, or 512 for firmware) can be tried alongside the proper 95.
class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // A plain parameter file of `size` bytes.
    std::string paramFile(const std::string& name, std::size_t size) const {
        testfiles::writeFile(dir / name, testfiles::pattern(size, 5));
        return path(name);
    }
};

// Counts any report whose second byte is the ServoWrite command; reads, polls and bootloader
// traffic do not count. Tests use it to show that a failed or refused command sent no write.
bool wroteToServo(servo::sim::SimWorld& world) {
    return std::any_of(world.written().begin(), world.written().end(),
                       [](const servo::ReportBytes& r) { return r[1] == servo::cmd::ServoWrite; });
}

// Every case runs on a fresh Bench, so no case sees a block another case changed; only the write
// case needs the file that the first Bench saved. Expected outputs are parts, matched with has(),
// and standard error must stay empty in every case.
TEST_F(CliTest, EachCommandAgainstTheSimulator) {
    Bench made;
    ASSERT_EQ(made.run({"read", "--out", path("made.svo")}).code, kDone);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> out; // parts of standard output
    };
    const std::vector<Case> cases = {
        {{"list"}, {"sim:", "\tServo Adapter\n"}},
        {{"info"},
         {"family        850\n", "name          SRV850\n", "manufactured  2024/3/15\n",
          "firmware      V010100\n", "adapter       Servo Adapter\n"}},
        {{"--sim-servos", "438", "info"},
         {"family        438\n", "name          SRV438\n", "firmware      V0105\n"}},
        {{"--sim-servos", "855", "info"},
         {"family        855\n", "name          SRV855\n", "manufactured  2024/3/15\n"}},
        {{"show"},
         {"travel       200\n", "neutral      0\n", "pwm-power    78.4 %\n", "damping      200\n",
          "sensitivity  High\n", "soft-start   on\n", "sr           off\n",
          "lost-signal  Keep Position\n", "overload     on\n", "level1-time  1.5 S\n",
          "level3-pwm   30.2 %\n"}},
        {{"--sim-servos", "855", "show"},
         {"pwm-power    62.7 %\n", "proptl       3.0 s\n", "inversion    off\n"}},
        {{"read", "--out", path("read.svo")}, {"SRV850 (850): parameters saved to "}},
        {{"write", path("made.svo")}, {"SRV850 (850): parameters from " + path("made.svo")}},
        {{"default"}, {"SRV850 (850): factory settings restored\n"}},
        {{"set", "travel=120", "neutral=-7"}, {"travel       120\n", "neutral      -7\n"}},
    };
    for (const Case& c : cases) {
        Bench b;
        const Result r = b.run(c.args);
        // The last argument names the case in failure messages; for the two info cases with
        // --sim-servos it is just "info".
        const std::string what = c.args.back();
        EXPECT_EQ(r.code, kDone) << what << "\n" << r.err;
        EXPECT_EQ(r.err, "") << what;
        for (const auto& part : c.out)
            EXPECT_TRUE(has(r.out, part)) << what << ": no \"" << part << "\" in\n" << r.out;
    }
}

TEST_F(CliTest, ReadThenWriteRoundTripsTheServosBlock) {
    Bench b;
    // The block that SimServo::make gives the 850 family; after default the servo must hold
    // exactly this again.
    const Bytes factory = servo::sim::SimServo::make(servo::family::F850)->block;
    const Result set = b.run({"set", "travel=120", "neutral=-7", "pwm-power=50%", "damping=320",
                              "sensitivity=low", "soft-start=off", "inversion=on",
                              "lost-signal=release", "level1-pwm=45", "level2-time=3"});
    ASSERT_EQ(set.code, kDone) << set.err;
    const Bytes changed = b.servo().block;
    ASSERT_NE(changed, factory);
    // Travel is stored unchanged at offset 4.
    EXPECT_EQ(changed[4], 120);
    EXPECT_EQ(changed[6], 121); // neutral -7 + 128

    // read saves the whole 95-byte block, not just the parameters that set changed.
    const Result read = b.run({"read", "--out", path("servo.svo")});
    ASSERT_EQ(read.code, kDone) << read.err;
    EXPECT_TRUE(has(read.out, "95 bytes"));
    EXPECT_EQ(testfiles::readFile(dir / "servo.svo").size(), 95u);

    // default comes between read and write so that the write has something to undo: the block only
    // equals the set one again if the file put it back.
    ASSERT_EQ(b.run({"default"}).code, kDone);
    ASSERT_EQ(b.servo().block, factory);

    const Result write = b.run({"write", path("servo.svo")});
    ASSERT_EQ(write.code, kDone) << write.err;
    EXPECT_EQ(b.servo().block, changed);
}

// One Bench is kept across the steps, so each step starts from the block the step before left.
TEST_F(CliTest, SetGoesThroughThePanelsRules) {
    Bench b;
    // Out of range: refused, nothing written.
    const Bytes factory = b.run({"info"}).code == kDone ? b.servo().block : Bytes{};
    // The first travel=100 is valid, yet nothing reaches the servo: all assignments are checked
    // before any is written.
    Result r = b.run({"set", "travel=100", "travel=300"});
    EXPECT_EQ(r.code, kBadInput);
    EXPECT_EQ(r.err, "servoprog-cli: travel 300 is out of range; the nearest value it takes is "
                     "255; nothing was written (--clamp writes that)\n");
    EXPECT_EQ(b.servo().block, factory);
    // With --clamp the panel takes the bound, says so, and the write goes on.
    r = b.run({"set", "--clamp", "travel=300", "level1-pwm=150"});
    EXPECT_EQ(r.code, kDone) << r.err;
    EXPECT_TRUE(has(r.err, "servoprog-cli: travel 300 is out of range; the panel took 255\n"));
    EXPECT_TRUE(has(r.out, "travel       255\n"));
    EXPECT_TRUE(has(r.out, "level1-pwm   100.0 %\n"));
    EXPECT_EQ(b.servo().block[4], 255);
    EXPECT_EQ(b.servo().block[53], 255);

    // The SR interlock travels with the panel: the rescale on FUTABA SR, the refusal of SANWA SR.
    r = b.run({"set", "sr=futaba"});
    EXPECT_EQ(r.code, kDone) << r.err;
    EXPECT_TRUE(has(r.out, "sr           futaba\n"));
    EXPECT_EQ(b.servo().block[4], 128); // 255 x 0.5, ties to even
    // This sr mode sets bit 0x08 of offset 37; the other mode, further down, sets bit 0x04.
    EXPECT_EQ(b.servo().block[37] & 0x08, 0x08);

    // Taken once, so that after every refusal that runs on b the block can be shown unchanged.
    const Bytes before = b.servo().block;
    struct Refusal {
        std::vector<std::string> args;
        const char* err;
    };
    // Each text is matched as a part. The unknown-parameter text goes on to list the names this
    // family takes, and the valid travel=10 placed before it shows that a refusal stops the whole
    // command, valid assignments included.
    const std::vector<Refusal> refusals = {
        {{"set", "sr=sanwa"},
         "servoprog-cli: sr=sanwa is refused while FUTABA SR is on; set sr=off first; nothing was "
         "written\n"},
        {{"set", "travel=10", "speed=3"},
         "servoprog-cli: no parameter speed on SRV850 (850); it has travel, neutral, pwm-power,"},
        {{"set", "sensitivity=fast"}, "sensitivity takes Ultra High, High, Medium or Low"},
        {{"--sim-servos", "438", "set", "overload=off"},
         "overload cannot be changed for this servo"},
    };
    for (const Refusal& c : refusals) {
        Bench fresh;
        // The 438 case needs a servo of another family, so it runs on a fresh Bench; the others
        // run on b, whose SR bit 0x08 is still set, which the sr=sanwa refusal needs.
        Bench& on = c.args.front() == "--sim-servos" ? fresh : b;
        // Only this run's reports are checked: the count taken before the run marks where they
        // start, and the slice from there on must hold no ServoWrite.
        const std::size_t reports = on.sim.world().written().size();
        r = on.run(c.args);
        EXPECT_EQ(r.code, kBadInput) << c.args.back();
        EXPECT_TRUE(has(r.err, c.err)) << r.err;
        EXPECT_EQ(r.out, "");
        const std::vector<servo::ReportBytes> sent(on.sim.world().written().begin() + reports,
                                                   on.sim.world().written().end());
        EXPECT_FALSE(std::any_of(sent.begin(), sent.end(), [](const servo::ReportBytes& x) {
            return x[1] == servo::cmd::ServoWrite;
        })) << "nothing is written after a refusal";
    }
    EXPECT_EQ(b.servo().block, before);
    // Applied in order, sr=off then sr=sanwa is two clicks the panel takes: the servo gets
    // the SANWA SR pulse limits.
    r = b.run({"set", "sr=off", "sr=sanwa"});
    // Both assignments are applied one after another, so the second is checked against the state
    // the first left, not against the state before the command.
    EXPECT_EQ(r.code, kDone) << r.err;
    EXPECT_EQ(b.servo().block[37] & 0x04, 0x04);
    EXPECT_EQ(b.servo().block[0], 0x0B);
    EXPECT_EQ(b.servo().block[1], 0x3E);
}

// Every case plugs a fresh Bench, and onPlug changes the simulated servo before the command sees
// it. A block cut to 60 bytes makes reading fail, defaultAnswer changes the servo's answer to
// default, and year 19 at offset 50 makes default and flash unavailable.
TEST_F(CliTest, FailuresGiveTheirTextsAndExitCodes) {
    // Sizes other than 95 are refused as a wrong config file. The 512-byte .sfw holds only pattern
    // bytes, which flash reports as a damaged firmware file.
    const std::string oneServo = paramFile("short.svo", 22);
    const std::string fullSize = paramFile("full.svo", 95);
    const std::string damaged = paramFile("damaged.sfw", 512);
    auto oldServo = [](servo::sim::SimServo& s) { s.block[50] = 19; }; // made in 2019
    struct Case {
        std::vector<std::string> args;
        std::function<void(servo::sim::SimServo&)> tweak;
        int code;
        std::string err; // a part of standard error
    };
    // The exit codes fall into three groups. A missing adapter or servo (including family 760,
    // which the poll does not find) gives kNoDevice; a bad or missing file gives kBadInput; a
    // servo that fails or does not offer the command gives kRefused.
    const std::vector<Case> cases = {
        {{"--sim-no-adapter", "info"}, {}, kNoDevice, "servoprog-cli: no adapter found\n"},
        {{"--sim-no-adapter", "list"}, {}, kNoDevice, "servoprog-cli: no adapter found\n"},
        {{"--sim-servos", "none", "show"}, {}, kNoDevice, "no servo found on the adapter\n"},
        {{"--sim-servos", "760", "info"}, {}, kNoDevice, "no servo found on the adapter\n"},
        {{"--sim-servos", "none", "flash", damaged}, {}, kNoDevice, "Boot Version:ERROR!\n"},
        {{"write", path("missing.svo")},
         {},
         kBadInput,
         "servoprog-cli: cannot open " + path("missing.svo") + ": No such file or directory\n"},
        {{"write", oneServo}, {}, kBadInput, "Incorrect config file,please check it.\n"},
        {{"--sim-servos", "438", "write", fullSize},
         {},
         kBadInput,
         "Incorrect config file,please check it.\n"},
        {{"read", "--out", path("no/such/folder.svo")},
         {},
         kBadInput,
         "Cannot create file \"" + path("no/such/folder.svo") + "\". No such file or directory."},
        {{"flash", damaged}, {}, kBadInput, "Error Update-03 Firmware file is damaged.\n"},
        {{"show"},
         [](servo::sim::SimServo& s) { s.block.resize(60); },
         kRefused,
         "Error 03:Can't read parameter!\n"},
        {{"write", "--force", fullSize},
         [](servo::sim::SimServo& s) { s.block.resize(60); },
         kRefused,
         "Error 04:Can't read parameter!\n"},
        {{"default"},
         [](servo::sim::SimServo& s) { s.defaultAnswer = 0x55; },
         kRefused,
         "Error! Can't set default!\n"},
        {{"default"},
         oldServo,
         kRefused,
         "servoprog-cli: Default is not offered for SRV850 (850)\n"},
        {{"--sim-servos", "855", "default"}, {}, kRefused, "Default is not offered for SRV855"},
        {{"flash", damaged}, oldServo, kRefused, "servoprog-cli: UPF is not offered for SRV850"},
    };
    for (const Case& c : cases) {
        Bench b;
        b.sim.onPlug = c.tweak;
        const Result r = b.run(c.args);
        // All the arguments together name the case, since several cases share their last argument.
        std::string what;
        for (const auto& a : c.args)
            what += a + " ";
        EXPECT_EQ(r.code, c.code) << what << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.err)) << what << ": no \"" << c.err << "\" in\n" << r.err;
        // Failures keep standard output empty. Where a servo was plugged, no ServoWrite may have
        // been sent; with "--sim-servos none" there is no servo and the check is skipped.
        EXPECT_EQ(r.out, "") << what;
        if (b.sim.world().servo()) {
            EXPECT_FALSE(wroteToServo(b.sim.world())) << what;
        }
    }
}

// Every list is refused before anything reaches the adapter, so written() stays empty. The text
// starts with the program's prefix, then a blank line and the usage.
TEST_F(CliTest, BadArgumentsShowUsageAndTouchNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"program"},
        {"read"},
        {"read", "extra", "--out", path("x.svo")},
        {"write"},
        {"write", "a.svo", "b.svo"},
        {"info", "--out", path("x.svo")},
        {"set"},
        {"set", "travel"},
        {"set", "=5"},
        {"each", "write"},
        {"each", "read", "a.svo"},
        {"info", "--yes"},
        {"info", "--wait", "soon"},
        {"info", "--sim-servos", "851"},
        {"info", "--frobnicate"},
        {"info", "--json=yes"},
        {"read", "--force", "--out", path("x.svo")},
        {"write", "--clamp", "a.svo"},
    };
    for (const auto& args : cases) {
        Bench b;
        const Result r = b.run(args);
        std::string what;
        for (const auto& a : args)
            what += a + " ";
        EXPECT_EQ(r.code, kBadInput) << what;
        // rfind with position 0 only looks for a match at the very start, so it works as a
        // starts-with test.
        EXPECT_EQ(r.err.rfind("servoprog-cli: ", 0), 0u) << what << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "\n\nusage: servoprog-cli")) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_TRUE(b.sim.world().written().empty()) << what;
    }
    // The simulation's own options need --sim.
    std::ostringstream out, err;
    servo::sim::RecordingClock clock;
    // runCli is called directly with a CliHost whose last field, which takes the simulator (see
    // the badbit case), is nullptr; --sim-instant without --sim must be refused there.
    servo::cli::CliHost host{out, err, false, clock, shippedSettings(), {}, nullptr};
    EXPECT_EQ(servo::cli::runCli({"--sim-instant", "info"}, host), kBadInput);
    EXPECT_TRUE(has(err.str(), "servoprog-cli: the --sim-... options need --sim\n"));
    // out is emptied so that only the --help text is compared with Usage().
    out.str("");
    EXPECT_EQ(servo::cli::runCli({"--help"}, host), kDone);
    EXPECT_EQ(out.str(), servo::cli::Usage());
}

TEST_F(CliTest, FlashOfAnSfwpackFileLeavesTheFlashEqualToTheBinary) {
    const Firmware fw = makeFirmware(dir);
    Bench b;
    const Result r = b.run({"flash", fw.path});
    ASSERT_EQ(r.code, kDone) << r.err;
    EXPECT_EQ(r.out, "SRV850 (850): firmware updated, now V010100\n");
    // flashOf gives the first image-size bytes of the simulated flash. The bootloader must also
    // have recorded exactly these two erase arguments, in this order, and have been left once.
    EXPECT_EQ(flashOf(b.servo(), fw.image.size()), fw.image);
    const std::vector<std::array<std::uint8_t, 2>> erased = {{0x12, 0x34}, {0x08, 0x00}};
    EXPECT_EQ(b.servo().boot->erased(), erased);
    EXPECT_EQ(b.servo().boot->leaves(), 1);
}

TEST_F(CliTest, TheModelWarningIsRefusedUnlessYes) {
    const Firmware fw = makeFirmware(dir);
    Bench b;
    // A servo the poll cannot name: only its bootloader answers.
    Result r = b.run({"--sim-unknown", "--wait", "1", "flash", fw.path});
    // The same Bench is used for the second run, so that run meets the same unknown servo.
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(has(r.err, "Unable to determine the current module model.The firmware you "
                           "currently select is suitable for module [ SRV850 ]."));
    EXPECT_TRUE(has(r.err, "\nError 1032:Firmware upgrade is terminated.\n"));
    EXPECT_TRUE(has(r.err, "servoprog-cli: answered No to the warning; --yes answers Yes\n"));
    // The refusal comes before any erase: the bootloader holds no erase and no flash data.
    EXPECT_TRUE(b.servo().boot->erased().empty());
    EXPECT_TRUE(b.servo().boot->flash().empty());

    r = b.run({"--sim-unknown", "--wait", "1", "flash", "--yes", fw.path});
    EXPECT_EQ(r.code, kDone) << r.err;
    // With --yes the update goes ahead, but the servo still cannot be named, so the output says
    // only that it has not answered the poll again.
    EXPECT_EQ(r.out, "firmware updated; the servo has not answered the poll again yet\n");
    EXPECT_EQ(flashOf(b.servo(), fw.image.size()), fw.image);
}

// run(args) writes to a plain stream, and run(args, true) acts as a terminal. Plain output gives
// one line for each tenth of the way, so 50% appears and 51% does not. The terminal redraws one
// line with a carriage return and the erase-line escape, on a 30-character bar where 50% gives 15
// '#'.
TEST_F(CliTest, ProgressIsABarOnATerminalAndPlainLinesOtherwise) {
    const Firmware fw = makeFirmware(dir);
    Bench plain;
    Result r = plain.run({"flash", fw.path});
    ASSERT_EQ(r.code, kDone);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_TRUE(has(r.err, "0% Asking the bootloader for its version\n"));
    EXPECT_TRUE(has(r.err, "\n50% Writing the firmware\n"));
    EXPECT_TRUE(has(r.err, "\n100% Leaving the bootloader\n"));
    EXPECT_FALSE(has(r.err, "51%")) << "one line per tenth of the way";

    Bench terminal;
    r = terminal.run({"-v", "flash", fw.path}, true);
    ASSERT_EQ(r.code, kDone);
    EXPECT_TRUE(has(r.err, "\r\033[K[###############...............]  50% Writing the firmware"));
    EXPECT_TRUE(has(r.err, "\r\033[K[##############################] 100% Leaving the bootloader"));
    // A log line printed while the bar is up stands on its own line, and the bar comes back.
    EXPECT_TRUE(has(r.err, "\r\033[KSuccess Update!\n[##############################] 100%"));
}

TEST_F(CliTest, EachWriteProgramsThreeServosPluggedInTurn) {
    // The file: a servo's parameters after a set, read back to a file.
    Bench source;
    // The source Bench makes the file: set changes four parameters, and read saves the resulting
    // block.
    ASSERT_EQ(source.run({"set", "travel=150", "damping=400", "sr=sanwa", "level3-time=8"}).code,
              kDone);
    ASSERT_EQ(source.run({"read", "--out", path("batch.svo")}).code, kDone);
    const Bytes wanted = source.servo().block;

    // Three factory servos, each with its own name and travel, plugged one after the other.
    Bench b;
    int plugged = 0;
    // Each plugged servo gets its own name at offsets 64 to 71 and travel 41, 42 or 43, so the
    // test can tell that the file replaced travel but left the name.
    b.sim.onPlug = [&](servo::sim::SimServo& s) {
        ++plugged;
        // Exactly 8 bytes are copied, and "UNIT-1**" is 8 characters, so no terminator reaches the
        // block. The output shows "UNIT-1", so the trailing '*' bytes are not printed.
        std::memcpy(&s.block[64], ("UNIT-" + std::to_string(plugged) + "**").c_str(), 8);
        s.block[4] = static_cast<std::uint8_t>(40 + plugged);
    };
    const Result r = b.run({"--sim-servos", "850,850,850", "each", "write", path("batch.svo")});
    ASSERT_EQ(r.code, kDone) << r.err;
    EXPECT_EQ(r.out, "servo 1: UNIT-1 (850) written and verified\n"
                     "servo 2: UNIT-2 (850) written and verified\n"
                     "servo 3: UNIT-3 (850) written and verified\n"
                     "3 servos, 0 failed\n");
    // removed() keeps the servos in the order they were taken out, each with the block it ended
    // with.
    ASSERT_EQ(b.sim.removed().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The file's block with the servo's own name, since write keeps the attached servo's name.
        Bytes expected = wanted;
        std::memcpy(&expected[64], ("UNIT-" + std::to_string(i + 1) + "**").c_str(), 8);
        EXPECT_EQ(b.sim.removed()[i].block, expected) << "servo " << i + 1;
    }
}

TEST_F(CliTest, EachWriteFlagsAServoThatReadsBackOtherValues) {
    Bench source;
    ASSERT_EQ(source.run({"set", "sr=sanwa"}).code, kDone);
    ASSERT_EQ(source.run({"read", "--out", path("sanwa.svo")}).code, kDone);
    // The first servo has FUTABA SR set: writing SANWA SR leaves that bit, and the servo then
    // reads back as FUTABA SR.
    Bench b;
    bool first = true;
    b.sim.onPlug = [&](servo::sim::SimServo& s) {
        if (first) s.block[37] |= 0x08;
        first = false;
    };
    // The first servo fails on read-back, yet the second is still written. One failure makes the
    // whole run end with kRefused, and the reason goes once to standard error.
    const Result r = b.run({"--sim-servos", "850,850", "each", "write", path("sanwa.svo")});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_EQ(r.out, "servo 1: SRV850 (850) failed: the servo reads back other values: sr\n"
                     "servo 2: SRV850 (850) written and verified\n"
                     "2 servos, 1 failed\n");
    EXPECT_EQ(r.err, "servoprog-cli: the servo reads back other values: sr\n");
}

// The file comes from an 850, so the 438 servo refuses it with kBadInput, and that failure's code
// becomes the run's exit code. Each servo gets one JSON line, followed by a summary object; the
// error text also goes plainly to standard error.
TEST_F(CliTest, EachReportsEveryServoAsJsonAndGoesOnAfterAFailure) {
    Bench source;
    ASSERT_EQ(source.run({"read", "--out", path("batch.svo")}).code, kDone);
    Bench b;
    const Result r =
        b.run({"--json", "--sim-servos", "850,438,855", "each", "write", path("batch.svo")});
    EXPECT_EQ(r.code, kBadInput);
    EXPECT_EQ(r.out, "{\"servo\":1,\"family\":850,\"name\":\"SRV850\",\"ok\":true}\n"
                     "{\"servo\":2,\"family\":438,\"name\":\"SRV438\",\"ok\":false,\"exit\":2,"
                     "\"errors\":[\"Incorrect config file,please check it.\"]}\n"
                     "{\"servo\":3,\"family\":855,\"name\":\"SRV855\",\"ok\":true}\n"
                     "{\"ok\":false,\"servos\":3,\"failed\":1}\n");
    EXPECT_EQ(r.err, "Incorrect config file,please check it.\n");
}

TEST_F(CliTest, EachStopsWhenInterrupted) {
    Bench source;
    ASSERT_EQ(source.run({"read", "--out", path("batch.svo")}).code, kDone);
    Bench b;
    // Ctrl-C while the first servo is being taken out.
    b.interrupted = [&] { return !b.sim.removed().empty(); };
    const Result r = b.run({"--sim-servos", "850,850,850", "each", "write", path("batch.svo")});
    EXPECT_EQ(r.code, kDone) << r.err;
    EXPECT_EQ(r.out, "servo 1: SRV850 (850) written and verified\n1 servo, 0 failed\n");
    EXPECT_EQ(b.sim.world().servo(), nullptr) << "the next servo was never waited for";
}

TEST_F(CliTest, EachFlashUpdatesServoAfterServo) {
    const Firmware fw = makeFirmware(dir, 1024);
    Bench b;
    const Result r = b.run({"--sim-servos", "850,850", "each", "flash", fw.path});
    ASSERT_EQ(r.code, kDone) << r.err;
    EXPECT_EQ(r.out, "servo 1: SRV850 (850) updated to V010100\n"
                     "servo 2: SRV850 (850) updated to V010100\n"
                     "2 servos, 0 failed\n");
    ASSERT_EQ(b.sim.removed().size(), 2u);
    // Every servo taken out must hold the whole image at the start of its flash.
    for (const auto& servo : b.sim.removed())
        EXPECT_EQ(flashOf(servo, fw.image.size()), fw.image);
}

// In JSON each value keeps its type (number, boolean or string), with its unit and display text
// beside it. A --clamp note goes into a "notes" array, and a failure gives ok false together with
// its exit code.
TEST_F(CliTest, JsonOutput) {
    Bench b;
    Result r = b.run({"--json", "info"});
    EXPECT_EQ(r.code, kDone);
    EXPECT_EQ(r.out, "{\"ok\":true,\"family\":850,\"page\":\"AAS\",\"name\":\"SRV850\","
                     "\"manufactured\":\"2024/3/15\",\"firmware\":\"V010100\","
                     "\"adapter\":\"Servo Adapter\"}\n");
    r = b.run({"--json", "show"});
    EXPECT_EQ(r.out.rfind("{\"ok\":true,\"family\":850,\"name\":\"SRV850\",\"parameters\":[{", 0),
              0u);
    for (const char* item :
         {"{\"name\":\"travel\",\"value\":200,\"unit\":\"\",\"text\":\"200\"}",
          "{\"name\":\"pwm-power\",\"value\":78.4,\"unit\":\"%\",\"text\":\"78.4 %\"}",
          "{\"name\":\"soft-start\",\"value\":true,\"unit\":\"\",\"text\":\"on\"}",
          "{\"name\":\"lost-signal\",\"value\":\"Keep Position\",\"unit\":\"\","
          "\"text\":\"Keep Position\"}",
          "{\"name\":\"level1-time\",\"value\":1.5,\"unit\":\"S\",\"text\":\"1.5 S\"}",
          "{\"name\":\"level3-time\",\"value\":12.2,\"unit\":\"S\",\"text\":\"12.2 S\"}]}\n"})
        EXPECT_TRUE(has(r.out, item)) << item;
    r = b.run({"--json", "set", "--clamp", "travel=999"});
    EXPECT_EQ(r.out, "{\"ok\":true,\"family\":850,\"name\":\"SRV850\",\"parameters\":[{\"name\":"
                     "\"travel\",\"value\":255,\"unit\":\"\",\"text\":\"255\"}],\"notes\":["
                     "\"travel 999 is out of range; the panel took 255\"]}\n");
    r = b.run({"--json", "read", "--out", path("j.svo")});
    std::string jsonPath; // a Windows path's backslashes are escaped in JSON
    for (char c : path("j.svo"))
        jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_EQ(r.out, "{\"ok\":true,\"family\":850,\"name\":\"SRV850\",\"file\":\"" + jsonPath +
                         "\",\"bytes\":95}\n");
    r = b.run({"--json", "list"});
    EXPECT_TRUE(has(r.out, "\"product\":\"Servo Adapter\"}]}\n")) << r.out;
    // With no adapter the object carries exit 3, the value kNoDevice has here.
    r = b.run({"--json", "--sim-no-adapter", "--sim-servos", "none", "info"});
    EXPECT_EQ(r.code, kNoDevice);
    EXPECT_EQ(r.out, "{\"ok\":false,\"exit\":3,\"errors\":[\"no adapter found\"]}\n");
}

// On the terminal the escape, the 0xFF that is no UTF-8, and the last two bytes are all printed as
// \xNN. In JSON the text must still parse: only 0xFF is replaced, by U+FFFD (EF BF BD), and the
// other bytes come back unchanged once the string is parsed.
TEST_F(CliTest, NamesFromTheDeviceNeitherBreakJsonNorReachTheTerminalRaw) {
    Bench b;
    // A name with an escape sequence that would clear the screen and a byte that is no UTF-8.
    b.sim.onPlug = [](servo::sim::SimServo& s) {
        const std::uint8_t name[8] = {0x1B, '[', '2', 'J', 0xFF, 'A', 0xC2, 0x9B};
        std::copy(name, name + 8, s.block.begin() + 64);
    };
    Result r = b.run({"info"});
    ASSERT_EQ(r.code, kDone) << r.err;
    EXPECT_TRUE(has(r.out, "name          \\x1b[2J\\xffA\\xc2\\x9b\n")) << r.out;
    r = b.run({"--json", "info"});
    ASSERT_EQ(r.code, kDone) << r.err;
    servo::cli::JsonValue j;
    ASSERT_NO_THROW(j = servo::cli::JsonValue::parse(r.out)) << r.out;
    // The literal is split because "\xBDA" would read A as one more hex digit of the escape.
    EXPECT_EQ(j["name"], "\x1b[2J\xEF\xBF\xBD"
                         "A\xC2\x9B");
}

TEST_F(CliTest, ArgumentAndOutputMends) {
    Bench b;
    // An option after --out is no file name; with --json the error is an object too.
    Result r = b.run({"read", "--out", "--json"});
    EXPECT_EQ(r.code, kBadInput);
    EXPECT_EQ(r.out, "{\"ok\":false,\"exit\":2,\"errors\":[\"--out needs a file name\"]}\n");
    EXPECT_FALSE(std::filesystem::exists("--json"));
    EXPECT_TRUE(has(r.err, "\n\nusage: servoprog-cli"));

    // A parameter given twice takes its last value and is reported once.
    r = b.run({"set", "travel=100", "travel=120"});
    ASSERT_EQ(r.code, kDone) << r.err;
    EXPECT_EQ(r.out, "travel       120\n");

    // With -v each progress figure is shown once, however many frames it covers.
    const Firmware fw = makeFirmware(dir, 4096);
    // A 4096-byte image takes several frames per percent. The lines ending in '%' are collected,
    // and adjacent_find must find no two equal neighbours.
    r = b.run({"-v", "flash", fw.path});
    ASSERT_EQ(r.code, kDone) << r.err;
    std::vector<std::string> figures;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.back() == '%') figures.push_back(line);
    ASSERT_GT(figures.size(), 2u);
    EXPECT_EQ(std::adjacent_find(figures.begin(), figures.end()), figures.end()) << r.err;

    // Standard output that cannot be written fails the run, and says so.
    std::ostringstream out, err;
    // With badbit set every write to out fails; runCli notices it and turns an info that would
    // succeed into kBadInput, with a message on err.
    out.setstate(std::ios::badbit);
    servo::cli::CliHost host{out, err, false, b.clock, b.settings, {}, &b.sim};
    EXPECT_EQ(servo::cli::runCli({"--sim", "info"}, host), kBadInput);
    EXPECT_TRUE(has(err.str(), "servoprog-cli: cannot write to standard output\n")) << err.str();
}

TEST_F(CliTest, VerboseShowsThePanesLinesAndNoHiddenWord) {
    const Firmware fw = makeFirmware(dir, 256);
    Bench b;
    // With -v the pane's log lines go to standard error, or into a "log" array when --json is
    // given.
    Result r = b.run({"-v", "show"});
    EXPECT_EQ(r.code, kDone);
    EXPECT_EQ(r.err, "V2.0.0\nInfo:Servo Adapter\nAdapter plug-in!\nServo plug-in!\n"
                     "Success read parameter!\n");
    r = b.run({"-v", "--json", "default"});
    EXPECT_TRUE(has(r.out, "\"log\":[\"V2.0.0\",\"Info:Servo Adapter\",\"Adapter plug-in!\","
                           "\"Servo plug-in!\",\"Success to default!\"]}\n"))
        << r.out;
    // With -v an error of the pane is shown once, where it happened.
    r = b.run({"-v", "write", paramFile("short.svo", 22)});
    EXPECT_EQ(r.code, kBadInput);
    // find and rfind agree only when the text occurs at most once.
    EXPECT_EQ(r.err.find("Incorrect config file"), r.err.rfind("Incorrect config file"));

    std::vector<std::string> words;
    // The [words] section of the settings holds texts that no output may show. Each one must be
    // present before it is searched for, and every -v run, each on a fresh Bench, must show none
    // of them in either stream.
    for (const char* key : {"access", "preview438", "preview850", "previewupl", "progress"})
        words.push_back(b.settings.text("words", key));
    const std::vector<std::vector<std::string>> runs = {
        {"-v", "info"},
        {"-v", "show"},
        {"-v", "set", "travel=100"},
        {"-v", "read", "--out", path("v.svo")},
        {"-v", "write", path("v.svo")},
        {"-v", "default"},
        {"-v", "flash", fw.path},
        {"-v", "--json", "list"},
        {"-v", "--sim-servos", "850,855", "each", "write", path("v.svo")},
    };
    for (const auto& args : runs) {
        Bench fresh;
        r = fresh.run(args);
        EXPECT_EQ(r.code, kDone) << args[1] << "\n" << r.err;
        for (const auto& w : words) {
            ASSERT_FALSE(w.empty());
            EXPECT_FALSE(has(r.out + r.err, w)) << args[1] << " shows " << w;
        }
    }
}

} // namespace
} // namespace clitest

namespace clitest {
namespace {

// The other file differs in its name bytes (64 to 71) and in travel. Without --force it is refused
// and the block is left alone; the '*' padding of its name shows as spaces in the message.
TEST_F(CliTest, WriteRefusesAFileOfAnotherServosNameUnlessForced) {
    Bench b;
    ASSERT_EQ(b.run({"read", "--out", path("mine.svo")}).code, kDone);
    Bytes other = testfiles::readFile(dir / "mine.svo");
    std::memcpy(&other[64], "OTHER***", 8);
    other[4] = 77;
    testfiles::writeFile(dir / "other.svo", other);
    const Bytes before = b.servo().block;

    Result r = b.run({"write", path("other.svo")});
    EXPECT_EQ(r.code, kBadInput);
    EXPECT_EQ(r.err, "servoprog-cli: " + path("other.svo") +
                         " was saved from servo \"OTHER   \", not from the attached SRV850 (850); "
                         "nothing was written (--force writes it all the same)\n");
    EXPECT_EQ(b.servo().block, before);

    r = b.run({"write", "--force", path("other.svo")});
    EXPECT_EQ(r.code, kDone) << r.err;
    // With --force the file's travel is written, while the name stays the servo's own.
    EXPECT_EQ(b.servo().block[4], 77);
    EXPECT_EQ(b.servo().block[64], 'S') << "the servo keeps its own name";
    // Its own file needs no --force.
    EXPECT_EQ(b.run({"write", path("mine.svo")}).code, kDone);
}

TEST_F(CliTest, ASecondInterruptStopsAFlashBetweenFramesAndLeavesTheBootloader) {
    const Firmware fw = makeFirmware(dir, 2048);
    // For each signal, stopSignal reports it once 256 or more bytes of flash are written. The
    // flash then stops at a 16-byte frame boundary and the bootloader is left once. holdSignals is
    // switched on and then off around the update, and the exit code is 128 plus the signal number
    // (SIGINT gives 130).
    for (const int signal : {SIGINT, SIGTERM}) {
        Bench b;
        std::vector<bool> holds;
        b.holdSignals = [&](bool on) { holds.push_back(on); };
        // The signal arrives once part of the firmware is written.
        b.stopSignal = [&] {
            const auto* servo = b.sim.world().servo();
            return servo && servo->boot && servo->boot->flash().size() >= 256 ? signal : 0;
        };
        const Result r = b.run({"flash", fw.path}, true);
        EXPECT_EQ(r.code, 128 + signal);
        EXPECT_EQ(r.out, "");
        const auto& boot = *b.servo().boot;
        EXPECT_GE(boot.flash().size(), 256u);
        EXPECT_LT(boot.flash().size(), fw.image.size());
        EXPECT_EQ(boot.flash().size() % 16, 0u) << "whole frames only";
        EXPECT_EQ(boot.leaves(), 1);
        EXPECT_EQ(holds, (std::vector<bool>{true, false}));
        // The bar's line is ended before the explanation.
        EXPECT_TRUE(has(r.err, "Writing the firmware\nservoprog-cli: the update was stopped by " +
                                   std::string(signal == SIGINT ? "Ctrl-C" : "SIGTERM") +
                                   " after the frame under way"))
            << r.err;
        EXPECT_TRUE(has(r.err, "The servo has no complete firmware now"));
        EXPECT_TRUE(has(r.err, "servoprog-cli flash " + fw.path + " --yes\n"));
    }
}

TEST_F(CliTest, BackupsBeforeEachChangeAndTheirList) {
    Bench b;
    // The clock returns seconds 0, 1, 2 and so on from a static counter, so each backup gets the
    // next second. ListBackups lists the newest first, so the backup taken before set, at second
    // 0, comes second.
    b.backups = {path("data/servoprog/backups"), [] {
                     static int second = 0;
                     return servo::WallTime{2025, 1, 2, 3, 4, second++};
                 }};
    const Bytes factory = b.run({"info"}).code == kDone ? b.servo().block : Bytes{};
    ASSERT_EQ(b.run({"set", "travel=120"}).code, kDone);
    ASSERT_EQ(b.run({"default"}).code, kDone);
    const auto list = servo::ListBackups(path("data/servoprog/backups"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].file, "SRV850_850_20250102-030401.svo");
    EXPECT_EQ(list[1].file, "SRV850_850_20250102-030400.svo");
    EXPECT_EQ(testfiles::readFile(list[1].path), factory) << "before set: the factory block";
    EXPECT_EQ(testfiles::readFile(list[0].path)[4], 120) << "before default: what set wrote";

    Result r = b.run({"backups"});
    EXPECT_EQ(r.code, kDone);
    EXPECT_EQ(r.out, "2025-01-02 03:04:01  SRV850 (850)  95 bytes  " + list[0].path + "\n" +
                         "2025-01-02 03:04:00  SRV850 (850)  95 bytes  " + list[1].path + "\n");
    r = b.run({"--json", "backups"});
    // The folder as a JSON string (Windows' backslashes escaped).
    EXPECT_EQ(r.out.rfind("{\"ok\":true,\"folder\":" +
                              servo::cli::Json::Dump(path("data/servoprog/backups")) +
                              ",\"backups\":[{\"file\":\"SRV850_850_20250102-030401.svo\",",
                          0),
              0u)
        << r.out;
    EXPECT_TRUE(has(r.out, "\"name\":\"SRV850\",\"family\":850,\"time\":\"2025-01-02 03:04:00\","
                           "\"bytes\":95}]}\n"));

    // A backup that cannot be saved is told on standard error and stops nothing.
    Bench blocked;
    // A plain file named "blocked" stands where a folder is needed, so blocked/backups cannot be
    // created. The set still goes through, and the failed backup is reported only on standard
    // error.
    testfiles::writeFile(dir / "blocked", Bytes{1});
    blocked.backups = {path("blocked/backups"), [] { return servo::WallTime{}; }};
    r = blocked.run({"set", "travel=99"});
    EXPECT_EQ(r.code, kDone) << r.err;
    EXPECT_TRUE(has(r.err, "No backup of the servo's parameters was saved in \"" +
                               path("blocked/backups") + "\": Not a directory."))
        << r.err;
    EXPECT_EQ(blocked.servo().block[4], 99);
}

TEST_F(CliTest, OnlyRegularFilesAreRead) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes (mkfifo) are POSIX";
#else
    // A named pipe with no writer would make an ordinary open wait. write and flash both refuse it
    // at once with kBadInput and the kNotRegularFile text.
    ASSERT_EQ(mkfifo(path("pipe.svo").c_str(), 0600), 0);
    Bench b;
    for (const std::string command : {"write", "flash"}) {
        const Result r = b.run({command, path("pipe.svo")});
        EXPECT_EQ(r.code, kBadInput) << command;
        EXPECT_EQ(r.err,
                  "servoprog-cli: cannot open " + path("pipe.svo") + ": Not a regular file\n");
    }
#endif
}

} // namespace
} // namespace clitest
