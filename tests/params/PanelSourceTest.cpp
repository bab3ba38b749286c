// Whose values the panel shows, and which of them the user has changed since they were loaded.
#include "params/Codecs.h"
#include "params/PanelModel.h"
#include "params/ParamImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace servo {
namespace {

using K = PanelSource::Kind;
using Names = std::vector<std::string>;

// Fixture: a panel model bound to a link state that the tests edit directly, and a count of how
// often the panel tells its observer that something changed.
class PanelSourceTest : public ::testing::Test {
public:
    void SetUp() override {
        link.Family = family::F850;
        link.RecentServo = true;
        link.AdapterReady = true;
        // Each notification bumps notified, so the state test can compare it before and after a
        // step to see whether the status line was redrawn.
        panel.onChanged = [this] { ++notified; };
    }
    // The panel loaded from a family-850 block as the poll and Read load it.
    void loadServo(const std::string& name) {
        // The block is zero except byte 4, set to 200; that is the loaded value the first test
        // returns vgtrckbrAngle to when it undoes its change.
        ParamImage image{};
        image[4] = 200;
        familyLayout(family::F850)->decode(panel, image);
        link.ServoName = name;
        // Marks the freshly decoded values as the reference that later user edits are counted
        // against, so it must follow the decode.
        panel.source().servoLoaded(name);
    }
    // The line depends on the link as well as on the source, because a file's servo name is
    // compared with the attached servo's name.
    std::string status() const { return panel.source().statusText(link); }

