/*
 * Tests the parameter codecs that decode a servo's parameter image into PanelModel (LoadPanel850,
 * LoadPanelUpl, LoadPanel438) and encode it back (the matching StorePanel calls), plus frame
 * building and the family layout lookup. A decode sets the panel's sliders, checks, edits, labels,
 * ranges and enabled states from image bytes. An encode writes the panel into an existing image,
 * changing only the bytes or bits it owns. Most tests lay known fields over random filler, decode,
 * change the panel or scramble the output buffer, encode, and compare byte by byte. That checks
 * both what is written and what is preserved.
 */
#include "params/Codecs.h"
#include "params/ParamImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace servo {
namespace {

using S = PanelModel::Slider;
using C = PanelModel::Check;
using E = PanelModel::Edit;
using Image22 = std::array<std::uint8_t, kImage438Size>;

// The fields of a family-850 image, laid out the way the servo keeps them. Built
// consistently (all four ParamSets derived from one PWM power, damping, MinPower and
// SysAmp), such an image decodes and encodes back to itself.
struct Fields850 {
    // Defaults give a consistent image: 15312 and 3062 are the limits the first PPM preset writes
    // back, and overload[0] of 153 is what the overload test expects once protection is switched
    // on.
    unsigned upper = 15312, lower = 3062;
    std::uint8_t travel = 19, neutral = 128, sensi = 0x20, flags = 0x00, byte38 = 0;
    std::uint8_t pwm = 100, minPower = 20;
    unsigned damping = 50, sysAmp = 6;
    std::array<std::uint8_t, 6> overload{153, 15, 102, 49, 74, 103};
};

// Seeded pseudo-random bytes, so bytes no codec owns hold arbitrary but reproducible values.
ParamImage filler(unsigned seed) {
    ParamImage img{};
    std::mt19937 rng(seed);
    for (auto& b : img)
        b = static_cast<std::uint8_t>(rng());
    return img;
}

// Big-endian, high byte first: 15312 is stored as 0x3B, then 0xD0.
void put16(ParamImage& img, std::size_t at, unsigned v) {
    img[at] = static_cast<std::uint8_t>(v >> 8);
    img[at + 1] = static_cast<std::uint8_t>(v);
}

ParamImage build850(const Fields850& f, unsigned seed = 1) {
    // Writes every field the encoder owns over the filler. The PWM, MinPower, SysAmp and damping
    // bytes hold four ParamSets derived the way the encoder derives them.
    ParamImage img = filler(seed);
    put16(img, 0, f.upper);
    put16(img, 2, f.lower);
    img[4] = img[5] = f.travel;
    img[6] = f.neutral;
    img[12] = f.sensi;
    img[37] = f.flags;
    img[38] = f.byte38;
    // Byte 15 holds PWM minus 20, and bytes 17 to 19 hold the PWM itself.
    img[15] = static_cast<std::uint8_t>(f.pwm - 20);
    img[17] = img[18] = img[19] = f.pwm;
    // Byte 20 holds MinPower plus 8, wrapping in the byte (250 gives 2). Bytes 22 and 23 hold
    // MinPower minus 4 and minus 8, never below 1 (MinPower 5 gives 1 and 1).
    img[20] = static_cast<std::uint8_t>(f.minPower + 8);
    img[21] = f.minPower;
    img[22] = static_cast<std::uint8_t>(f.minPower > 4 ? f.minPower - 4 : 1);
    img[23] = static_cast<std::uint8_t>(f.minPower > 8 ? f.minPower - 8 : 1);
    // SysAmp and damping are 16-bit pairs at four offsets each.
    for (std::size_t at : {8, 25, 27, 29})
        put16(img, at, f.sysAmp);
    for (std::size_t at : {10, 39, 41, 43})
        put16(img, at, f.damping);
    for (int i = 0; i < 6; ++i)
        img[53 + i] = f.overload[i];
    return img;
}

// Offsets the family-850 encoder writes (byte 37 is checked separately, since its bit 0
// depends on the byte it patches).
const std::set<std::size_t> kOwned850 = {0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 15,
                                         17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30,
                                         39, 40, 41, 42, 43, 44, 53, 54, 55, 56, 57, 58};

class CodecTest : public ::testing::Test {
protected:
    LinkState link;
    PanelModel panel{link};

