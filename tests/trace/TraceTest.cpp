// The report trace: the ring and its lines, the window's "Save report trace..." beside the
// command line's --trace for the same Read and Write, and no key or hidden word in a trace.
#include "app/MainWindow.h"
#include "app/SampleFirmware.h"
#include "base/Hex.h"
#include "cli/CliTestKit.h"
#include "common/FakePorts.h"
#include "link/ReportTrace.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <sstream>

using namespace servo;

namespace {

// Splits text at newlines. A final newline adds no empty line, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Reads the whole file as bytes and turns them into a string, so the trace can be compared as
// text.
std::string fileText(const std::string& path) {
    const auto b = testfiles::readFile(path);
    return {b.begin(), b.end()};
}

// The lines of the exchanges, without their time stamps; header lines apart.
struct Parsed {
    std::vector<std::string> header, body;
};
// Lines that start with '#' go to the header. Every other line must have a blank in column 10
// after its stamp. The body keeps only what follows column 11, so traces taken at different times
// can still be compared line for line.
Parsed parse(const std::string& text) {
    Parsed p;
    for (const auto& l : lines(text)) {
        if (l.rfind("#", 0) == 0) {
            p.header.push_back(l);
        } else {
            // Eleven columns are the ten of the stamp and its blank, so a body line must have at
            // least one character after them.
            EXPECT_GT(l.size(), 11u) << l;
            // The time stamp is a right-aligned number in the first ten columns.
            EXPECT_NE(l.find_first_of("0123456789"), std::string::npos);
            EXPECT_EQ(l[10], ' ') << l;
            p.body.push_back(l.substr(11));
        }
    }
    return p;
}
// Reads the second word of a body line, the operation. For "out  Write    ok ..." it gives
// "Write".
std::string operationOf(const std::string& body) {
    std::istringstream in(body);
    std::string dir, op;
    in >> dir >> op;
    return op;
}

// Records five entries into a ring of three. This checks the count of overwritten entries, the
// scoped operation names and the fixed-width layout of each line.
TEST(ReportTrace, KeepsTheNewestEntriesInOrderWithTimeOperationAndResult) {
    std::int64_t now = 1'000'000; // the trace counts from here
    // Stamps are taken relative to the clock's value at construction. The first record comes at
    // 1,025,000, which gives 25,000 µs.
    ReportTrace trace([&] { return now; }, 3);
    ReportBytes out{};
    out[0] = 4;
    out[1] = 0x91;
    out[63] = 0xFE;
    {
        // An entry takes the name of the innermost open TraceOperation. The Drop is recorded after
        // the inner "Read" scope ends, and kept[0] shows it as "Write", so the outer name comes
        // back.
        TraceOperation outer("Write");
        now += 25'000;
        trace.record(TraceEntry::Kind::Out, TraceEntry::Result::Ok, &out);
        {
            TraceOperation inner("Read");
            now += 7;
            trace.record(TraceEntry::Kind::In, TraceEntry::Result::TimedOut, nullptr);
        }
        trace.record(TraceEntry::Kind::Drop, TraceEntry::Result::Ok, nullptr);
        now += 1;
        trace.record(TraceEntry::Kind::Out, TraceEntry::Result::Failed, &out);
    }
    trace.record(TraceEntry::Kind::In, TraceEntry::Result::Failed, nullptr);
    EXPECT_STREQ(TraceOperation::current(), "-");

    // Of the five records, the first two (Out at 25,000 and In at 25,007) are lost. The Drop at
    // 25,007, the Out at 25,008 and the In at 25,008 are kept, oldest first.
    const auto kept = trace.entries();
    ASSERT_EQ(kept.size(), 3u);
    // Five recorded minus three kept gives two overwritten, which the header also reports.
    EXPECT_EQ(trace.overwritten(), 2u);
    EXPECT_EQ(kept[0].kind, TraceEntry::Kind::Drop);
    EXPECT_STREQ(kept[0].operation, "Write");
    EXPECT_EQ(kept[1].micros, 25'008);
    EXPECT_EQ(kept[2].operation, std::string("-"));

    std::string hex;
    // The expected bytes of `out` as the trace writes them: all 64 bytes, lower case, each one
    // preceded by a blank.
    for (int i = 0; i < 64; ++i)
        hex += i == 0 ? " 04" : i == 1 ? " 91" : i == 63 ? " fe" : " 00";
    const auto text = lines(trace.text("V9.9"));
    EXPECT_EQ(text[0], "# servoprog report trace");
    EXPECT_EQ(text[1], "# program: servoprog V9.9");
    EXPECT_EQ(text[2], "# adapter: none");
    EXPECT_EQ(text[3], "# reports: 3 (2 older ones no longer kept)");
    // Four checked header lines, one more line left unchecked, then the three kept entries.
    ASSERT_EQ(text.size(), 8u);
    // Columns: the stamp right-aligned in ten, the kind padded to four, the operation to eight,
    // then the result. A line without bytes ends right after its result.
    EXPECT_EQ(text[5], "     25007 drop Write    -");
    // The result is padded to seven columns ("failed "), and each byte brings its own blank, so
    // two blanks come before "04".
    EXPECT_EQ(text[6], "     25008 out  Write    failed " + hex);
    EXPECT_EQ(text[7], "     25008 in   -        failed");

    // A timed-out read shows no bytes; a good one shows the reply.
    TraceEntry e;
    e.kind = TraceEntry::Kind::In;
    e.result = TraceEntry::Result::TimedOut;
    e.operation = "poll";
    // A TraceEntry built by default has stamp 0. A timed-out read prints "timeout", which fills
    // the seven columns, and no bytes.
    EXPECT_EQ(ReportTrace::line(e), "         0 in   poll     timeout");
    e.result = TraceEntry::Result::Ok;
    e.bytes = out;
    // "ok" is padded to seven columns before the reply bytes.
    EXPECT_EQ(ReportTrace::line(e), "         0 in   poll     ok     " + hex);
}

// Runs the HID traffic through TracingHidController. Each write and read becomes an entry, with
// the bytes sent or the bytes the device delivered, and the header names the adapter by path and
// product.
TEST(ReportTrace, TheTracingControllerRecordsWhatTheDeviceSaysAndNamesTheAdapter) {
    sim::SimWorld world;
    world.plugAdapter({.product = "Adapter \xC3\x9C"});
    std::int64_t now = 0;
    ReportTrace trace([&] { return now; });
    TracingHidController hid(world, trace);
    auto dev = hid.checkOut(0x0471, 0x13AA);
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->path(), "sim:0");
    ReportBytes q{};
    q[0] = 4;
    q[1] = 0x91;
    q[4] = 32;
    ASSERT_TRUE(dev->writeReport(q));
    ReportBytes r{};
    ASSERT_EQ(dev->readReport(r, 100), HidDevice::ReadResult::Ok);
    // Only the next read fails. This gives the fourth entry its Failed result while the second
    // write still succeeds.
    world.failReads(1);
    ASSERT_TRUE(dev->writeReport(q));
    EXPECT_EQ(dev->readReport(r, 100), HidDevice::ReadResult::Failed);

    const auto e = trace.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].bytes, q);
    // A read that succeeds records exactly the reply the simulated world delivered first.
    EXPECT_EQ(e[1].bytes, world.delivered().at(0));
    EXPECT_EQ(e[3].result, TraceEntry::Result::Failed);
    EXPECT_NE(trace.text("V").find("# adapter: sim:0 \"Adapter \xC3\x9C\"\n"), std::string::npos);
}