    LinkState link;
    PanelModel panel{link};
    int notified = 0;
};

TEST_F(PanelSourceTest, ChangesAreCountedAgainstTheLoadedValuesOfUserControlsOnly) {
    EXPECT_EQ(panel.source().kind(), K::Start);
    EXPECT_TRUE(panel.source().changedControls().empty());
    // The trailing spaces of the loaded name do not appear in the status line.
    loadServo("SV1     ");
    EXPECT_EQ(status(), "Panel: values of servo SV1");

    // A slider with a hidden model twin counts once, by its visible name.
    panel.userSet("vgtrckbrAngle", 120);
    panel.userSet("vgchckbxCheckBox1", 1);
    panel.userSet(ctl::LostPpmList, 2);
    // The changes come back in this fixed order, not in the order they were set; the angle slider
    // appears once although a hidden twin also holds its value.
    EXPECT_EQ(panel.source().changedControls(),
              (Names{"vgchckbxCheckBox1", ctl::LostPpmList, "vgtrckbrAngle"}));
    // Three changes give the plural "values"; after two of them are undone, the one left gives
    // "value".
    EXPECT_EQ(status(), "Panel: values of servo SV1; 3 changed values not yet written");
    EXPECT_TRUE(panel.source().hasUnwrittenChanges());
    EXPECT_EQ(panel.source().exitQuestion(),
              "The panel has 3 changed values not yet written to a servo. Close the program and "
              "lose them?");

    // Set back: no longer a change.
    panel.userSet("vgtrckbrAngle", 200);
    panel.userSet("vgchckbxCheckBox1", 0);
    EXPECT_EQ(panel.source().changedControls(), (Names{ctl::LostPpmList}));
    EXPECT_EQ(status(), "Panel: values of servo SV1; 1 changed value not yet written");

    // Loading again (a Write, a Read) makes the panel's values the reference.
    panel.source().servoLoaded("SV1");
    // servoLoaded takes the current values, edits included, as the new reference, so the remaining
    // list change stops counting.
    EXPECT_TRUE(panel.source().changedControls().empty());
    EXPECT_FALSE(panel.source().hasUnwrittenChanges());
}

// All steps run in turn on one fixture, so each one starts from the state the step before it left.
TEST_F(PanelSourceTest, EveryStateHasItsLineAndTellsTheObserver) {
    struct Step {
        const char* what;
        std::function<void(PanelSourceTest&)> act;
        K kind;
        const char* line;
    };
    // The file steps compare the file's saved name with the link's ServoName, "AB*CD" from
    // loadServo. Trailing spaces are ignored, so "AB*CD   " counts as the same servo, while "XY"
    // is named as another.
    const Step steps[] = {
        {"start", [](PanelSourceTest&) {}, K::Start, "Panel: starting values, no servo read yet"},
        {"servo", [](PanelSourceTest& t) { t.loadServo("AB*CD"); }, K::Servo,
         "Panel: values of servo AB*CD"},
        {"gone", [](PanelSourceTest& t) { t.panel.source().servoGone(); }, K::Gone,
         "Panel: values of servo AB*CD, which has gone"},
        {"file of the same servo",
         [](PanelSourceTest& t) { t.panel.source().fileLoaded("a.svo", "AB*CD   "); }, K::File,
         "Panel: values from file a.svo"},
        {"file of another servo",
         [](PanelSourceTest& t) { t.panel.source().fileLoaded("b.svo", "XY      "); }, K::File,
         "Panel: values from file b.svo, saved from servo XY, not AB*CD"},
        {"no servo attached: nothing to compare",
         [](PanelSourceTest& t) {
             // With no attached servo name there is nothing to compare, so the line leaves out the
             // file's servo.
             t.link.ServoName.clear();
             t.panel.source().fileLoaded("b.svo", "XY");
         },
         K::File, "Panel: values from file b.svo"},
        {"a file stays a file when a servo goes",
         [](PanelSourceTest& t) { t.panel.source().servoGone(); }, K::File,
         "Panel: values from file b.svo"},
        {"preview", [](PanelSourceTest& t) { t.panel.source().previewShown(); }, K::Preview,
         "Panel: a preview, not a servo's values"},
        {"a preview stays a preview when a servo goes",
         [](PanelSourceTest& t) { t.panel.source().servoGone(); }, K::Preview,
         "Panel: a preview, not a servo's values"},
        {"a servo with no name", [](PanelSourceTest& t) { t.panel.source().servoLoaded(""); },
         K::Servo, "Panel: the servo's values"},
        {"a file written to the servo past the panel",
         [](PanelSourceTest& t) { t.panel.source().servoOverwritten(); }, K::Stale,
         "Panel: not what the servo holds, a file was written to it; read the servo"},
    };
    for (const auto& s : steps) {
        // Labels any failure below with the step's description.
        SCOPED_TRACE(s.what);
        const int before = notified;
        s.act(*this);
        EXPECT_EQ(panel.source().kind(), s.kind);
        EXPECT_EQ(status(), s.line);
        // Every step but the first and the ignored departures redraws the line.
        const bool ignored = std::string(s.what).find("stays") != std::string::npos;
        if (std::string(s.what) != "start") {
            EXPECT_EQ(notified > before, !ignored);
        }
    }
}

TEST_F(PanelSourceTest, APreviewsChangesAreNeverAtRisk) {
    // Changes on a preview are listed, but they are not at risk, because there is no servo they
    // were read from.
    panel.source().previewShown();
    panel.userSet("vgtrckbrAngle", 77);
    EXPECT_EQ(panel.source().changedControls(), Names{"vgtrckbrAngle"});
    EXPECT_FALSE(panel.source().hasUnwrittenChanges());
    EXPECT_TRUE(panel.source().isPreview());
    // Gone keeps the user's changes and their risk.
    loadServo("S");
    // The load reset the reference to 200, so setting 77 again counts as a change that servoGone
    // then keeps.
    panel.userSet("vgtrckbrAngle", 77);
    panel.source().servoGone();
    EXPECT_TRUE(panel.source().hasUnwrittenChanges());
    EXPECT_EQ(status(),
              "Panel: values of servo S, which has gone; 1 changed value not yet written");
}

} // namespace
} // namespace servo