    // Decodes `img`, then encodes into a copy whose owned bytes were overwritten, so that
    // only what the encoder writes can restore them.
    ParamImage roundTrip850(const ParamImage& img) {
        EXPECT_TRUE(LoadPanel850(panel, img));
        ParamImage out = img;
        const bool overloadOn = img[37] & 0x80; // the levels are stored only then
        // 0xEE in every owned byte means a byte can equal the input afterwards only if the encoder
        // wrote it.
        for (std::size_t at : kOwned850)
            if (overloadOn || at < 53 || at > 58) out[at] = 0xEE;
        EXPECT_TRUE(StorePanel850(panel, out));
        return out;
    }
};

// ---- Family 850 --------------------------------------------------------------------------

TEST_F(CodecTest, Family850DecodeEncodeReproducesEveryField) {
    struct Case {
        const char* name;
        Fields850 f;
    };
    auto with = [](auto change) {
        Fields850 f;
        change(f);
        return f;
    };
    const std::vector<Case> cases = {
        {"defaults", Fields850{}},
        {"travel 1", with([](Fields850& f) { f.travel = 1; })},
        {"travel 255", with([](Fields850& f) { f.travel = 255; })},
        {"neutral -127", with([](Fields850& f) { f.neutral = 1; })},
        {"neutral +127", with([](Fields850& f) { f.neutral = 255; })},
        {"sensitivity ultra high", with([](Fields850& f) { f.sensi = 0x10; })},
        {"sensitivity low", with([](Fields850& f) { f.sensi = 0x40; })},
        {"soft start", with([](Fields850& f) { f.flags = 0x10; })},
        {"inverted", with([](Fields850& f) { f.flags = 0x02; })},
        {"inverted, bit 0 set", with([](Fields850& f) { f.flags = 0x03; })},
        {"FUTABA SR", with([](Fields850& f) { f.flags = 0x08, f.upper = 6431, f.lower = 2756; })},
        {"SANWA SR", with([](Fields850& f) { f.flags = 0x04, f.upper = 2878, f.lower = 796; })},
        {"preset 900~2100", with([](Fields850& f) { f.upper = 12862, f.lower = 5512; })},
        {"preset 1100~1900", with([](Fields850& f) { f.upper = 11637, f.lower = 6737; })},
        {"keep position", with([](Fields850& f) { f.flags = 0x40; })},
        {"go neutral", with([](Fields850& f) { f.flags = 0x60; })},
        {"overload on",
         with([](Fields850& f) { f.flags = 0x80, f.overload = {0, 255, 1, 254, 128, 7}; })},
        {"everything on",
         with([](Fields850& f) { f.flags = 0xF2 | 0x08, f.upper = 6431, f.lower = 2756; })},
        {"PWM 25", with([](Fields850& f) { f.pwm = 25; })},
        {"PWM 255", with([](Fields850& f) { f.pwm = 255; })},
        {"damping 600", with([](Fields850& f) { f.damping = 600; })},
        {"MinPower 1, SysAmp 255", with([](Fields850& f) { f.minPower = 1, f.sysAmp = 255; })},
        {"MinPower 250", with([](Fields850& f) { f.minPower = 250; })},
        {"set 1 shown", with([](Fields850& f) { f.byte38 = 0x40; })},
    };
    // Each case gets its own seed, so the filler differs between cases.
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParamImage img = build850(c.f, seed++);
        const ParamImage out = roundTrip850(img);
        for (std::size_t i = 0; i < kImageSize; ++i)
            EXPECT_EQ(out[i], img[i]) << "byte " << i;
    }
}

TEST_F(CodecTest, Family850KeepsBytesItDoesNotOwn) {
    // Forty random images are decoded as they are, so every owned byte starts with an arbitrary
    // value.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const ParamImage img = filler(seed);
        ParamImage out = img;
        ASSERT_TRUE(LoadPanel850(panel, img));
        // Let the panel differ from the image in every field it owns.
        panel.userSetInversion(!panel.isChecked(C::Inv));
        panel.userSetOverload(!panel.isChecked(C::OLpro));
        ASSERT_TRUE(StorePanel850(panel, out));
        for (std::size_t i = 0; i < kImageSize; ++i) {
            // Byte 37 is skipped because the encoder patches some of its bits.
            if (kOwned850.count(i) || i == 37) continue;
            const bool overloadOff = !(out[37] & 0x80);
            // The overload bytes must survive only when the stored image has protection off.
            if (i >= 53 && i <= 58 && !overloadOff) continue;
            EXPECT_EQ(out[i], img[i]) << "seed " << seed << " byte " << i;
        }
    }
}

