// The demo program's "Simulated world" window driving the real main window (offscreen): its
// sample firmware goes through a real update, its bootloader choices and report faults reach
// the program, and an adapter that cannot be opened is told in the pane once.
#include "sim/SimWorld.h"
#include "Drops.h"
#include "UserSettings.h"
#include "app/MainWindow.h"
#include "app/QtPorts.h"
#include "app/SampleFirmware.h"
#include "app/SimWorldWindow.h"
#include "base/Hex.h"
#include "common/FakePorts.h"
#include "common/TestFiles.h"
#include "link/Attachment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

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

using ScriptedFiles = testfiles::ScriptedFileDialogs;

using Notices = testfiles::RecordedNotices;

// The data records of a firmware text, as the bootloader's flash should hold them.
std::map<std::uint16_t, std::uint8_t> recordsOf(const std::string& text) {
    std::map<std::uint16_t, std::uint8_t> bytes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
        // count, address (2), type, data, checksum
        const auto record = ParseHexBytes(line.substr(1));
        if (!record || record->size() != 5u + (*record)[0]) {
            ADD_FAILURE() << "not a data record: " << line;
            continue;
        }
        const unsigned address = (*record)[1] << 8 | (*record)[2];
        for (std::size_t i = 0; i < (*record)[0]; ++i)
            bytes[static_cast<std::uint16_t>(address + i)] = (*record)[4 + i];
    }
    return bytes;
}

struct SimWorldWindowTest : ::testing::Test {
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        isolateUserSettings();
    }

    SimWorldWindowTest() {
        app::MainWindowPorts ports{world, clock, &timer, settings, [](const QString&) {}};
        ports.files = &files;
        ports.dialogs = &dialogs;
        ports.notice = &notices;
        ports.random = &random;
        form = std::make_unique<app::MainWindow>(std::move(ports));
        hands = std::make_unique<app::SimWorldWindow>(world, settings, &files);
        hands->pollRunning = [this] { return p().link().PollBusy; };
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
        p().pollTick();
        ASSERT_EQ(lastLine(), "Servo plug-in!");
    }
    std::string samplePath() { return (dir.path() / "sample.sfw").string(); }

    testfiles::TempDir dir;
    Settings settings = Settings::parse(kIni);
    sim::SimWorld world;
    sim::RecordingClock clock;
    sim::ScriptedTimer timer;
    ScriptedFiles files;
    testfiles::ScriptedWarnings dialogs{true};
    Notices notices;
    testfiles::CountingRandom random;
    std::unique_ptr<app::MainWindow> form;
    std::unique_ptr<app::SimWorldWindow> hands;
};

TEST_F(SimWorldWindowTest, SampleFirmwareRestoresAServoWhoseFirmwareIsMissing) {
    control<QCheckBox>("servoNoFirmware")->setChecked(true);
    hands->plugServo();
    hands->plugAdapter();
    p().pollTick();
    p().pollTick();
    // Only the bootloader answers: the poll finds no servo, so its model is unknown.
    EXPECT_EQ(paneLines(), (std::vector<std::string>{"Info:Servo Adapter", "Adapter plug-in!"}));

    files.answers = {samplePath(), samplePath()};
    press("makeSample");
    EXPECT_EQ(hands->status().toStdString(),
              "Sample firmware for SRV850 (bootloader 12 34) written to " + samplePath());
    p().updateFirmware(false);

    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_NE(dialogs.warnings[0].text.find("module [ SRV850 ]"), std::string::npos);
    EXPECT_EQ(lastLine(), "Success Update!");
    const sim::SimBootloader& boot = *world.servo()->boot;
    EXPECT_EQ(boot.flash(), recordsOf(app::sampleFirmwareText(0x12, 0x34, "SRV850")));
    EXPECT_EQ(boot.flash().size(), 16384u);
    using Page = std::array<std::uint8_t, 2>;
    EXPECT_EQ(boot.erased(), (std::vector<Page>{{0x00, 0x00}, {0x00, 0x01}}));
    // The new firmware answers the poll and tells a newer version.
    p().pollTick();
    EXPECT_EQ(lastLine(), "Servo plug-in!");
    EXPECT_EQ(p().identity().firmware, "V010101");
}

