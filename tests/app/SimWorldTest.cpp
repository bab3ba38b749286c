// The demo program's "Simulated world" window driving the real main window (offscreen): its
// sample firmware goes through a real update, its bootloader choices and report faults reach
// the program, and an adapter that cannot be opened is told in the pane once.
#include "sim/SimWorld.h"
#include "app/QtPorts.h"
#include "app/SampleFirmware.h"
#include "app/SimWorldWindow.h"
#include "app/TForm1.h"
#include "common/TestFiles.h"
#include "link/Attachment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace servo;

namespace {

const char* const kIni = "[firmware]\n"
                         "key_fill = 0x3C\n"
                         "boot_query = 9A 41 C3 07\n"
                         "boot_leave = 5E 12 F0\n";

struct ScriptedFiles : FileDialogPort {
    std::optional<std::string> openFile(const std::string&, int) override { return next(); }
    std::optional<std::string> saveFile(const std::string&, int) override { return next(); }
    std::optional<std::string> next() {
        if (answers.empty()) {
            ADD_FAILURE() << "a file dialog opened with no answer scripted";
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> answers;
};

struct ScriptedDialogs : DialogPort {
    bool askFirmwareWarning(const std::string& text, int, int) override {
        warnings.push_back(text);
        return yes;
    }
    void showAdvancedPower(int, int) override {}
    std::vector<std::string> warnings;
    bool yes = true;
};

struct Notices : NoticePort {
    void showError(const std::string&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

struct FixedRandom : RandomPort {
    std::uint32_t next() override { return n = n * 1103515245u + 12345u; }
    std::uint32_t n = 7;
};

// The data records of a firmware text, as the bootloader's flash should hold them.
std::map<std::uint16_t, std::uint8_t> recordsOf(const std::string& text) {
    std::map<std::uint16_t, std::uint8_t> bytes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
        const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
        for (unsigned i = 0; i < count; ++i)
            bytes[static_cast<std::uint16_t>(address + i)] =
                static_cast<std::uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
    }
    return bytes;
}

struct SimWorldWindowTest : ::testing::Test {
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    SimWorldWindowTest() {
        app::Form1Ports ports{world, clock, &timer, settings, [](const QString&) {}};
        ports.files = &files;
        ports.dialogs = &dialogs;
        ports.notice = &notices;
        ports.random = &random;
        form = std::make_unique<app::TForm1>(std::move(ports));
        hands = std::make_unique<app::SimWorldWindow>(world, settings, &files);
    }

    Programmer& p() { return form->programmer(); }
    std::vector<std::string> paneLines() {
        const QString text = form->findChild<QPlainTextEdit*>("vghdmHudMemo1")->toPlainText();
        std::vector<std::string> lines;
        for (const QString& l : text.split(QLatin1Char('\n')))
            lines.push_back(l.toStdString());
        return lines;
    }
    std::string lastLine() { return paneLines().back(); }
    template <class W> W* control(const char* name) { return hands->findChild<W*>(name); }
    void press(const char* name) { control<QPushButton>(name)->click(); }
    // The adapter with a family-850 servo, found by the poll.
    void servoFound() {
        hands->plugServo();
        hands->plugAdapter();
        p().tmr1Timer();
        ASSERT_EQ(lastLine(), "Servo plug-in!");
    }
    std::string samplePath() { return (dir.path() / "sample.sfw").string(); }

    testfiles::TempDir dir;
    Settings settings = Settings::parse(kIni);
    sim::SimWorld world;
    sim::RecordingClock clock;
    sim::ScriptedTimer timer;
    ScriptedFiles files;
    ScriptedDialogs dialogs;
    Notices notices;
    FixedRandom random;
    std::unique_ptr<app::TForm1> form;
    std::unique_ptr<app::SimWorldWindow> hands;
};

TEST_F(SimWorldWindowTest, SampleFirmwareRestoresAServoWhoseFirmwareIsMissing) {
    control<QCheckBox>("servoNoFirmware")->setChecked(true);
    hands->plugServo();
    hands->plugAdapter();
    p().tmr1Timer();
    p().tmr1Timer();
    // Only the bootloader answers: the poll finds no servo, so its model is unknown.
    EXPECT_EQ(paneLines(), (std::vector<std::string>{"Info:Servo Adapter", "Adapter plug-in!"}));

    files.answers = {samplePath(), samplePath()};
    press("makeSample");
    EXPECT_EQ(hands->status().toStdString(),
              "Sample firmware for SRV850 (bootloader 12 34) written to " + samplePath());
    p().imgUPFClick(false);

    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_NE(dialogs.warnings[0].find("module [ SRV850 ]"), std::string::npos);
    EXPECT_EQ(lastLine(), "Success Update!");
    const sim::SimBootloader& boot = *world.servo()->boot;
    EXPECT_EQ(boot.flash(), recordsOf(app::sampleFirmwareText(0x12, 0x34, "SRV850")));
    EXPECT_EQ(boot.flash().size(), 16384u);
    using Page = std::array<std::uint8_t, 2>;
    EXPECT_EQ(boot.erased(), (std::vector<Page>{{0x00, 0x00}, {0x00, 0x01}}));
    // The new firmware answers the poll and tells a newer version.
    p().tmr1Timer();
    EXPECT_EQ(lastLine(), "Servo plug-in!");
    EXPECT_EQ(p().shell().label("cxlblFirm"), "Firmware: V010101");
}

TEST_F(SimWorldWindowTest, BootloaderChoicesReachTheUpdate) {
    const struct {
        const char* version;
        const char* sampleIdentity; // the bootloader's identity when the sample is made
        const char* bootIdentity;   // and when the update runs
        const char* last;
    } cases[] = {
        {"V1.2", "12 34", "12 34", "Success Update!"},
        {"V2.0", "ab cd", "AB CD", "Success Update!"},
        {"V2.0", "12 34", "AB CD", "Error 1030:Firmware is incorrect."},
        {"V0.2", "12 34", "12 34",
         "Boot Version is too old, Can't update.Please use v1.1 software to update."},
        {"v1.2", "12 34", "12 34", "Boot Version:ERROR!"},
    };
    servoFound();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.sampleIdentity + " / " + c.bootIdentity);
        control<QLineEdit>("bootIdentity")->setText(QString::fromLatin1(c.sampleIdentity));
        ASSERT_TRUE(hands->makeSampleFirmware(QString::fromStdString(samplePath())));
        control<QLineEdit>("bootIdentity")->setText(QString::fromLatin1(c.bootIdentity));
        control<QComboBox>("bootVersion")->setCurrentText(QString::fromLatin1(c.version));
        files.answers = {samplePath()}; // left unused where the bootloader is refused
        p().imgUPFClick(false);
        EXPECT_EQ(lastLine(), c.last);
        files.answers.clear();
        timer.setEnabled(true); // the poll stays off after some of the outcomes
        p().tmr1Timer();
    }
}

TEST_F(SimWorldWindowTest, EachFaultMeetsTheNextReportInItsOwnWay) {
    enum class Seen { Nothing, Refused, ErrorByte };
    const struct {
        const char* button;
        std::size_t reached; // reports that reached the adapter
        Seen seen;           // what the program read back
    } cases[] = {
        {"faultWrite", 0, Seen::Nothing},    {"faultRead", 1, Seen::Nothing},
        {"faultRefused", 1, Seen::Refused},  {"faultErrorByte", 1, Seen::ErrorByte},
        {"faultNoAnswer", 1, Seen::Nothing},
    };
    servoFound();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        press(c.button);
        const std::size_t written = world.written().size();
        const std::size_t delivered = world.delivered().size();
        p().imgReadClick(false); // its first report is the query
        EXPECT_EQ(lastLine(), "Error 02:Please check connect of module!");
        EXPECT_EQ(world.written().size() - written, c.reached);
        if (c.seen == Seen::Nothing) {
            EXPECT_EQ(world.delivered().size(), delivered);
        } else {
            ASSERT_EQ(world.delivered().size(), delivered + 1);
            const ReportBytes& reply = world.delivered().back();
            EXPECT_EQ(reply[1], c.seen == Seen::Refused ? 0 : 1);
            EXPECT_EQ(reply[2] != 0, c.seen == Seen::ErrorByte);
        }
        // One report only: the next Read goes through.
        p().imgReadClick(false);
        EXPECT_EQ(lastLine(), "Success read parameter!");
    }
}

TEST_F(SimWorldWindowTest, AnAdapterThatCannotBeOpenedIsToldOnceNamingTheRule) {
    control<QCheckBox>("adapterDenied")->setChecked(true);
    press("plugAdapter");
    press("unplugAdapter");
    press("plugAdapter");
    EXPECT_EQ(paneLines(), (std::vector<std::string>{"V2.0.0", kAdapterDeniedLine}));
    EXPECT_NE(std::string(kAdapterDeniedLine).find("70-servo-adapter.rules"), std::string::npos);
    EXPECT_FALSE(p().link().AdapterReady);
    EXPECT_FALSE(timer.isEnabled());
    // Once the rule is in place the adapter opens as usual.
    control<QCheckBox>("adapterDenied")->setChecked(false);
    press("plugAdapter");
    EXPECT_EQ(paneLines(), (std::vector<std::string>{"Info:Servo Adapter", "Adapter plug-in!"}));
    EXPECT_TRUE(p().link().AdapterReady);
}

} // namespace