TEST_F(CodecTest, PpmPresetFollowsUpperLimitAndReencodesItsOwnLimits) {
    struct Case {
        unsigned upper;
        int preset;
        unsigned wantUpper, wantLower;
        const char* label;
    };
    // The table gives the thresholds: an upper limit of 15007 or more selects preset 0, 12281 to
    // 15006 preset 1, and 12280 or less preset 2. Storing writes the preset's own pair, so 15006
    // comes back as 12862 and 5512.
    const Case cases[] = {
        {65535, 0, 15312, 3062, "PPM Range: 500~2500 us"},
        {15007, 0, 15312, 3062, "PPM Range: 500~2500 us"},
        {15006, 1, 12862, 5512, "PPM Range: 900~2100 us"},
        {12281, 1, 12862, 5512, "PPM Range: 900~2100 us"},
        {12280, 2, 11637, 6737, "PPM Range: 1100~1900 us"},
        {0, 2, 11637, 6737, "PPM Range: 1100~1900 us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper);
        Fields850 f;
        f.upper = c.upper;
        f.lower = 1234; // the lower limit is not read
        ParamImage img = build850(f);
        ASSERT_TRUE(LoadPanel850(panel, img));
        EXPECT_EQ(panel.position(S::PPM), c.preset);
        EXPECT_EQ(panel.label("lbl1"), c.label);
        ASSERT_TRUE(StorePanel850(panel, img));
        EXPECT_EQ(img[0] * 256u + img[1], c.wantUpper);
        EXPECT_EQ(img[2] * 256u + img[3], c.wantLower);
    }
}

TEST_F(CodecTest, ParamSetsDeriveFromMinPowerPwmSysAmpAndDamping) {
    struct Case {
        int minPower;
        std::array<std::uint8_t, 4> sets; // MinPower of ParamSets 0..3
    };
    // MinPower 250 plus 8 wraps to 2 in set 0. MinPower 4 gives 4 - 4 = 0 and 4 - 8 below 1, and
    // both are stored as 1.
    const Case cases[] = {
        {250, {2, 250, 246, 242}}, {4, {12, 4, 1, 1}}, {9, {17, 9, 5, 1}},
        {20, {28, 20, 16, 12}},    {5, {13, 5, 1, 1}}, {8, {16, 8, 4, 1}},
    };
    // Starts from the default image and sets PWM, damping and SysAmp once; only MinPower changes
    // per case.
    ASSERT_TRUE(LoadPanel850(panel, build850(Fields850{})));
    panel.userMoveSlider(S::PWM, 30);
    panel.userMoveSlider(S::Damping, 300);
    panel.userMoveSlider(S::SysAmp, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minPower);
        panel.userMoveSlider(S::MinPower, c.minPower);
        // Stores into fresh filler, so every checked byte comes from the encoder.
        ParamImage img = filler(7);
        ASSERT_TRUE(StorePanel850(panel, img));
        EXPECT_EQ((std::array<std::uint8_t, 4>{img[20], img[21], img[22], img[23]}), c.sets);
        // PWM 30 is stored in bytes 18, 19 and 17, and as 30 - 20 = 10 in byte 15.
        EXPECT_EQ((std::array<std::uint8_t, 4>{img[18], img[19], img[17], img[15]}),
                  (std::array<std::uint8_t, 4>{30, 30, 30, 10}));
        for (std::size_t at : {8, 25, 27, 29})
            EXPECT_EQ(img[at] * 256 + img[at + 1], 255);
        for (std::size_t at : {10, 39, 41, 43})
            EXPECT_EQ(img[at] * 256 + img[at + 1], 300);
    }
}

TEST_F(CodecTest, PanelShowsParamSetSelectedByByte38AndDialogShowsSet1) {
    ParamImage img = build850(Fields850{});
    // The two sets get different values, so each shown value reveals which byte was read.
    img[18] = 40, put16(img, 10, 70);   // set 0
    img[19] = 200, put16(img, 39, 500); // set 1
    img[21] = 33, put16(img, 25, 99);   // set 1 MinPower, SysAmp
    img[20] = 1, put16(img, 8, 7);      // set 0 MinPower, SysAmp: never shown
    // 0x00 and 0xBF both show set 0's PWM and damping; 0xBF has every bit but 0x40 set, so those
    // bits do not select set 1. MinPower and SysAmp come from set 1 either way.
    for (std::uint8_t b38 : {0x00, 0xBF}) {
        img[38] = b38;
        ASSERT_TRUE(LoadPanel850(panel, img));
        EXPECT_EQ(panel.position(S::PWM), 40);
        EXPECT_EQ(panel.position(S::Damping), 70);
        EXPECT_EQ(panel.position(S::MinPower), 33);
        EXPECT_EQ(panel.position(S::SysAmp), 99);
    }
    img[38] = 0x40;
    ASSERT_TRUE(LoadPanel850(panel, img));
    EXPECT_EQ(panel.position(S::PWM), 200);
    EXPECT_EQ(panel.position(S::Damping), 500);
    // The dialog's vgtrckbrPWM shows set 1 as well.
    EXPECT_EQ(panel.value("vgtrckbrPWM"), 200);
}