// A firmware file dropped on the main window is the file the update works with: no dialog
// asks for it, and every check and question of the update still applies.
TEST_F(SimWorldWindowTest, DroppedFirmwareFileStartsTheUpdateWithEveryCheckAndQuestion) {
    control<QCheckBox>("servoNoFirmware")->setChecked(true);
    hands->plugServo();
    hands->plugAdapter();
    p().pollTick();
    ASSERT_TRUE(hands->makeSampleFirmware(QString::fromStdString(samplePath())));
    // Refused by the warning: nothing is written.
    dialogs.otherwise = false;
    ASSERT_TRUE(dropOn(form.get(), {QUrl::fromLocalFile(QString::fromStdString(samplePath()))}));
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_TRUE(world.servo()->boot->flash().empty());
    // Accepted: the update runs with the dropped file.
    dialogs.otherwise = true;
    ASSERT_TRUE(dropOn(form.get(), {QUrl::fromLocalFile(QString::fromStdString(samplePath()))}));
    EXPECT_EQ(dialogs.warnings.size(), 2u);
    EXPECT_EQ(lastLine(), "Success Update!");
    EXPECT_EQ(world.servo()->boot->flash(),
              recordsOf(app::sampleFirmwareText(0x12, 0x34, "SRV850")));
    // A file that is no firmware is refused by the update's own checks.
    const auto junk = dir.path() / "junk.sfw";
    testfiles::writeFile(junk, testfiles::pattern(200));
    p().pollTick();
    ASSERT_TRUE(dropOn(form.get(), {QUrl::fromLocalFile(QString::fromStdString(junk.string()))}));
    const auto lines = paneLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Error Update-03 Firmware file is damaged.");
    EXPECT_EQ(lines.back(), "-->line 1: file does not decrypt whole");
    // No file dialog was ever shown (the scripted one fails the test when asked).
    EXPECT_TRUE(files.answers.empty());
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
        p().updateFirmware(false);
        EXPECT_EQ(lastLine(), c.last);
        files.answers.clear();
        timer.setEnabled(true); // the poll stays off after some of the outcomes
        p().pollTick();
    }
}

TEST_F(SimWorldWindowTest, TheBootloaderIdentityIsTwoBytesOfHexDigitsBlanksAnywhere) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"12 34", true},   {"1234", true},    {" 1 2 3 4 ", true}, {"12", false},
        {"12 345", false}, {"12 3G", false},  {"+1 34", false},    {"-1 34", false},
        {"0x12", false},   {"12\t34", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        control<QLineEdit>("bootIdentity")->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(hands->makeSampleFirmware(QString::fromStdString(samplePath())), c.taken);
        const std::string status = hands->status().toStdString();
        if (c.taken)
            EXPECT_NE(status.find("(bootloader 12 34)"), std::string::npos) << status;
        else
            EXPECT_EQ(status, "The bootloader's identity is two bytes in hex, such as 12 34");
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
    control<QComboBox>("faultAim")->setCurrentIndex(1); // the next reports, whatever they are
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        press(c.button);
        const std::size_t written = world.written().size();
        const std::size_t delivered = world.delivered().size();
        p().read(false); // its first report is the query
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
        p().read(false);
        EXPECT_EQ(lastLine(), "Success read parameter!");
    }
}

TEST_F(SimWorldWindowTest, FaultsAimedAtTheNextOperationLetThePollPass) {
    servoFound();
    ASSERT_EQ(control<QComboBox>("faultAim")->currentText(), "of the next operation");
    control<QSpinBox>("faultCount")->setValue(2);
    press("faultRefused");
    // Ticks in between go through untouched and do not use the fault up.
    for (int tick = 0; tick < 3; ++tick)
        p().pollTick();
    EXPECT_FALSE(p().link().PollBusy);
    EXPECT_EQ(world.aimedLeft(), 2);
    const std::size_t delivered = world.delivered().size();
    // Read's own query is the operation's first report: it is refused.
    p().read(false);
    EXPECT_EQ(lastLine(), "Error 02:Please check connect of module!");
    EXPECT_EQ(world.delivered().size(), delivered + 1);
    EXPECT_EQ(world.delivered().back()[1], 0);
    EXPECT_EQ(world.aimedLeft(), 1);
    p().pollTick();
    EXPECT_EQ(world.aimedLeft(), 1);
    p().read(false);
    EXPECT_EQ(lastLine(), "Error 02:Please check connect of module!");
    // Used up: the next Read goes through.
    p().read(false);
    EXPECT_EQ(lastLine(), "Success read parameter!");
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
