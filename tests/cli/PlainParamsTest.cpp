// Plain parameter names over the panel model: the texts agree with the panel's own labels,
// typed values go through the panel's ranges and SR interlock, and a shown value typed back
// lands on the same control value.
#include "params/PlainParams.h"
#include "params/Codecs.h"
#include "params/PanelModel.h"
#include "sim/SimServo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace servo {
namespace {

using R = PlainSetResult;

// A panel showing a factory servo of the family, as the poll leaves it.
class PlainParamsTest : public ::testing::Test {
protected:
    LinkState link;
    PanelModel panel{link};

    // Starts every check from a factory servo of the family. It sets the link's family and
    // RecentServo, builds the simulated servo and decodes its block into the panel. A failed
    // ASSERT here returns only from show, so the calling test keeps running on whatever panel is
    // left.
    void show(ServoFamily family) {
        link.Family = family;
        link.RecentServo = true;
        const auto servo = sim::SimServo::make(family);
        ASSERT_TRUE(servo);
        // Each family's block goes through its own loader: F850 through LoadPanel850, F855 through
        // LoadPanelUpl, and every other family through LoadPanel438.
        const auto decode = family == family::F850   ? LoadPanel850
                            : family == family::F855 ? LoadPanelUpl
                                                     : LoadPanel438;
        ASSERT_TRUE(decode(panel, servo->block));
    }
    // Looks the name up under link.Family, so show must run first. An unknown name records a
    // failure and returns a static empty parameter, so the calling check fails instead of
    // dereferencing null.
    const PlainParam& param(const char* name) {
        const PlainParam* p = FindPlainParam(link.Family, name);
        EXPECT_NE(p, nullptr) << name;
        static const PlainParam none{"", PlainKind::Whole, "", ""};
        return p ? *p : none;
    }
    // Typed text goes through SetPlain, which applies the panel's ranges and interlocks and
    // reports Done, Clamped, BadValue or Refused with an explanation in why.
    PlainSetOutcome set(const char* name, const char* value) {
        return SetPlain(panel, param(name), value);
    }
    std::string text(const char* name) { return PlainText(panel, param(name)); }
    // A label the panel does not have reads as "?", so comparing it fails rather than throwing.
    std::string label(const char* name) { return panel.label(name).value_or("?"); }
};

TEST_F(PlainParamsTest, NamesFollowTheFamilysPage) {
    show(family::F850);
    std::vector<std::string> names;
    for (const auto& p : PlainParamsOf(family::F850))
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "travel", "neutral", "pwm-power", "damping", "sensitivity", "soft-start",
                         "inversion", "sr", "lost-signal", "overload", "level1-pwm", "level1-time",
                         "level2-pwm", "level2-time", "level3-pwm", "level3-time"}));
    names.clear();
    for (const auto& p : PlainParamsOf(family::F855))
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"pwm-power", "proptl", "inversion"}));
    // F438 offers as many names as F850 (16), but its SR and overload choices behave differently,
    // as the cases of TypedValuesGoThroughThePanelsRules show.
    EXPECT_EQ(PlainParamsOf(family::F438).size(), 16u);
    EXPECT_TRUE(PlainParamsOf(family::F760).empty());
    EXPECT_TRUE(PlainParamsOf(family::None).empty());
    EXPECT_EQ(FindPlainParam(family::F855, "travel"), nullptr);
    // The dereference relies on the lookup succeeding; proptl is the name over control rztr2.
    EXPECT_EQ(FindPlainParam(family::F855, "proptl")->control, std::string("rztr2"));
}