TEST_F(CodecTest, SensitivityNibble) {
    struct Case {
        std::uint8_t byte;
        int sensi;
        const char* label;
        std::uint8_t encoded;
    };
    // Byte 12 is read by its high nibble: below 0x20 is Ultra High, 0x2_ High, 0x3_ Medium, and
    // 0x40 and above Low. Storing writes (position + 1) << 4 and drops the low nibble, so 0x35
    // comes back as 0x30.
    const Case cases[] = {
        {0x00, 0, "Sensitivity: Ultra High", 0x10}, {0x1F, 0, "Sensitivity: Ultra High", 0x10},
        {0x20, 1, "Sensitivity: High", 0x20},       {0x35, 2, "Sensitivity: Medium", 0x30},
        {0x40, 3, "Sensitivity: Low", 0x40},        {0x50, 3, "Sensitivity: Low", 0x40},
        {0xFF, 3, "Sensitivity: Low", 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        Fields850 f;
        f.sensi = c.byte;
        ParamImage img = build850(f);
        ASSERT_TRUE(LoadPanel850(panel, img));
        EXPECT_EQ(panel.position(S::Sensi), c.sensi);
        EXPECT_EQ(panel.value("vgtrckbrSensi"), c.sensi);
        EXPECT_EQ(panel.label("lbl5"), c.label);
        ASSERT_TRUE(StorePanel850(panel, img));
        EXPECT_EQ(img[12], c.encoded);
    }
}

TEST_F(CodecTest, InversionTogglesBit0OnlyWhenBit1Changes) {
    struct Case {
        std::uint8_t flags;
        int toggles;
        std::uint8_t want;
    };
    // Bit 1 is inversion. Bit 0 flips only when the stored bit 1 differs from the one read: from
    // 0x00, one toggle gives 0x03 and two give 0x00. From 0x02, three toggles leave inversion off,
    // so bit 1 clears and bit 0 becomes 1.
    const Case cases[] = {
        {0x00, 0, 0x00}, {0x00, 1, 0x03}, {0x00, 2, 0x00}, {0x01, 1, 0x02},
        {0x02, 1, 0x01}, {0x03, 1, 0x00}, {0x03, 2, 0x03}, {0x02, 3, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " x" << c.toggles);
        Fields850 f;
        f.flags = c.flags;
        ParamImage img = build850(f);
        ASSERT_TRUE(LoadPanel850(panel, img));
        for (int i = 0; i < c.toggles; ++i)
            panel.userSet("vgchckbxCheckBox2", !panel.isChecked(C::Inv));
        ASSERT_TRUE(StorePanel850(panel, img));
        EXPECT_EQ(img[37] & 0x03, c.want);
    }
}

TEST_F(CodecTest, FutabaSrWinsOverSanwaBitAndLeavesItSet) {
    Fields850 f;
    // Both the SANWA SR bit 0x04 and the FUTABA SR bit 0x08 are set.
    f.flags = 0x0C;
    ParamImage img = build850(f);
    ASSERT_TRUE(LoadPanel850(panel, img));
    EXPECT_EQ(panel.checked("vgchckbxCheckBox3"), true);
    EXPECT_EQ(panel.checked("vgchckbxCheckBox4"), false);
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox3"), true);
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox4"), false);
    EXPECT_EQ(panel.label("lbl1"), "PPM Range: 450~1050 us");
    ASSERT_TRUE(StorePanel850(panel, img));
    EXPECT_EQ(img[37] & 0x0C, 0x0C);
    // 0x191F and 0x0AC4 are 6431 and 2756, the limits of the FUTABA SR case above.
    EXPECT_EQ((std::array{img[0], img[1], img[2], img[3]}),
              (std::array<std::uint8_t, 4>{0x19, 0x1F, 0x0A, 0xC4}));

    // SANWA SR alone, with the FUTABA SR bit left as the servo had it.
    panel.userSetFutabaSR(false);
    panel.userSetSanwaSR(true);
    ASSERT_TRUE(StorePanel850(panel, img));
    EXPECT_EQ(img[37] & 0x0C, 0x0C) << "FUTABA SR bit stays as read when SANWA SR is stored";
    // 0x0B3E and 0x031C are 2878 and 796, the SANWA SR limits.
    EXPECT_EQ((std::array{img[0], img[1], img[2], img[3]}),
              (std::array<std::uint8_t, 4>{0x0B, 0x3E, 0x03, 0x1C}));

    // Neither mode clears both bits.
    panel.userSetSanwaSR(false);
    ASSERT_TRUE(StorePanel850(panel, img));
    EXPECT_EQ(img[37] & 0x0C, 0);
}

TEST_F(CodecTest, ServoWithSanwaSrReplacedByOneWithFutabaSr) {
    Fields850 sanwa;
    sanwa.flags = 0x04;
    // The first servo leaves the FUTABA SR box disabled; the next load must not carry that over.
    ASSERT_TRUE(LoadPanel850(panel, build850(sanwa)));
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox3"), false);
    EXPECT_EQ(panel.label("lbl1"), "PPM Range: 130~470 us");

    Fields850 futaba;
    futaba.flags = 0x08;
    futaba.travel = 77;
    ParamImage img = build850(futaba);
    ASSERT_TRUE(LoadPanel850(panel, img));
    EXPECT_EQ(panel.checked("ckNB"), true);
    EXPECT_EQ(panel.checked("ckSSR"), false);
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox3"), true);
    EXPECT_EQ(panel.enabled("ckSSR"), false);
    EXPECT_EQ(panel.position(S::Angle), 77) << "a decoder never rescales the travel";
    EXPECT_EQ(panel.label("lbl1"), "PPM Range: 450~1050 us");
    ASSERT_TRUE(StorePanel850(panel, img));
    EXPECT_EQ(img[0] * 256 + img[1], 6431);
    EXPECT_EQ(img[2] * 256 + img[3], 2756);

    // And back to a servo with neither mode: both boxes usable, the preset shown.
    ASSERT_TRUE(LoadPanel850(panel, build850(Fields850{})));
    for (const char* name : {"ckNB", "ckSSR", "vgchckbxCheckBox3", "vgchckbxCheckBox4"})
        EXPECT_EQ(panel.enabled(name), true) << name;
    EXPECT_EQ(panel.label("lbl1"), "PPM Range: 500~2500 us");
}

TEST_F(CodecTest, OverloadEditsWithProtectionOff) {
    Fields850 f;
    f.flags = 0x80;
    ASSERT_TRUE(LoadPanel850(panel, build850(f)));
    // The levels shown after a load with protection on, kept to compare after the next load.
    const double l1 = panel.editValue(E::L1PWM);

    f.flags = 0x00;
    f.overload = {1, 2, 3, 4, 5, 6};
    ParamImage img = build850(f);
    ASSERT_TRUE(LoadPanel850(panel, img));
    EXPECT_EQ(panel.checked("ckOLpro"), false);
    EXPECT_EQ(panel.enabled("edtL1PWM"), false);
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox5"), true);
    EXPECT_EQ(panel.editValue(E::L1PWM), l1) << "disabled edits keep their values";

    // With protection off the encoder leaves bytes 53 to 58 as the image has them, here 1 to 6,
    // not the panel's levels.
    ASSERT_TRUE(StorePanel850(panel, img));
    EXPECT_EQ((std::array{img[53], img[54], img[55], img[56], img[57], img[58]}),
              (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));

    panel.userSetOverload(true);
    ASSERT_TRUE(StorePanel850(panel, img));
    // Switching protection on sets bit 0x80 and writes the panel's levels, whose first is 153 from
    // the first load.
    EXPECT_EQ(img[37] & 0x80, 0x80);
    EXPECT_EQ(img[53], 153);
}

TEST_F(CodecTest, Family850ConfiguresPanel) {
    for (bool recent : {true, false}) {
        SCOPED_TRACE(recent);
        link.RecentServo = recent;
        // Loading a 438 image first shows that the 850 load resets the ranges and visibility the
        // other family changed; the Default and Upf buttons follow RecentServo.
        ASSERT_TRUE(LoadPanel438(panel, Image22{})); // start from the other family's setup
        ASSERT_TRUE(LoadPanel850(panel, build850(Fields850{})));
        EXPECT_EQ(panel.range("rztrNeutral"), std::pair(-127.0, 127.0));
        EXPECT_EQ(panel.range("vgtrckbrDamping"), std::pair(50.0, 600.0));
        EXPECT_EQ(panel.range("rztrAngle"), std::pair(1.0, 255.0));
        EXPECT_EQ(panel.range("rztrPWM"), std::pair(25.0, 255.0));
        EXPECT_EQ(panel.range("edtL2Time"), std::pair(0.0, 25.5));
        EXPECT_EQ(panel.visible("ckSSR"), false);
        EXPECT_EQ(panel.visible("vgchckbxCheckBox4"), true);
        EXPECT_EQ(panel.enabled("ckOLpro"), true);
        EXPECT_EQ(panel.enabled("vgchckbxCheckBox5"), true);
        EXPECT_EQ(panel.enabled(ctl::DefaultButton), recent);
        EXPECT_EQ(panel.enabled(ctl::UpfButton), recent);
    }
    Fields850 f;
    // Neutral is shown as the byte minus 128 (1 is -127, 255 is +127), so byte 0 clamps to -127.
    // PWM 3 rises to the minimum 25 and travel 0 to 1.
    f.neutral = 0;
    f.pwm = 3;
    f.travel = 0;
    ASSERT_TRUE(LoadPanel850(panel, build850(f)));
    EXPECT_EQ(panel.position(S::Neutral), -127);
    EXPECT_EQ(panel.position(S::PWM), 25);
    EXPECT_EQ(panel.position(S::Angle), 1);
}

TEST_F(CodecTest, OverloadBytesRoundTripInBothFamilies) {
    // Every byte value is tried in both families' overload bytes: 53 to 58 for 850, 12 to 17 for
    // 438.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto v = static_cast<std::uint8_t>(b);
        Fields850 f;
        f.flags = 0x80;
        f.overload = {v, v, v, v, v, v};
        ParamImage in = build850(f);
        ASSERT_TRUE(LoadPanel850(panel, in));
        ParamImage out = in;
        // The output starts as each value's complement, so each byte matches only if the encoder
        // wrote it.
        for (int i = 53; i <= 58; ++i)
            out[i] = static_cast<std::uint8_t>(~v);
        ASSERT_TRUE(StorePanel850(panel, out));
        for (int i = 53; i <= 58; ++i)
            ASSERT_EQ(out[i], v) << "850 byte " << i;

        Image22 in438{};
        for (int i = 12; i <= 17; ++i)
            in438[i] = v;
        ASSERT_TRUE(LoadPanel438(panel, in438));
        Image22 out438{};
        ASSERT_TRUE(StorePanel438(panel, out438));
        for (int i = 12; i <= 17; ++i)
            ASSERT_EQ(out438[i], v) << "438 byte " << i;
    }
}

