/*
 * Drives PanelModel through its public operations and checks the control values, labels, checked,
 * enabled and visible states, and how often onChanged fires. The fixture shares one LinkState with
 * the panel and sets its family to F850 before each test; tests that need F438 switch it before
 * loading an image. Controls are reached by name through userSet, value, label and the other
 * lookups, or through the Slider and Check enums. userSet returns a UserResult that says whether a
 * change was done, ignored, unknown or not settable. The loaders and storers from Codecs.h show
 * that decoded changes follow the same rules and that encoding leaves the panel untouched.
 */
#include "params/PanelModel.h"
#include "params/Codecs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace servo {
namespace {

using S = PanelModel::Slider;
using C = PanelModel::Check;
using E = PanelModel::Edit;
using R = PanelModel::UserResult;

class PanelModelTest : public ::testing::Test {
protected:
    LinkState link;
    // The panel is built from link, so link must be declared first so that it is constructed
    // before the panel.
    PanelModel panel{link};
    int notified = 0;

    void SetUp() override {
        link.Family = family::F850;
        // Counts onChanged calls so tests can check how many notifications each operation sends.
        panel.onChanged = [this] { ++notified; };
    }
};

TEST_F(PanelModelTest, StartsWithFormValuesAndLabels) {
    struct Value {
        const char* name;
        double value;
    };
    // Each listed control must read back this starting value; the lost-PPM list reads 0, its first
    // entry.
    for (const Value& v :
         {Value{"rztrPPM", 0}, Value{"vgtrckbrAngle", 19}, Value{"rztrNeutral", 0},
          Value{"vgtrckbrPWM", 100}, Value{"rztrDamping", 50}, Value{"rztrSensi", 1},
          Value{"rztr3", 101}, Value{"rztr2", 64}, Value{"tb_min", 1}, Value{"tb_samp", 6},
          Value{"edtL1Time", 1.5}, Value{"edtL2Time", 5}, Value{"edtL3Time", 10.5},
          Value{"edtL1PWM", 60}, Value{"edtL2PWM", 40}, Value{"edtL3PWM", 29},
          Value{ctl::LostPpmList, 0}})
        EXPECT_EQ(panel.value(v.name), v.value) << v.name;

    struct Text {
        const char* name;
        const char* text;
    };
    // "PWM Power: 39.2 %" is 100 of 255 as a percent, which matches vgtrckbrPWM's starting value
    // of 100.
    for (const Text& t : {Text{"lbl1", "PPM Range: 500~2500 us"}, Text{"lbl2", "Travel Range: 19"},
                          Text{"lbl3", "PWM Power: 39.2 %"}, Text{"lbl4", "Damping Factor: 50"},
                          Text{"lbl5", "Sensitivity: High"}, Text{"lbl6", "Servo Neutral: 0"},
                          Text{"lbl12", "ProPTL:"}, Text{"lbl13", "PWM Power:"},
                          Text{"vglblLabel1", "MinPower:"}, Text{"vglblLabel2", "SysAmp:"}})
        EXPECT_EQ(panel.label(t.name), t.text) << t.name;

    for (const char* name : {"ckSoftStart", "vgchckbxCheckBox2", "ckNB", "ckSSR", "ckOLpro", "ck1"})
        EXPECT_EQ(panel.checked(name), false) << name;
    for (const char* name : {"edtL1PWM", "edtL3Time"})
        EXPECT_EQ(panel.enabled(name), false);
    // rztrPPM, rztrAngle and ckNB start hidden while rztr3 is visible, so the name prefix alone
    // does not decide visibility.
    for (const char* name : {"rztrPPM", "rztrAngle", "ckNB", "lbl1"})
        EXPECT_EQ(panel.visible(name), false) << name;
    for (const char* name : {"vgtrckbrAngle", "vgchckbxCheckBox4", "lbl2", "rztr3"})
        EXPECT_EQ(panel.visible(name), true) << name;
    EXPECT_EQ(
        panel.items(ctl::LostPpmList),
        (std::vector<std::string>{"   Release", "   Keep Position", "   Go Neutral Position"}));
}

TEST_F(PanelModelTest, NameLookups) {
    for (const char* name : {"rztrPPM",
                             "rztrAngle",
                             "vgtrckbrAngle",
                             "vgtrckbrNeutral",
                             "vgtrckbrDamping",
                             "vgtrckbrPWM",
                             "vgtrckbrSensi",
                             "ckSoftStart",
                             "vgchckbxCheckBox1",
                             "vgchckbxCheckBox5",
                             "ckOLpro",
                             "edtL1PWM",
                             "edtL3Time",
                             ctl::LostPpmList,
                             "tb_min",
                             "tb_samp",
                             "rztr2",
                             "rztr3",
                             "ck1",
                             "lbl1",
                             "lbl13",
                             "vglblLabel2",
                             ctl::DefaultButton,
                             ctl::UpfButton})
        EXPECT_TRUE(panel.isKnown(name)) << name;
    // Names must match exactly, and a lookup returns empty when the control lacks that property,
    // such as a label on a slider.
    EXPECT_FALSE(panel.isKnown("rztrAngles"));
    EXPECT_FALSE(panel.value("nope").has_value());
    EXPECT_FALSE(panel.label("rztrAngle").has_value());
    EXPECT_FALSE(panel.checked("lbl2").has_value());
    EXPECT_FALSE(panel.items("rztrAngle").has_value());
    // A check box still answers value, reading 0 while unchecked.
    EXPECT_EQ(panel.value("vgchckbxCheckBox1"), 0);
}

TEST_F(PanelModelTest, LabelsFollowEveryValueChange) {
    struct Case {
        const char* control;
        double value;
        const char* label;
        const char* text;
    };
    // Examples: PWM 999 is clamped to 255 and shows 100.0 %, neutral −500 is clamped to −127, and
    // tb_samp 3 reads back as 6.
    const Case cases[] = {
        {"vgtrckbrPWM", 100, "lbl3", "PWM Power: 39.2 %"},
        {"vgtrckbrPWM", 255, "lbl3", "PWM Power: 100.0 %"},
        {"vgtrckbrPWM", 25, "lbl3", "PWM Power: 9.8 %"},
        {"vgtrckbrPWM", 1, "lbl3", "PWM Power: 0.4 %"},
        {"vgtrckbrPWM", 999, "lbl3", "PWM Power: 100.0 %"},
        {"vgtrckbrNeutral", -5, "lbl6", "Servo Neutral: -5"},
        {"vgtrckbrNeutral", -500, "lbl6", "Servo Neutral: -127"},
        {"vgtrckbrAngle", 200, "lbl2", "Travel Range: 200"},
        {"vgtrckbrDamping", 600, "lbl4", "Damping Factor: 600"},
        {"vgtrckbrSensi", 0, "lbl5", "Sensitivity: Ultra High"},
        {"vgtrckbrSensi", 2, "lbl5", "Sensitivity: Medium"},
        {"vgtrckbrSensi", 3, "lbl5", "Sensitivity: Low"},
        {"rztr3", 255, "lbl13", "PWM Power: 100.0 %"},
        {"rztr3", 0, "lbl13", "PWM Power: 0.8 %"},
        {"rztr2", 25, "lbl12", "ProPTL: 2.5 s"},
        {"rztr2", 0, "lbl12", "ProPTL: 0.0 s"},
        {"tb_min", 20, "vglblLabel1", "MinPower:  20"},
        {"tb_samp", 255, "vglblLabel2", "SysAmp:  255"},
        {"tb_samp", 3, "vglblLabel2", "SysAmp:  6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " " << c.value);
        ASSERT_EQ(panel.userSet(c.control, c.value), R::Done);
        EXPECT_EQ(panel.label(c.label), c.text);
    }
    // A decoder's change runs the same rules.
    std::array<std::uint8_t, 95> img{};
    // As the expected labels show, byte 4 of the 95-byte image sets the travel and byte 18 sets
    // the PWM.
    img[4] = 77;
    img[18] = 255;
    ASSERT_TRUE(LoadPanel850(panel, img));
    EXPECT_EQ(panel.label("lbl2"), "Travel Range: 77");
    EXPECT_EQ(panel.label("lbl3"), "PWM Power: 100.0 %");
}

TEST_F(PanelModelTest, SlidersStepRoundAndClamp) {
    // Positions round half to even, so 20.5 gives 20 and 21.5 gives 22; 0 is raised to the minimum
    // of 1, and 1000 is lowered to 127.
    panel.userMoveSlider(S::Angle, 20.5);
    EXPECT_EQ(panel.value("rztrAngle"), 20) << "ties to even";
    panel.userMoveSlider(S::Angle, 21.5);
    EXPECT_EQ(panel.value("rztrAngle"), 22);
    panel.userMoveSlider(S::Angle, 0);
    EXPECT_EQ(panel.value("rztrAngle"), 1);
    panel.setPosition(S::Neutral, 1000);
    EXPECT_EQ(panel.value("vgtrckbrNeutral"), 127);

    // A range change that moves the value raises the slider's change.
    panel.setPosition(S::Neutral, 100);
    // Narrowing the range clamps the neutral value of 100 down to 14, and that move updates lbl6
    // just as a user move would.
    panel.setRange(S::Neutral, -14, 14);
    EXPECT_EQ(panel.value("rztrNeutral"), 14);
    EXPECT_EQ(panel.label("lbl6"), "Servo Neutral: 14");
    // Example: a minimum of 700 with a maximum of 600 gives the range 700..700, which pulls the
    // value and lbl4 up to 700.
    panel.setRange(S::Damping, 700, 600); // the maximum never falls below the minimum
    EXPECT_EQ(panel.range("rztrDamping"), std::pair(700.0, 700.0));
    EXPECT_EQ(panel.label("lbl4"), "Damping Factor: 700");
}

TEST_F(PanelModelTest, SrInterlockRescalesTravel) {
    struct Step {
        const char* box; // visible FUTABA SR or SANWA SR box
        bool on;
        int travel;
        const char* ppmLabel;
    };
    struct Case {
        int travel;
        std::vector<Step> steps;
    };
    const char* F = "vgchckbxCheckBox3";
    const char* W = "vgchckbxCheckBox4";
    const char* preset = "PPM Range: 500~2500 us";
    // Futaba SR halves the travel, rounding ties to even, and turning it off doubles the travel
    // within 1..255: 19 gives 10 then 20, 255 gives 128 then 255, and 1 gives 0, raised to 1, then
    // 2. Sanwa SR does not invert exactly: 100 gives 40 and comes back as 99.
    const Case cases[] = {
        {19, {{F, true, 10, "PPM Range: 450~1050 us"}, {F, false, 20, preset}}},
        {255, {{F, true, 128, "PPM Range: 450~1050 us"}, {F, false, 255, preset}}},
        {1, {{F, true, 1, "PPM Range: 450~1050 us"}, {F, false, 2, preset}}},
        {21, {{F, true, 10, "PPM Range: 450~1050 us"}, {F, false, 20, preset}}},
        {100, {{W, true, 40, "PPM Range: 130~470 us"}, {W, false, 99, preset}}},
        {255, {{W, true, 103, "PPM Range: 130~470 us"}, {W, false, 254, preset}}},
        {2, {{W, true, 1, "PPM Range: 130~470 us"}, {W, false, 2, preset}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.travel);
        panel.userMoveSlider(S::Angle, c.travel);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << s.box << " " << s.on);
            ASSERT_EQ(panel.userSet(s.box, s.on), R::Done);
            EXPECT_EQ(panel.checked(s.box), s.on);
            EXPECT_EQ(panel.value("rztrAngle"), s.travel);
            EXPECT_EQ(panel.value("vgtrckbrAngle"), s.travel);
            EXPECT_EQ(panel.label("lbl2"), "Travel Range: " + std::to_string(s.travel));
            EXPECT_EQ(panel.label("lbl1"), s.ppmLabel);
            // While either SR box is on, the other SR box and the other mode's model box are
            // disabled.
            const char* other = s.box == F ? W : F;
            const char* otherModel = s.box == F ? "ckSSR" : "ckNB";
            EXPECT_EQ(panel.enabled(other), !s.on);
            EXPECT_EQ(panel.enabled(otherModel), !s.on);
            // rztrPPM stays hidden, so the PPM range is shown only through lbl1.
            EXPECT_EQ(panel.visible("rztrPPM"), false);
        }
    }
}

TEST_F(PanelModelTest, SrModesRefuseEachOther) {
    for (bool futabaFirst : {true, false}) {
        SCOPED_TRACE(futabaFirst);
        // Each pass builds a fresh panel, so both orders start from the same state while sharing
        // the fixture's link.
        PanelModel p(link);
        int calls = 0;
        p.onChanged = [&] { ++calls; };
        p.userMoveSlider(S::Angle, 100);
        if (futabaFirst) {
            p.userSetFutabaSR(true);
        } else {
            p.userSetSanwaSR(true);
        }
        const int travel = p.position(S::Angle);
        const std::string label = *p.label("lbl1");
        calls = 0;

        // The other box is disabled: a user's click through the view is ignored ...
        const char* other = futabaFirst ? "vgchckbxCheckBox4" : "vgchckbxCheckBox3";
        EXPECT_EQ(p.userSet(other, 1), R::Ignored);
        // ... and the model refuses the change even when asked directly, yet still tells
        // the view to redraw the box the user clicked.
        if (futabaFirst) {
            p.userSetSanwaSR(true);
        } else {
            p.userSetFutabaSR(true);
        }
        // Only the first mode's model box stays checked, and travel and lbl1 are untouched; calls
        // is 1 because the ignored click sent no notification but the refused direct request sent
        // one.
        EXPECT_EQ(p.isChecked(C::NB), futabaFirst);
        EXPECT_EQ(p.isChecked(C::SSR), !futabaFirst);
        EXPECT_EQ(p.position(S::Angle), travel);
        EXPECT_EQ(p.label("lbl1"), label);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(PanelModelTest, FutabaSrIsAPlainFlagForFamily438) {
    std::array<std::uint8_t, 22> img{};
    // Byte 9 of the 22-byte image sets the travel to 200 for this family, as the position check
    // shows.
    img[9] = 200;
    link.Family = family::F438;
    ASSERT_TRUE(LoadPanel438(panel, img));
    const std::string ppmLabel = *panel.label("lbl1");
    // For F438 the box only flips ckNB: travel, lbl1 and ckSSR's enabled state stay as they were
    // loaded.
    for (bool on : {true, false}) {
        ASSERT_EQ(panel.userSet("vgchckbxCheckBox3", on), R::Done);
        EXPECT_EQ(panel.checked("ckNB"), on);
        EXPECT_EQ(panel.position(S::Angle), 200);
        EXPECT_EQ(panel.label("lbl1"), ppmLabel);
        EXPECT_EQ(panel.enabled("ckSSR"), true);
    }
    EXPECT_EQ(panel.userSet("vgchckbxCheckBox4", 1), R::Ignored) << "hidden for this family";
    EXPECT_EQ(panel.userSet("vgchckbxCheckBox5", 0), R::Ignored) << "protection always on";

    panel.userSet("vgchckbxCheckBox3", 1);
    ASSERT_TRUE(StorePanel438(panel, img));
    // Storing with the box on sets bit 0x10 of byte 20.
    EXPECT_EQ(img[20] & 0x10, 0x10);
}

TEST_F(PanelModelTest, OverloadBoxEnablesEditsAndKeepsTheirValues) {
    const std::array<const char*, 6> edits = {"edtL1PWM",  "edtL1Time", "edtL2PWM",
                                              "edtL2Time", "edtL3PWM",  "edtL3Time"};
    // The six edits start disabled, so their values can only be set after the overload box is
    // checked.
    EXPECT_EQ(panel.userSet("edtL1PWM", 50), R::Ignored) << "disabled at start";
    ASSERT_EQ(panel.userSet("vgchckbxCheckBox5", 1), R::Done);
    EXPECT_EQ(panel.checked("ckOLpro"), true);
    for (const char* e : edits)
        EXPECT_EQ(panel.enabled(e), true) << e;

    // User entries are clamped: PWM 150 gives 100, PWM 0.5 gives 1, and a time of 30 s gives 25.5
    // s.
    ASSERT_EQ(panel.userSet("edtL1PWM", 150), R::Done);
    EXPECT_EQ(panel.value("edtL1PWM"), 100) << "the user's value is clamped";
    ASSERT_EQ(panel.userSet("edtL2PWM", 0.5), R::Done);
    EXPECT_EQ(panel.value("edtL2PWM"), 1);
    ASSERT_EQ(panel.userSet("edtL1Time", 30), R::Done);
    EXPECT_EQ(panel.value("edtL1Time"), 25.5);
    ASSERT_EQ(panel.userSet("edtL3Time", 7.3), R::Done);

    // Unchecking only disables the edits; their values, including 7.3 kept as entered, survive and
    // come back when the box is checked again.
    panel.userSet("vgchckbxCheckBox5", 0);
    EXPECT_EQ(panel.checked("ckOLpro"), false);
    for (const char* e : edits)
        EXPECT_EQ(panel.enabled(e), false) << e;
    EXPECT_EQ(panel.value("edtL3Time"), 7.3);
    panel.userSet("vgchckbxCheckBox5", 1);
    for (const char* e : edits)
        EXPECT_EQ(panel.enabled(e), true) << e;
    EXPECT_EQ(panel.value("edtL1PWM"), 100);
    EXPECT_EQ(panel.value("edtL3Time"), 7.3);
}

TEST_F(PanelModelTest, VisibleBoxesDriveTheirModelBoxes) {
    struct Case {
        const char* visibleBox;
        const char* modelBox;
    };
    // Each visible box writes its model box; ck1 serves as both the visible box and the model box.
    for (const Case& c : {Case{"vgchckbxCheckBox1", "ckSoftStart"},
                          Case{"vgchckbxCheckBox2", "ckInv"}, Case{"ck1", "ck1"}}) {
        for (bool on : {true, false}) {
            ASSERT_EQ(panel.userSet(c.visibleBox, on), R::Done);
            EXPECT_EQ(panel.checked(c.modelBox), on) << c.modelBox;
        }
    }
}

TEST_F(PanelModelTest, UserSetByNameReportsWhatHappened) {
    EXPECT_EQ(panel.userSet("nope", 1), R::Unknown);
    // Hidden sliders, model boxes, labels and buttons are NotSettable by name, and each refused
    // call leaves the value as it was.
    EXPECT_EQ(panel.userSet("rztrAngle", 50), R::NotSettable);
    EXPECT_EQ(panel.userSet("ckNB", 1), R::NotSettable);
    EXPECT_EQ(panel.userSet("lbl2", 1), R::NotSettable);
    EXPECT_EQ(panel.userSet(ctl::DefaultButton, 1), R::NotSettable);
    EXPECT_EQ(panel.position(S::Angle), 19);
    EXPECT_EQ(panel.checked("ckNB"), false);

    // The list accepts only the whole indexes 0 to 2; 3, 1.5 and −1 are Ignored and keep the
    // previous choice.
    EXPECT_EQ(panel.userSet(ctl::LostPpmList, 2), R::Done);
    EXPECT_EQ(panel.lostPpm(), 2);
    EXPECT_EQ(panel.userSet(ctl::LostPpmList, 3), R::Ignored);
    EXPECT_EQ(panel.userSet(ctl::LostPpmList, 1.5), R::Ignored);
    EXPECT_EQ(panel.userSet(ctl::LostPpmList, -1), R::Ignored);
    EXPECT_EQ(panel.lostPpm(), 2);

    // A control disabled from code refuses user changes in the same way that the interlocks do.
    panel.setEnabled("vgtrckbrAngle", false);
    EXPECT_EQ(panel.userSet("vgtrckbrAngle", 50), R::Ignored);
    EXPECT_EQ(panel.position(S::Angle), 19);
}

TEST_F(PanelModelTest, OneNotificationPerOperation) {
    std::array<std::uint8_t, 95> img{};
    // The loaded image leaves the panel in a state where turning Futaba SR off changes several
    // controls, yet the load and the later toggle each notify only once.
    img[37] = 0x88;
    img[4] = 60;
    ASSERT_TRUE(LoadPanel850(panel, img));
    EXPECT_EQ(notified, 1);

    notified = 0;
    panel.userSetFutabaSR(false); // moves travel, box, label and enabled states
    EXPECT_EQ(notified, 1);

    notified = 0;
    panel.userMoveSlider(S::Angle, panel.position(S::Angle)); // nothing moves; view redraws
    EXPECT_EQ(notified, 1);

    notified = 0;
    // Storing writes into a copy of the image, and the panel's state is only read.
    std::array<std::uint8_t, 95> out = img;
    ASSERT_TRUE(StorePanel850(panel, out));
    EXPECT_EQ(notified, 0) << "encoding does not change the panel";

    notified = 0;
    panel.setPosition(S::Angle, panel.position(S::Angle));
    EXPECT_EQ(notified, 0) << "no change, no notification";
    {
        // Batch holds back notifications until it is destroyed, then sends a single one for both
        // changes.
        PanelModel::Batch outer(panel);
        panel.setPosition(S::Angle, 10);
        panel.setPosition(S::PWM, 200);
        EXPECT_EQ(notified, 0);
    }
    EXPECT_EQ(notified, 1);
}

} // namespace
} // namespace servo
