/*
 * Translates the parameter images of three servo families to and from the panel model. Each Load
 * function checks the image length, then, inside a PanelModel::Batch, sets the ranges, visibility
 * and enabled states its family needs and shows the stored values. Each Store function patches the
 * image in place from the panel's current state. It starts from the stored flag bytes, so bits it
 * does not set keep their values. Families 850 and 855 share kImageSize; family 438 uses
 * kImage438Size and a different byte layout.
 */
#include "params/Codecs.h"

#include "params/Conversions.h"
#include "params/ParamImage.h"

#include <cmath>

namespace servo {

namespace {

using S = PanelModel::Slider;
using C = PanelModel::Check;
using E = PanelModel::Edit;

// Even indices are PWM percentages and odd ones are times; the loops depend on this through i % 2.
// The image keeps the same alternating order, in bytes 53 to 58 for family 850 and bytes 12 to 17
// for family 438.
constexpr E kEdits[] = {E::L1PWM, E::L1Time, E::L2PWM, E::L2Time, E::L3PWM, E::L3Time};

bool bit(std::uint8_t byte, int n) {
    return (byte >> n) & 1;
}

void putBit(std::uint8_t& byte, int n, bool on) {
    byte = static_cast<std::uint8_t>(on ? byte | (1u << n) : byte & ~(1u << n));
}

// Big-endian, with the byte at `at` as the high half. For example, bytes 0x1E and 0x0F give 7695.
unsigned be16(std::span<const std::uint8_t> image, std::size_t at) {
    return image[at] * 256u + image[at + 1];
}

// Only the low 16 bits of the value are stored, high byte first.
void putBe16(std::span<std::uint8_t> image, std::size_t at, long long value) {
    image[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t low8(long long value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Bit 1 follows the box; bit 0 is inverted whenever bit 1 changes state.
void storeInversion(std::uint8_t& flags, bool inverted) {
    // When bit 1 already matches, nothing changes, so storing the same setting twice leaves bit 0
    // alone. Example: flags 0x01 with inverted true gives 0x02; storing false afterwards gives
    // 0x01 again.
    if (bit(flags, 1) == inverted) return;
    putBit(flags, 1, inverted);
    flags ^= 0x01;
}

// Truncates a dialog value (a whole number held as a real) to an integer.
long long truncated(double value) {
    return static_cast<long long>(std::trunc(value));
}

void configureLostPpmFor850(PanelModel& panel) {
    // The third item is added only when exactly two exist, so repeated loads never add it twice.
    // LoadPanel438 removes it again.
    if (panel.lostPpmItems().size() == 2) panel.appendLostPpmItem("Go Neutral Position");
}

} // namespace

// ---- Family 850 --------------------------------------------------------------------------

bool LoadPanel850(PanelModel& panel, std::span<const std::uint8_t> image) {
    if (image.size() < kImageSize) return false;
    PanelModel::Batch batch(panel);
    // Bit 1 is inversion, bit 2 SSR, bit 3 NB, bit 4 soft start, bits 5 and 6 the lost-PPM choice,
    // and bit 7 overload protection.
    const std::uint8_t flags = image[37];

    panel.setRange(S::Neutral, -127, 127);
    panel.setRange(S::Damping, 50, 600);
    panel.setVisible("ckSSR", false);
    panel.setEnabled("ckOLpro", true);
    panel.setVisible("ckOLpro", false);
    const bool recent = panel.link().RecentServo;
    panel.setEnabled(ctl::DefaultButton, recent);
    panel.setEnabled(ctl::UpfButton, recent);
    for (E e : {E::L1Time, E::L2Time, E::L3Time})
        panel.setEditMaximum(e, 25.5);
    panel.setRange(S::Angle, 1, 255);
    panel.setVisible("vgchckbxCheckBox4", true);
    // Raises the lower bound to 25 and keeps whatever upper bound the panel already had.
    panel.setRange(S::PWM, 25, panel.maximum(S::PWM));
    configureLostPpmFor850(panel);

    panel.setChecked(C::SoftStart, bit(flags, 4));

    // NB (bit 3) wins over SSR (bit 2). The PPM slider is set from the stored upper limit only
    // when neither bit is set.
    if (bit(flags, 3)) {
        panel.showSrModes(true, false);
    } else if (bit(flags, 2)) {
        panel.showSrModes(false, true);
    } else {
        const float upper =
            conv::ppmUnitsToMicroseconds(static_cast<std::uint16_t>(be16(image, 0)));
        // The upper limit is in 8/49 us units. 15312 units is about 2500 us, above 2450, so
        // position 0. 12862 is about 2100 us, so position 1. 11637 is about 1900 us, so position
        // 2.
        panel.setPosition(S::PPM, upper > 2450 ? 0 : upper > 2005 ? 1 : 2);
        panel.showSrModes(false, false);
    }

    panel.setChecked(C::Inv, bit(flags, 1));

    panel.setEnabled("vgchckbxCheckBox5", true);
    if (bit(flags, 7)) {
        panel.setChecked(C::OLpro, true);
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t b = image[53 + i];
            panel.setEditEnabled(kEdits[i], true);
            panel.setEditValue(kEdits[i], i % 2 == 0 ? conv::overloadPwmToPercent(b)
                                                     : conv::time850ToSeconds(b));
        }
    } else {
        panel.setChecked(C::OLpro, false);
        for (E e : kEdits)
            panel.setEditEnabled(e, false);
    }

    // Bit 6 clear gives 0; bit 6 set with bit 5 clear gives 1; both bits set gives 2, matching how
    // StorePanel850 writes them.
    panel.setLostPpm(!bit(flags, 6) ? 0 : !bit(flags, 5) ? 1 : 2);
    panel.setPosition(S::Angle, image[4]);
    panel.setPosition(S::Neutral, image[6] - 128);
    const int n = image[12] >> 4;
    // The high nibble of byte 12 holds sensitivity plus one, so nibbles 0 and 1 both show as 0.
    // For example, byte 0x30 gives n = 3 and position 2.
    panel.setPosition(S::Sensi, n > 1 ? n - 1 : 0);

    // Byte 38 bit 6 selects which ParamSet the panel shows.
    if (bit(image[38], 6)) {
        panel.setPosition(S::PWM, image[19]);
        // Damping is big-endian, in bytes 39 and 40 for the alternate set and bytes 10 and 11
        // otherwise.
        panel.setPosition(S::Damping, be16(image, 39));
    } else {
        panel.setPosition(S::PWM, image[18]);
        panel.setPosition(S::Damping, be16(image, 10));
    }
    panel.setPosition(S::MinPower, image[21]);
    panel.setPosition(S::SysAmp, be16(image, 25));
    return true;
}

bool StorePanel850(PanelModel& panel, std::span<std::uint8_t> image) {
    if (image.size() < kImageSize) return false;
    // Bits that this function does not set keep their stored values until flags is written back to
    // byte 37.
    std::uint8_t flags = image[37];

    putBit(flags, 4, panel.isChecked(C::SoftStart));

    // Pulse limits in units of 8/49 us: upper at 0-1, lower at 2-3.
    long long upper, lower;
    // NB and SSR each set their own bit but leave the other bit as stored; only the last branch
    // clears both. With both boxes checked, the NB limits are stored.
    if (panel.isChecked(C::NB)) {
        putBit(flags, 3, true);
        upper = 6431, lower = 2756; // 1050 / 450 us
    } else if (panel.isChecked(C::SSR)) {
        putBit(flags, 2, true);
        upper = 2878, lower = 796; // 470 / 130 us
    } else {
        putBit(flags, 2, false);
        putBit(flags, 3, false);
        switch (panel.position(S::PPM)) {
        case 0:
            upper = 15312, lower = 3062; // 2500 / 500 us
            break;
        case 1:
            upper = 12862, lower = 5512; // 2100 / 900 us
            break;
        default:
            upper = 11637, lower = 6737; // 1900 / 1100 us
            break;
        }
    }
    putBe16(image, 0, upper);
    putBe16(image, 2, lower);

    const int angle = panel.position(S::Angle);
    // The angle goes into both bytes 4 and 5, though LoadPanel850 reads only byte 4.
    image[4] = low8(angle);
    image[5] = low8(angle);

    // Goes through storeInversion, so bit 0 flips whenever bit 1 changes.
    storeInversion(flags, panel.isChecked(C::Inv));

    // With overload protection off, bytes 53 to 58 keep their stored values.
    if (panel.isChecked(C::OLpro)) {
        putBit(flags, 7, true);
        for (int i = 0; i < 6; ++i) {
            const double v = panel.editValue(kEdits[i]);
            image[53 + i] = i % 2 == 0 ? conv::percentToOverloadPwm(v) : conv::secondsToTime850(v);
        }
    } else {
        putBit(flags, 7, false);
    }

    // 0 clears bits 5 and 6, 1 sets only bit 6, and any other value sets both.
    const int lost = panel.lostPpm();
    putBit(flags, 5, lost != 0 && lost != 1);
    putBit(flags, 6, lost != 0);
    image[37] = flags;

    // Neutral -127 is stored as 1, 0 as 128, and 127 as 255.
    image[6] = low8(panel.position(S::Neutral) + 128);
    // Sensitivity fills the high nibble and clears the low one, so position 2 is stored as 0x30.
    image[12] = low8((panel.position(S::Sensi) + 1) * 16);

    // The four ParamSets, derived from the shown PWM power and damping and the dialog's
    // MinPower and SysAmp.
    const long long p = panel.position(S::PWM);
    // Kept as a real for the comparisons below and truncated for the stored bytes.
    const double minPower = panel.position(S::MinPower);
    const long long m = truncated(minPower);
    const long long a = truncated(panel.position(S::SysAmp));
    const long long d = panel.position(S::Damping);
    image[18] = low8(p);
    image[19] = low8(p);
    image[17] = low8(p);
    image[15] = low8(p - 20);
    image[20] = low8(m + 8);
    // MinPower fills four bytes: m + 8, m, m - 4 and m - 8, with the last two falling back to 1
    // when MinPower is not above 4 or 8. For example, m = 10 gives 18, 10, 6, 2 and m = 6 gives
    // 14, 6, 2, 1.
    image[21] = low8(m);
    image[22] = low8(minPower > 4 ? m - 4 : 1);
    image[23] = low8(minPower > 8 ? m - 8 : 1);
    // SysAmp and damping are written to all four sets, so the set that byte 38 bit 6 selects on
    // load reads back the same values either way.
    for (std::size_t at : {8, 25, 27, 29})
        putBe16(image, at, a);
    for (std::size_t at : {10, 39, 41, 43})
        putBe16(image, at, d);
    return true;
}

// ---- Family 855 ("UPL") ------------------------------------------------------------------

bool LoadPanelUpl(PanelModel& panel, std::span<const std::uint8_t> image) {
    if (image.size() < kImageSize) return false;
    PanelModel::Batch batch(panel);
    // For this family, UPF is always enabled and Default always disabled, whatever RecentServo
    // says.
    panel.setEnabled(ctl::UpfButton, true);
    panel.setEnabled(ctl::DefaultButton, false);
    panel.setChecked(C::UplInv, bit(image[37], 1));
    panel.setPosition(S::UplPWM, image[18]);
    panel.setPosition(S::UplProPTL, image[54]);
    return true;
}

bool StorePanelUpl(PanelModel& panel, std::span<std::uint8_t> image) {
    if (image.size() < kImageSize) return false;
    // Works directly on byte 37, so every bit other than 0 and 1 stays as stored.
    storeInversion(image[37], panel.isChecked(C::UplInv));
    image[18] = low8(panel.position(S::UplPWM));
    image[54] = low8(panel.position(S::UplProPTL));
    return true;
}

// ---- Family 438 --------------------------------------------------------------------------

bool LoadPanel438(PanelModel& panel, std::span<const std::uint8_t> image) {
    if (image.size() < kImage438Size) return false;
    PanelModel::Batch batch(panel);
    // Bit 0 is inversion, bit 4 NB, and bit 5 lost-PPM choice 1.
    const std::uint8_t flags = image[20];

    panel.setRange(S::Neutral, -14, 14);
    panel.setRange(S::Damping, 5, 100);
    panel.setVisible("ckSSR", false);
    panel.setVisible("vgchckbxCheckBox4", false);
    panel.setEnabled("ckOLpro", false);
    panel.setVisible("ckOLpro", false);
    panel.setEnabled(ctl::DefaultButton, false);
    panel.setEnabled(ctl::UpfButton, false);
    // Trims the lost-PPM list back to two items, undoing configureLostPpmFor850.
    if (panel.lostPpmItems().size() == 3) panel.removeLostPpmItem(2);
    for (E e : {E::L1Time, E::L2Time, E::L3Time})
        panel.setEditMaximum(e, 19.6);
    panel.setRange(S::Angle, 130, 255);

    // Byte 4 holds neutral plus 240, so 240 shows as 0, 226 as -14 and 254 as 14.
    panel.setPosition(S::Neutral, image[4] - 240);
    panel.setPosition(S::Angle, image[9]);
    panel.setPosition(S::Damping, image[1]);
    panel.setRange(S::PWM, 1, panel.maximum(S::PWM));
    panel.setPosition(S::PWM, image[6]);

    const std::uint8_t sensi = image[2];
    // The thresholds sit on the values StorePanel438 writes (14, 28, 52, 78), so each stored value
    // maps back to its position. For example, a byte of 20 shows as 1.
    panel.setPosition(S::Sensi, sensi <= 14 ? 0 : sensi <= 28 ? 1 : sensi <= 52 ? 2 : 3);
    // Any byte 10 of 10 or less shows as on. The encoder writes only 10 or 255.
    panel.setChecked(C::SoftStart, image[10] <= 10);

    panel.setChecked(C::Inv, bit(flags, 0));
    // Only the NB mode can be shown; SSR is always off for this family.
    panel.showSrModes(bit(flags, 4), false);
    panel.setLostPpm(bit(flags, 5) ? 1 : 0);

    // Overload protection is always on for this family and cannot be switched off.
    panel.setChecked(C::OLpro, true);
    panel.setEnabled("vgchckbxCheckBox5", false);
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t b = image[12 + i];
        panel.setEditValue(kEdits[i],
                           i % 2 == 0 ? conv::overloadPwmToPercent(b) : conv::time438ToSeconds(b));
        panel.setEditEnabled(kEdits[i], true);
    }

    panel.setPosition(S::MinPower, image[7]);
    panel.setPosition(S::SysAmp, image[0]);
    return true;
}

bool StorePanel438(PanelModel& panel, std::span<std::uint8_t> image) {
    if (image.size() < kImage438Size) return false;
    const int angle = panel.position(S::Angle);
    image[9] = low8(angle);
    image[8] = low8(angle);

    const int neutral = panel.position(S::Neutral);
    // Byte 4 holds neutral plus 240 and byte 5 neutral plus 47, so neutral -14 gives 226 and 33.
    image[4] = low8(neutral + 240);
    image[5] = low8(neutral + 47);

    // SysAmp and MinPower are truncated; the other positions are stored as they are.
    image[0] = low8(truncated(panel.position(S::SysAmp)));
    image[1] = low8(panel.position(S::Damping));
    image[6] = low8(panel.position(S::PWM));
    image[7] = low8(truncated(panel.position(S::MinPower)));

    static constexpr std::uint8_t kSensitivity[] = {14, 28, 52};
    const int sensi = panel.position(S::Sensi);
    // A position outside 0 to 2 stores 78, which LoadPanel438 shows as 3.
    image[2] = sensi >= 0 && sensi <= 2 ? kSensitivity[sensi] : 78;

    image[10] = panel.isChecked(C::SoftStart) ? 10 : 255;

    std::uint8_t flags = image[20];
    putBit(flags, 0, panel.isChecked(C::Inv));
    // The FUTABA SR model box and its visible twin are one value here, so the model box
    // already follows the visible one.
    putBit(flags, 4, panel.isChecked(C::NB));
    // Any lost-PPM choice other than 1 clears bit 5.
    putBit(flags, 5, panel.lostPpm() == 1);
    image[20] = flags;

    for (int i = 0; i < 6; ++i) {
        const double v = panel.editValue(kEdits[i]);
        image[12 + i] = i % 2 == 0 ? conv::percentToOverloadPwm(v) : conv::secondsToTime438(v);
    }
    return true;
}

} // namespace servo