// ---- Family 855 --------------------------------------------------------------------------

TEST_F(CodecTest, UplDecodeEncode) {
    ParamImage img = filler(3);
    img[18] = 0; // below rztr3's minimum of 2
    img[54] = 200;
    img[37] = 0x02;
    ASSERT_TRUE(LoadPanelUpl(panel, img));
    EXPECT_EQ(panel.position(S::UplPWM), 2);
    EXPECT_EQ(panel.position(S::UplProPTL), 200);
    EXPECT_EQ(panel.checked("ck1"), true);
    EXPECT_EQ(panel.enabled(ctl::UpfButton), true);
    EXPECT_EQ(panel.enabled(ctl::DefaultButton), false);
    // ProPTL byte 54 of 200 is labelled 20.0 s.
    EXPECT_EQ(panel.label("lbl12"), "ProPTL: 20.0 s");

    // Clears ck1 and moves rztr3 to its top, so the encoder must change bytes 37 and 18 and keep
    // 54.
    panel.userSet("ck1", 0);
    panel.userSet("rztr3", 255);
    ParamImage out = img;
    ASSERT_TRUE(StorePanelUpl(panel, out));
    EXPECT_EQ(out[18], 255);
    EXPECT_EQ(out[54], 200);
    EXPECT_EQ(out[37], 0x01) << "bit 1 cleared, bit 0 inverted";
    // Only bytes 18, 54 and 37 may differ from the input.
    for (std::size_t i = 0; i < kImageSize; ++i)
        if (i != 18 && i != 54 && i != 37) {
            EXPECT_EQ(out[i], img[i]) << "byte " << i;
        }
}