// ---- The window beside the command line ----------------------------------------------------

using Notices = testfiles::RecordedNotices;

// Each test builds the real window on a simulated world. Its HID goes through `traced`, so every
// report lands in `trace`.
struct Window : ::testing::Test {
    static void SetUpTestSuite() {
        // The statics keep argc and argv alive for as long as the QApplication, as Qt requires.
        // The instance is created only once, however many suites run.
        static int argc = 1;
        static char name[] = "trace_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    Settings settings = clitest::shippedSettings();
    sim::SimWorld world;
    sim::RecordingClock clock;
    sim::ScriptedTimer timer;
    std::int64_t now = 0;
    // `trace` is declared before `traced` because `traced` holds a reference to it, and members
    // are initialized in declaration order. The trace clock reads this fixture's `now`.
    ReportTrace trace{[this] { return now; }};
    TracingHidController traced{world, trace};
    testfiles::ScriptedFileDialogs files;
    testfiles::ScriptedWarnings warnings{true}; // every firmware-model warning: Yes
    Notices notices;
    // Declared after the ports it uses, so the window is destroyed before them.
    std::unique_ptr<app::MainWindow> form;
    testfiles::TempDir dir;

    void make() {
        world.setSettings(settings);
        app::MainWindowPorts ports{traced, clock, &timer, settings, [](const QString&) {}};
        ports.files = &files;
        ports.dialogs = &warnings;
        ports.notice = &notices;
        // Handing the window the trace is what lets its pane menu offer "Save report trace...".
        ports.trace = &trace;
        form = std::make_unique<app::MainWindow>(std::move(ports));
        form->show();
    }
    void tick() {
        // Each tick moves the trace clock 300 ms forward. Reports from the first poll are
        // therefore stamped 300000.
        now += 300'000;
        form->programmer().pollTick();
    }
    // Chooses "Save report trace..." in the pane's context menu.
    void saveTraceTo(const std::string& path) {
        // The scripted file dialog answers the save with this path when the action asks for one.
        files.choose(path);
        std::unique_ptr<QMenu> menu(form->makePaneMenu());
        QAction* save = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Save report trace...") save = a;
        ASSERT_TRUE(save);
        EXPECT_EQ(menu->actions().back()->text(), "Save log...") << "it stays the last item";
        save->trigger();
    }
};

// The window's Read then Write must trace the same exchanges, stamps aside, as two separate
// command-line runs: `--trace read` and `--trace write`.
TEST_F(Window, ReadAndWriteSaveTheSameTraceLinesAsTheCommandLine) {
    make();
    world.plugServo(family::F850);
    world.plugAdapter();
    tick();
    ASSERT_TRUE(form->click("read", false));
    ASSERT_TRUE(form->click("write", false));
    const std::string windowPath = (dir / "window.txt").string();
    saveTraceTo(windowPath);
    // No notice means saving the trace raised no error.
    ASSERT_TRUE(notices.notices.empty());

    clitest::Bench bench;
    const std::string svo = (dir / "p.svo").string();
    const std::string readPath = (dir / "read.txt").string();
    const std::string writePath = (dir / "write.txt").string();
    // Each bench run attaches and polls on its own. Its trace therefore repeats the start that the
    // window did only once.
    ASSERT_EQ(bench.run({"--trace", readPath, "read", "--out", svo}).code, 0);
    ASSERT_EQ(bench.run({"--trace", writePath, "write", svo}).code, 0);

    const Parsed window = parse(fileText(windowPath));
    const Parsed read = parse(fileText(readPath));
    const Parsed write = parse(fileText(writePath));
    // Attach, the tick that finds the servo, then Read: line for line as the command's run.
    ASSERT_GT(read.body.size(), 8u);
    ASSERT_GE(window.body.size(), read.body.size());
    EXPECT_EQ(std::vector<std::string>(window.body.begin(), window.body.begin() + read.body.size()),
              read.body);
    // The command's write attaches and polls as its read did; its Write sends what the
    // window's Write sent.
    std::vector<std::string> writeOps, before;
    // Splits the command's write trace into its Write reports and everything before them.
    for (const auto& l : write.body)
        (operationOf(l) == "Write" ? writeOps : before).push_back(l);
    EXPECT_FALSE(writeOps.empty());
    std::vector<std::string> readWithoutRead;
    for (const auto& l : read.body)
        if (operationOf(l) != "Read") readWithoutRead.push_back(l);
    // The command's write starts exactly like its read, minus the Read reports.
    EXPECT_EQ(before, readWithoutRead);
    // After the part that matches the command's read, the rest of the window trace must be exactly
    // the command's Write reports.
    EXPECT_EQ(std::vector<std::string>(window.body.begin() + read.body.size(), window.body.end()),
              writeOps);
    // The same header but for the count of reports.
    ASSERT_EQ(window.header.size(), read.header.size());
    for (std::size_t i = 0; i < window.header.size(); ++i) {
        // The reports count line differs because the window trace also holds the Write reports, so
        // that line is skipped.
        if (window.header[i].rfind("# reports:", 0) != 0) {
            EXPECT_EQ(window.header[i], read.header[i]);
        }
    }
    EXPECT_EQ(window.header[2], "# adapter: sim:0 \"Servo Adapter\"");
    // The window's clock: the reports after the tick at 300 ms.
    EXPECT_EQ(fileText(windowPath).find("    300000 out  poll     ok      04 8a"),
              fileText(windowPath).find("\n    300000") + 1);
}

// Runs the hidden modes (Read with the access word, saving an encrypted parameter file,
// Shift+Write) and a firmware update. It then checks that none of the settings' keys or words
// shows up in the saved trace, as text or as hex.
TEST_F(Window, NoKeyOrHiddenWordAppearsInATraceOfEveryHiddenModeAndAnUpdate) {
    make();
    world.plugServo(family::F850);
    world.plugAdapter();
    tick();
    // Read with the access word, an encrypted parameter file, an update.
    const std::string access = settings.text("words", "access");
    form->typeIntoPane(QString::fromStdString(access));
    ASSERT_TRUE(form->click("read", true));
    const std::string svc = (dir / "p.svc").string();
    files.choose(svc);
    ASSERT_TRUE(form->click("save", true));
    ASSERT_TRUE(std::filesystem::exists(svc));
    files.cancel(); // Shift+Write asks for a file to send: cancelled
    ASSERT_TRUE(form->click("write", true));
    const std::string sfw = (dir / "f.sfw").string();
    std::string why;
    // Builds a firmware file from the settings so the update has real frames to send.
    ASSERT_TRUE(app::writeSampleFirmware(sfw, settings, 0x12, 0x34, "SRV850", why)) << why;
    files.choose(sfw);
    ASSERT_TRUE(form->click("upf", false));
    const std::string path = (dir / "trace.txt").string();
    saveTraceTo(path);
    const std::string text = fileText(path);
    // Makes sure the update's frames reached the trace. Without this, the absence checks below
    // would pass trivially.
    ASSERT_NE(text.find(" 82 "), std::string::npos) << "the update sent no frames";

    // As the trace writes bytes: lower case, each after a blank.
    auto hex = [](const std::vector<std::uint8_t>& bytes) {
        // A leading blank makes a secret match only at a byte boundary, the same way the trace
        // writes its bytes.
        return " " + HexBytes(bytes, ' ', HexCase::Lower);
    };
    std::vector<std::string> secrets;
    for (const char* k : {"key", "iv"}) {
        const auto bytes = settings.bytes("files", k, 16);
        ASSERT_TRUE(bytes);
        secrets.push_back(hex(*bytes));
    }
    // A 16-byte run of the firmware key_fill byte, written as hex.
    secrets.push_back(hex(std::vector<std::uint8_t>(16, *settings.byte("firmware", "key_fill"))));
    for (const char* w : {"access", "preview438", "preview850", "previewupl", "progress"}) {
        const std::string word = settings.text("words", w);
        ASSERT_FALSE(word.empty());
        secrets.push_back(word);
        // Each word is searched both as plain text and as hex bytes of its characters.
        secrets.push_back(hex({word.begin(), word.end()}));
    }
    for (const auto& s : secrets)
        EXPECT_EQ(text.find(s), std::string::npos) << s;
}

} // namespace