TEST_F(PlainParamsTest, TextsAreWhatThePanelsLabelsShow) {
    show(family::F850);
    // The factory servo: travel 200, PWM 200, damping 200, "High", lost signal kept, overload
    // levels 153/15, 102/60, 77/120.
    EXPECT_EQ(text("travel"), "200");
    // Percentages are the control value over 255. For example, 200/255 = 0.784 shows as 78.4 %.
    EXPECT_EQ(text("pwm-power"), "78.4 %");
    EXPECT_EQ(text("sensitivity"), "High");
    EXPECT_EQ(text("soft-start"), "on");
    EXPECT_EQ(text("inversion"), "off");
    EXPECT_EQ(text("sr"), "off");
    EXPECT_EQ(text("lost-signal"), "Keep Position");
    // Level 1 PWM 153 gives 153/255 = 60.0 %. Level 3 PWM 77 gives 30.2 %. Times are tenths of a
    // second, so 15 shows as 1.5 S.
    EXPECT_EQ(text("level1-pwm"), "60.0 %");
    EXPECT_EQ(text("level1-time"), "1.5 S");
    EXPECT_EQ(text("level3-pwm"), "30.2 %");
    // PlainNumberText is the bare number without the unit; a choice such as sr has none and gives
    // an empty string.
    EXPECT_EQ(PlainNumberText(panel, param("pwm-power")), "78.4");
    EXPECT_EQ(PlainNumberText(panel, param("sr")), "");

    // Every value a slider can take reads as the label that slider drives shows it.
    struct Pair {
        const char* name;
        const char* label;
        const char* prefix;
        int from, to;
    };
    for (const Pair& c : {Pair{"travel", "lbl2", "Travel Range: ", 1, 255},
                          Pair{"neutral", "lbl6", "Servo Neutral: ", -127, 127},
                          Pair{"pwm-power", "lbl3", "PWM Power: ", 25, 255},
                          Pair{"damping", "lbl4", "Damping Factor: ", 50, 600},
                          Pair{"sensitivity", "lbl5", "Sensitivity: ", 0, 3}}) {
        // Every slider position in the range is tried, so a rounding difference at any single
        // value between the text and the label shows up.
        for (int v = c.from; v <= c.to; ++v) {
            panel.userSet(param(c.name).control, v);
            ASSERT_EQ(std::string(c.prefix) + text(c.name), label(c.label)) << c.name << " " << v;
        }
    }
    show(family::F855);
    // The F855 PWM control rztr3 is swept from 2, its lowest value, as the clamp of "0" to 0.8 %
    // (2/255) in the cases also shows.
    for (int v = 2; v <= 255; ++v) {
        panel.userSet("rztr3", v);
        panel.userSet("rztr2", v);
        ASSERT_EQ("PWM Power: " + text("pwm-power"), label("lbl13")) << v;
        ASSERT_EQ("ProPTL: " + text("proptl"), label("lbl12")) << v;
    }
}

TEST_F(PlainParamsTest, ShownValuesTypedBackLandOnTheSameSliderPosition) {
    show(family::F850);
    for (int v = 25; v <= 255; ++v) {
        panel.userSet("vgtrckbrPWM", v);
        const std::string shown = text("pwm-power");
        // Moving the slider elsewhere before typing makes sure SetPlain really moves it back,
        // rather than leaving an unchanged value that would pass anyway.
        panel.userSet("vgtrckbrPWM", 100);
        ASSERT_EQ(set("pwm-power", shown.c_str()).result, R::Done) << shown;
        ASSERT_EQ(panel.value("rztrPWM"), v) << shown;
    }
    show(family::F855);
    for (int v = 0; v <= 255; ++v) {
        panel.userSet("rztr2", v);
        const std::string shown = text("proptl");
        // The same reset for ProPTL, whose sweep starts at 0.
        panel.userSet("rztr2", 128);
        ASSERT_EQ(set("proptl", shown.c_str()).result, R::Done) << shown;
        ASSERT_EQ(panel.value("rztr2"), v) << shown;
    }
}