// ---- Family 438 --------------------------------------------------------------------------

Image22 image438() {
    Image22 img{};
    std::mt19937 rng(438);
    for (auto& b : img)
        b = static_cast<std::uint8_t>(rng());
    // Fixed values in bytes 0 to 10 keep each decoded field inside its range; the rest stays
    // random.
    img[0] = 60, img[1] = 40, img[2] = 28, img[4] = 240, img[5] = 47, img[6] = 120;
    img[7] = 30, img[8] = img[9] = 200, img[10] = 255;
    return img;
}

TEST_F(CodecTest, Family438DecodeEncodeKeepsUnownedBytes) {
    Image22 img = image438();
    img[20] = 0xFF;
    ASSERT_TRUE(LoadPanel438(panel, img));
    Image22 out = img;
    // Every byte the 438 encoder owns is scrambled, and bits 0x31 of byte 20 are flipped, so only
    // the encoder can restore them.
    for (std::size_t at : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17})
        out[at] = 0xEE;
    out[20] = 0xFF ^ 0x31;
    ASSERT_TRUE(StorePanel438(panel, out));
    EXPECT_EQ(out, img);

    // Second pass: bytes 0 to 20 are flipped with 0xA5 and inversion is toggled. Bytes 3, 11, 18,
    // 19 and 21, and byte 20's bits outside 0x31 (0xCE is its complement), must come through.
    for (std::size_t i = 0; i < 21; ++i)
        img[i] = static_cast<std::uint8_t>(img[i] ^ 0xA5);
    ASSERT_TRUE(LoadPanel438(panel, img));
    panel.userSetInversion(!panel.isChecked(C::Inv));
    Image22 patched = img;
    ASSERT_TRUE(StorePanel438(panel, patched));
    for (std::size_t at : {3, 11, 18, 19, 21})
        EXPECT_EQ(patched[at], img[at]) << at;
    EXPECT_EQ(patched[20] & 0xCE, img[20] & 0xCE) << "other flag bits carried through";
}

TEST_F(CodecTest, Family438Neutral) {
    struct Case {
        std::uint8_t byte4;
        int shown;
        std::uint8_t want4, want5;
    };
    // Byte 4 spans 226 to 254 and is shown as byte - 240; values outside that span clamp (0 to
    // 226, 255 to 254). Byte 5 is written as byte 4 minus 193: 226 gives 33, 240 gives 47.
    const Case cases[] = {
        {226, -14, 226, 33}, {254, 14, 254, 61}, {240, 0, 240, 47},
        {0, -14, 226, 33},   {255, 14, 254, 61}, {233, -7, 233, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte4));
        Image22 img = image438();
        img[4] = c.byte4;
        ASSERT_TRUE(LoadPanel438(panel, img));
        EXPECT_EQ(panel.position(S::Neutral), c.shown);
        ASSERT_TRUE(StorePanel438(panel, img));
        EXPECT_EQ(img[4], c.want4);
        EXPECT_EQ(img[5], c.want5);
    }
}

TEST_F(CodecTest, Family438SensitivityAndSoftStart) {
    struct Sens {
        std::uint8_t byte;
        int shown;
        std::uint8_t want;
    };
    // Sensitivity bands end at 14, 28 and 52, and anything above 52 is Low. Each band is stored as
    // its top value, with Low stored as 78.
    for (const Sens& c : {Sens{0, 0, 14}, Sens{14, 0, 14}, Sens{15, 1, 28}, Sens{28, 1, 28},
                          Sens{29, 2, 52}, Sens{52, 2, 52}, Sens{53, 3, 78}, Sens{255, 3, 78}}) {
        SCOPED_TRACE(int(c.byte));
        Image22 img = image438();
        img[2] = c.byte;
        ASSERT_TRUE(LoadPanel438(panel, img));
        EXPECT_EQ(panel.position(S::Sensi), c.shown);
        ASSERT_TRUE(StorePanel438(panel, img));
        EXPECT_EQ(img[2], c.want);
    }
    struct Soft {
        std::uint8_t byte;
        bool on;
        std::uint8_t want;
    };
    // Soft start is on for byte 10 values up to 10 and is stored as 10; off is stored as 255.
    for (const Soft& c :
         {Soft{0, true, 10}, Soft{10, true, 10}, Soft{11, false, 255}, Soft{255, false, 255}}) {
        SCOPED_TRACE(int(c.byte));
        Image22 img = image438();
        img[10] = c.byte;
        ASSERT_TRUE(LoadPanel438(panel, img));
        EXPECT_EQ(panel.checked("vgchckbxCheckBox1"), c.on);
        ASSERT_TRUE(StorePanel438(panel, img));
        EXPECT_EQ(img[10], c.want);
    }
}

TEST_F(CodecTest, Family438ConfiguresPanelAndClampsDecodedValues) {
    link.Family = family::F438;
    link.RecentServo = true;
    // A SysAmp set before the load must be replaced by the decoded one.
    panel.userMoveSlider(S::SysAmp, 100);
    Image22 img = image438();
    img[9] = 100; // travel below the family's minimum
    img[0] = 3;   // SysAmp below the dialog's minimum
    img[13] = 255;
    img[20] = 0x10; // FUTABA SR
    ASSERT_TRUE(LoadPanel438(panel, img));
    // Travel byte 100 is raised to the family minimum of 130, and both bytes 8 and 9 are stored as
    // 130. SysAmp 3 shows as 6.
    EXPECT_EQ(panel.position(S::Angle), 130);
    EXPECT_EQ(panel.position(S::SysAmp), 6);
    EXPECT_EQ(panel.label("vglblLabel2"), "SysAmp:  6");
    EXPECT_EQ(panel.range("rztrNeutral"), std::pair(-14.0, 14.0));
    EXPECT_EQ(panel.range("rztrDamping"), std::pair(5.0, 100.0));
    EXPECT_EQ(panel.range("rztrAngle"), std::pair(130.0, 255.0));
    EXPECT_EQ(panel.range("rztrPWM"), std::pair(1.0, 255.0));
    EXPECT_EQ(panel.range("edtL1Time"), std::pair(0.0, 19.6));
    EXPECT_NEAR(*panel.value("edtL1Time"), 19.635, 1e-9) << "decoded above the maximum, kept";
    EXPECT_EQ(panel.visible("vgchckbxCheckBox4"), false);
    // For 438, overload protection is shown on and cannot be switched, while the level edits stay
    // usable.
    EXPECT_EQ(panel.checked("ckOLpro"), true);
    EXPECT_EQ(panel.enabled("ckOLpro"), false);
    EXPECT_EQ(panel.enabled("vgchckbxCheckBox5"), false);
    EXPECT_EQ(panel.enabled("edtL3PWM"), true);
    EXPECT_EQ(panel.enabled(ctl::DefaultButton), false);
    EXPECT_EQ(panel.enabled(ctl::UpfButton), false);
    EXPECT_EQ(panel.checked("vgchckbxCheckBox3"), true);
    EXPECT_EQ(panel.checked("ckSSR"), false);

    ASSERT_TRUE(StorePanel438(panel, img));
    EXPECT_EQ(img[9], 130);
    EXPECT_EQ(img[8], 130);
    EXPECT_EQ(img[0], 6);
    EXPECT_EQ(img[13], 255);
    EXPECT_EQ(img[20] & 0x10, 0x10);
}