TEST_F(PlainParamsTest, TypedValuesGoThroughThePanelsRules) {
    struct Case {
        ServoFamily family;
        // These steps run before the case itself; each must come back Done, or the case stops
        // there.
        std::vector<std::pair<const char*, const char*>> before; // applied first, all Done
        const char* name;
        const char* value;
        R result;
        const char* shown; // the parameter's text afterwards
        // The check only needs this text to appear somewhere in why. An empty string is found in
        // any text, so those cases only check the result and the shown value.
        const char* why;   // a part of the explanation
    };
    // Worked clamps from the cases: "5 %" is 12.75 of 255, below the slider's 25, so 25 is taken
    // and shows as 9.8 %. "50%" rounds to 128, which shows as 50.2 %. "40" seconds exceeds 255
    // tenths, so 25.5 S is taken.
    const Case cases[] = {
        {family::F850, {}, "travel", "120", R::Done, "120", ""},
        {family::F850, {}, "travel", "300", R::Clamped, "255", "the panel took 255"},
        {family::F850, {}, "travel", "1.5", R::BadValue, "200", "whole number"},
        {family::F850, {}, "neutral", "-7", R::Done, "-7", ""},
        {family::F850, {}, "pwm-power", "50%", R::Done, "50.2 %", ""},
        {family::F850, {}, "pwm-power", "5 %", R::Clamped, "9.8 %", "9.8 %"},
        {family::F850, {}, "pwm-power", "lots", R::BadValue, "78.4 %", "(in %)"},
        {family::F850, {}, "sensitivity", "ultra-high", R::Done, "Ultra High", ""},
        {family::F850, {}, "sensitivity", "LOW", R::Done, "Low", ""},
        {family::F850, {}, "sensitivity", "fast", R::BadValue, "High", "Ultra High, High"},
        {family::F850, {}, "soft-start", "off", R::Done, "off", ""},
        {family::F850, {}, "inversion", "yes", R::Done, "on", ""},
        {family::F850, {}, "inversion", "maybe", R::BadValue, "off", "on or off"},
        {family::F850,
         {},
         "lost-signal",
         "go-neutral-position",
         R::Done,
         "Go Neutral Position",
         ""},
        {family::F850, {}, "lost-signal", "release", R::Done, "Release", ""},
        {family::F850, {}, "level1-pwm", "45.5", R::Done, "45.5 %", ""},
        {family::F850, {}, "level1-time", "2.2 s", R::Done, "2.2 S", ""},
        {family::F850, {}, "level2-time", "40", R::Clamped, "25.5 S", "the panel took 25.5 S"},
        {family::F850,
         {{"overload", "off"}},
         "level1-pwm",
         "50",
         R::Refused,
         "60.0 %",
         "only while overload is on"},
        {family::F850,
         {{"overload", "off"}, {"overload", "on"}},
         "level1-pwm",
         "50",
         R::Done,
         "50.0 %",
         ""},
        // The SR interlock: one mode at a time, travel rescaled on each change.
        {family::F850, {}, "sr", "futaba", R::Done, "futaba", ""},
        {family::F850,
         {{"sr", "futaba"}},
         "sr",
         "sanwa",
         R::Refused,
         "futaba",
         "while FUTABA SR is on"},
        {family::F850,
         {{"sr", "sanwa"}},
         "sr",
         "futaba",
         R::Refused,
         "sanwa",
         "while SANWA SR is on"},
        {family::F850, {{"sr", "sanwa"}}, "sr", "off", R::Done, "off", ""},
        {family::F850, {{"sr", "sanwa"}, {"sr", "off"}}, "sr", "futaba", R::Done, "futaba", ""},
        {family::F850, {}, "sr", "both", R::BadValue, "off", "off, futaba or sanwa"},
        // Family 438: FUTABA SR is a plain flag, SANWA SR and the overload box are not offered,
        // the lost-signal list has two entries.
        {family::F438, {}, "sr", "futaba", R::Done, "futaba", ""},
        {family::F438, {}, "sr", "sanwa", R::Refused, "off", "not offered"},
        {family::F438, {}, "overload", "off", R::Refused, "on", "disabled"},
        {family::F438,
         {},
         "lost-signal",
         "Go Neutral Position",
         R::BadValue,
         "Keep Position",
         "Release or Keep Position"},
        {family::F438, {}, "neutral", "-20", R::Clamped, "-14", "the panel took -14"},
        {family::F855, {}, "proptl", "4.2s", R::Done, "4.2 s", ""},
        {family::F855, {}, "pwm-power", "0", R::Clamped, "0.8 %", "the panel took 0.8 %"},
    };
    for (const Case& c : cases) {
        // Each case re-decodes a factory servo, so the settings of earlier cases do not carry
        // over.
        show(c.family);
        for (const auto& [name, value] : c.before)
            ASSERT_EQ(set(name, value).result, R::Done) << name << "=" << value;
        const PlainSetOutcome r = set(c.name, c.value);
        EXPECT_EQ(r.result, c.result) << c.name << "=" << c.value << ": " << r.why;
        EXPECT_EQ(text(c.name), c.shown) << c.name << "=" << c.value;
        // why is checked even for Done results, which the empty why of those cases always matches.
        EXPECT_NE(r.why.find(c.why), std::string::npos)
            << c.name << "=" << c.value << ": " << r.why;
    }
}

TEST_F(PlainParamsTest, SrChangesRescaleTravelAsTheBoxesDo) {
    show(family::F850);
    ASSERT_EQ(set("travel", "255").result, R::Done);
    ASSERT_EQ(set("sr", "futaba").result, R::Done);
    // Switching FUTABA SR on rescales the travel: 255 becomes 128. The range label shows the new
    // pulse range.
    EXPECT_EQ(text("travel"), "128");
    EXPECT_EQ(label("lbl1"), "PPM Range: 450~1050 us");
    ASSERT_EQ(set("sr", "off").result, R::Done);
    EXPECT_EQ(text("travel"), "255");
    ASSERT_EQ(set("travel", "100").result, R::Done);
    ASSERT_EQ(set("sr", "sanwa").result, R::Done);
    // Under SANWA SR, travel 100 becomes 40, and the checkbox vgchckbxCheckBox3 is disabled while
    // SANWA SR is on.
    EXPECT_EQ(text("travel"), "40");
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox3"), false);
    ASSERT_EQ(set("sr", "off").result, R::Done);
    // Switching back from 40 gives 99, not the 100 set before, so an on-and-off round trip through
    // the rescaling can lose a step.
    EXPECT_EQ(text("travel"), "99");
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox3"), true);

    // A refused change leaves travel and the boxes alone.
    ASSERT_EQ(set("sr", "futaba").result, R::Done);
    ASSERT_EQ(set("sr", "sanwa").result, R::Refused);
    // FUTABA SR on from travel 99 gave 50. The refused SANWA change leaves both that value and the
    // ckSSR box untouched.
    EXPECT_EQ(text("travel"), "50");
    EXPECT_EQ(panel.checked("ckSSR"), false);
}

} // namespace
} // namespace servo