TEST_F(CodecTest, LostPpmListLosesAndRegainsItsThirdEntry) {
    Fields850 f;
    f.flags = 0x60; // "Go Neutral Position"
    ASSERT_TRUE(LoadPanel850(panel, build850(f)));
    // Flags 0x60 select the third entry, Go Neutral Position.
    EXPECT_EQ(panel.items(ctl::LostPpmList)->size(), 3u);
    EXPECT_EQ(panel.lostPpm(), 2);

    Image22 img = image438();
    img[20] = 0x20; // "Keep Position"
    ASSERT_TRUE(LoadPanel438(panel, img));
    EXPECT_EQ(panel.items(ctl::LostPpmList),
              (std::vector<std::string>{"   Release", "   Keep Position"}));
    EXPECT_EQ(panel.lostPpm(), 1);
    // The 438 list has only two entries, so index 2 is ignored, and a reload keeps the shorter
    // list.
    EXPECT_EQ(panel.userSet(ctl::LostPpmList, 2), PanelModel::UserResult::Ignored);
    ASSERT_TRUE(LoadPanel438(panel, img));
    EXPECT_EQ(panel.items(ctl::LostPpmList)->size(), 2u);

    panel.userSet(ctl::LostPpmList, 0);
    ASSERT_TRUE(StorePanel438(panel, img));
    // Release clears bit 0x20 of byte 20.
    EXPECT_EQ(img[20] & 0x20, 0);

    // An 850 load brings the third entry back, and a second 850 load does not add a fourth.
    ASSERT_TRUE(LoadPanel850(panel, build850(f)));
    EXPECT_EQ(panel.items(ctl::LostPpmList),
              (std::vector<std::string>{"   Release", "   Keep Position", "Go Neutral Position"}));
    EXPECT_EQ(panel.lostPpm(), 2);
    ASSERT_TRUE(LoadPanel850(panel, build850(f)));
    EXPECT_EQ(panel.items(ctl::LostPpmList)->size(), 3u);
}

TEST_F(CodecTest, ParamFrameWrapsTwentyOneBytesWithChecksum) {
    // 0x77 marks the bytes outside the frame.
    ParamImage buf{};
    buf.fill(0x77);
    std::fill(buf.begin(), buf.begin() + 21, 0x01);
    ASSERT_TRUE(BuildParamFrame(buf));
    // The 21 payload bytes move up one place behind the 0xA9 header, and byte 22 holds their sum
    // modulo 256: 21 ones give 0x15.
    EXPECT_EQ(buf[0], 0xA9);
    for (int i = 1; i <= 21; ++i)
        EXPECT_EQ(buf[i], 0x01) << i;
    EXPECT_EQ(buf[22], 0x15);

    for (std::size_t i = 0; i < 21; ++i)
        buf[i] = static_cast<std::uint8_t>(7 * i);
    ASSERT_TRUE(BuildParamFrame(buf));
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[21], 140);
    // 7 * (0 + 1 + ... + 20) = 1470, and 1470 mod 256 = 190.
    EXPECT_EQ(buf[22], 1470 % 256);
    EXPECT_EQ(buf[23], 0x77) << "bytes past the frame are left alone";

    std::array<std::uint8_t, 22> small{};
    // A 22-byte buffer has no index 22 for the checksum, so the frame is refused.
    EXPECT_FALSE(BuildParamFrame(small));
}

TEST_F(CodecTest, ShortImagesAreRefusedWithoutTouchingPanelOrImage) {
    // Counts change notifications; refused loads must send none.
    int notified = 0;
    panel.onChanged = [&] { ++notified; };
    std::array<std::uint8_t, 94> shortImage{};
    shortImage.fill(0x5A);
    const auto before = shortImage;
    EXPECT_FALSE(LoadPanel850(panel, shortImage));
    EXPECT_FALSE(LoadPanelUpl(panel, shortImage));
    EXPECT_FALSE(StorePanel850(panel, shortImage));
    EXPECT_FALSE(StorePanelUpl(panel, shortImage));
    std::array<std::uint8_t, 21> short438{};
    EXPECT_FALSE(LoadPanel438(panel, short438));
    EXPECT_FALSE(StorePanel438(panel, short438));
    EXPECT_EQ(shortImage, before);
    EXPECT_EQ(notified, 0);
    // The angle slider keeps its initial position, since no refused load reached the panel.
    EXPECT_EQ(panel.position(S::Angle), 19);
}

TEST(FamilyLayoutTest, FamiliesMapToTheirLayoutAndCodecs) {
    // Neither no family nor an unknown number has a layout.
    EXPECT_EQ(familyLayout(family::None), nullptr);
    EXPECT_EQ(familyLayout(123), nullptr);
    const FamilyLayout* f438 = familyLayout(family::F438);
    ASSERT_NE(f438, nullptr);
    EXPECT_EQ(f438->readAddress, 0x55A7);
    EXPECT_EQ(f438->writeAddress, 0x55A9);
    EXPECT_EQ(f438->writeLength, 23u);
    EXPECT_EQ(f438->decode, &LoadPanel438);
    const FamilyLayout* f855 = familyLayout(family::F855);
    ASSERT_NE(f855, nullptr);
    EXPECT_EQ(f855->page, PanelPage::Upl);
    EXPECT_EQ(f855->encode, &StorePanelUpl);
    const FamilyLayout* f760 = familyLayout(family::F760);
    ASSERT_NE(f760, nullptr);
    // Family 760 has a layout and write length but no decoder and no panel page.
    EXPECT_EQ(f760->decode, nullptr);
    EXPECT_EQ(f760->writeLength, 95u);
    EXPECT_FALSE(f760->page.has_value());
}

} // namespace
} // namespace servo
