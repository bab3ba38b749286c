/*
 * Maps plain parameter names to panel controls for families with a panel, formats each control's
 * value as text and applies typed text as a user change. Every write goes through
 * PanelModel::userSet, so a refusal or clamp comes from the panel itself; when userSet does not
 * report Done, unavailable() tells why from the control's visibility and name. Numbers are parsed
 * strictly and converted to the control's scale by controlValue, and PlainNumberText converts
 * back. The SR mode reads two model boxes but writes two visible ones.
 */
#include "params/PlainParams.h"

#include "base/Ascii.h"
#include "params/Conversions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace servo {
namespace {

using K = PlainKind;

// Page "AAS" (families 850 and 438), in the order the page lays them out.
constexpr PlainParam kAas[] = {
    {"travel", K::Whole, "vgtrckbrAngle", ""},
    {"neutral", K::Whole, "vgtrckbrNeutral", ""},
    {"pwm-power", K::Percent255, "vgtrckbrPWM", "%"},
    {"damping", K::Whole, "vgtrckbrDamping", ""},
    {"sensitivity", K::Sensitivity, "vgtrckbrSensi", ""},
    {"soft-start", K::Switch, "vgchckbxCheckBox1", ""},
    {"inversion", K::Switch, "vgchckbxCheckBox2", ""},
    {"sr", K::SrMode, "vgchckbxCheckBox3", ""},
    {"lost-signal", K::LostSignal, ctl::LostPpmList, ""},
    {"overload", K::Switch, "vgchckbxCheckBox5", ""},
    {"level1-pwm", K::Percent, "edtL1PWM", "%"},
    {"level1-time", K::Seconds, "edtL1Time", "S"},
    {"level2-pwm", K::Percent, "edtL2PWM", "%"},
    {"level2-time", K::Seconds, "edtL2Time", "S"},
    {"level3-pwm", K::Percent, "edtL3PWM", "%"},
    {"level3-time", K::Seconds, "edtL3Time", "S"},
};

// Page "UPL" (family 855).
constexpr PlainParam kUpl[] = {
    {"pwm-power", K::Percent255, "rztr3", "%"},
    {"proptl", K::Tenths, "rztr2", "s"},
    {"inversion", K::Switch, "ck1", ""},
};

// The visible SR boxes the user clicks; setSr and PlainText read the mode from the boxes "ckNB"
// and "ckSSR" instead, and turnOn checks that the matching one followed.
constexpr const char* kFutabaBox = "vgchckbxCheckBox3";
constexpr const char* kSanwaBox = "vgchckbxCheckBox4";

std::string oneDecimal(double v) {
    return fixedDecimals(v, 1);
}

std::string withUnit(const std::string& number, const char* unit) {
    // No blank before an empty unit: "200", but "78.4 %".
    return *unit ? number + " " + unit : number;
}

// Lower case without blanks, "-" and "_", so "Keep Position", "keep-position" and
// "KEEP_POSITION" compare equal.
std::string folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_') out += asciiLower(c);
    return out;
}

// Strips only spaces at both ends: "  Keep Position " gives "Keep Position"; a string of spaces
// gives empty.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A decimal number, optionally followed by blanks and the unit (any letter case). Whole
// numbers only when `whole`.
std::optional<double> parseNumber(std::string_view text, const char* unit, bool whole) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    const std::string u = unit;
    // The tail is compared folded, so unit "S" also matches "1.5 s"; blanks before the unit are
    // removed after it.
    if (!u.empty() && s.size() >= u.size() && folded(s.substr(s.size() - u.size())) == folded(u)) {
        s.resize(s.size() - u.size());
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
    }
    // Only an optional sign, digits and, unless whole, one point pass; at least one digit is
    // needed, so "+" and "." fail while ".5" passes.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            digits = true;
        } else if (s[i] == '.' && !point && !whole) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    const auto v = parseDecimal(s);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<bool> parseSwitch(std::string_view text) {
    const std::string f = folded(text);
    if (f == "on" || f == "1" || f == "yes" || f == "true") return true;
    if (f == "off" || f == "0" || f == "no" || f == "false") return false;
    return std::nullopt;
}

// The slider position or edit value a typed number stands for.
double controlValue(PlainKind kind, double typed) {
    switch (kind) {
    case K::Percent255:
        // Worked: 78.4 % gives 78.4 * 255 / 100 = 199.92, rounded by conv::roundEven to slider
        // position 200; Tenths turns 1.5 s into 15.
        return static_cast<double>(conv::roundEven(static_cast<long double>(typed) * 255 / 100));
    case K::Tenths:
        return static_cast<double>(conv::roundEven(static_cast<long double>(typed) * 10));
    default:
        return typed;
    }
}

PlainSetOutcome unavailable(const PanelModel& panel, const PlainParam& p) {
    // Checked in this order: a hidden or unknown control is not offered, a level setting is taken
    // to depend on overload, and anything else is reported as disabled.
    if (!panel.visible(p.control).value_or(false))
        return {PlainSetResult::Refused, std::string(p.name) + " is not offered for this servo"};
    if (std::string_view(p.name).starts_with("level"))
        return {PlainSetResult::Refused,
                std::string(p.name) + " can be changed only while overload is on"};
    return {PlainSetResult::Refused,
            std::string(p.name) + " cannot be changed for this servo; the panel has it disabled"};
}

PlainSetOutcome setNumber(PanelModel& panel, const PlainParam& p, std::string_view value) {
    const bool whole = p.kind == K::Whole;
    const auto typed = parseNumber(value, p.unit, whole);
    if (!typed) {
        std::string want = whole ? "a whole number" : "a number";
        if (*p.unit) want += std::string(" (in ") + p.unit + ")";
        return {PlainSetResult::BadValue,
                std::string(p.name) + " takes " + want + ", not \"" + std::string(value) + "\""};
    }
    const double target = controlValue(p.kind, *typed);
    // The range is read before the write so a target beyond it can be reported as Clamped with the
    // value the panel took; pwm-power 120 is position 306 against a 0..255 slider.
    const auto range = panel.range(p.control);
    if (panel.userSet(p.control, target) != PanelModel::UserResult::Done)
        return unavailable(panel, p);
    if (range && (target < range->first || target > range->second)) {
        return {PlainSetResult::Clamped, std::string(p.name) + " " + std::string(value) +
                                             " is out of range; the panel took " +
                                             PlainText(panel, p)};
    }
    return {PlainSetResult::Done, {}};
}

PlainSetOutcome setSr(PanelModel& panel, const PlainParam& p, std::string_view value) {
    // Folded, so "Futaba" and "FUTABA" both match, and messages quote the folded form.
    const std::string want = folded(value);
    const bool futaba = panel.checked("ckNB").value_or(false);
    const bool sanwa = panel.checked("ckSSR").value_or(false);
    auto refusedWhile = [&](const char* other) {
        return PlainSetOutcome{PlainSetResult::Refused, "sr=" + want + " is refused while " +
                                                            other + " is on; set sr=off first"};
    };
    auto turnOn = [&](const char* box, const char* model) -> PlainSetOutcome {
        if (panel.userSet(box, 1) != PanelModel::UserResult::Done)
            return {PlainSetResult::Refused, "sr=" + want + " is not offered for this servo"};
        // After ticking the visible box the model flag must have followed; otherwise the panel
        // turned the request down.
        if (!panel.checked(model).value_or(false))
            return {PlainSetResult::Refused, "sr=" + want + " was refused by the panel"};
        return {PlainSetResult::Done, {}};
    };
    if (want == "off") {
        // Clears whichever mode is on through its visible box; userSet results are ignored and off
        // always reports Done.
        if (futaba) panel.userSet(kFutabaBox, 0);
        if (sanwa) panel.userSet(kSanwaBox, 0);
        return {PlainSetResult::Done, {}};
    }
    if (want == "futaba") {
        // Asking for the mode already on succeeds without a write; asking for the other one while
        // one is on is refused, keeping the two modes exclusive.
        if (futaba) return {PlainSetResult::Done, {}};
        if (sanwa) return refusedWhile("SANWA SR");
        return turnOn(kFutabaBox, "ckNB");
    }
    if (want == "sanwa") {
        if (sanwa) return {PlainSetResult::Done, {}};
        if (futaba) return refusedWhile("FUTABA SR");
        return turnOn(kSanwaBox, "ckSSR");
    }
    return {PlainSetResult::BadValue, std::string(p.name) + " takes off, futaba or sanwa, not \"" +
                                          std::string(value) + "\""};
}

PlainSetOutcome setNamed(PanelModel& panel, const PlainParam& p, std::string_view value,
                         const std::vector<std::string>& names) {
    const std::string want = folded(value);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The list is built while scanning, so a match returns early with it unused; with names A,
        // B, C it ends as "A, B or C".
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
        if (folded(names[i]) != want) continue;
        // The index in names is the control value, so names must be in the order of the control's
        // entries.
        if (panel.userSet(p.control, static_cast<double>(i)) != PanelModel::UserResult::Done)
            return unavailable(panel, p);
        return {PlainSetResult::Done, {}};
    }
    return {PlainSetResult::BadValue,
            std::string(p.name) + " takes " + list + ", not \"" + std::string(value) + "\""};
}

std::vector<std::string> lostSignalNames(const PanelModel& panel, const PlainParam& p) {
    std::vector<std::string> names;
    // A control without items yields no names, and then every lost-signal value is a BadValue.
    for (const auto& item : panel.items(p.control).value_or(std::vector<std::string>{}))
        names.push_back(trimmed(item));
    return names;
}

} // namespace

// Families 850 and 438 share the AAS page; any other code, 760 included, gets an empty span, so
// FindPlainParam returns nullptr.
std::span<const PlainParam> PlainParamsOf(ServoFamily family) {
    switch (family) {
    case family::F850:
    case family::F438:
        return kAas;
    case family::F855:
        return kUpl;
    default:
        return {};
    }
}

const PlainParam* FindPlainParam(ServoFamily family, std::string_view name) {
    // Names match exactly and case-sensitively, unlike values.
    for (const auto& p : PlainParamsOf(family))
        if (name == p.name) return &p;
    return nullptr;
}

std::string PlainNumberText(const PanelModel& panel, const PlainParam& p) {
    const double v = panel.value(p.control).value_or(0);
    switch (p.kind) {
    case K::Whole:
        // Whole truncates toward zero; a control that reports nothing shows as 0.
        return std::to_string(static_cast<int>(v));
    case K::Percent255:
        // Inverse of controlValue: position 200 shows as 200 * 100 / 255 = 78.43, so "78.4".
        return oneDecimal(v * 100.0 / 255.0);
    case K::Tenths:
        return oneDecimal(v * 0.1);
    case K::Percent:
    case K::Seconds:
        return oneDecimal(v);
    default:
        return {};
    }
}

std::string PlainText(const PanelModel& panel, const PlainParam& p) {
    switch (p.kind) {
    case K::Sensitivity: {
        const int v = static_cast<int>(panel.value(p.control).value_or(0));
        return conv::sensitivityName(v);
    }
    case K::Switch:
        return panel.checked(p.control).value_or(false) ? "on" : "off";
    case K::SrMode:
        if (panel.checked("ckNB").value_or(false)) return "futaba";
        if (panel.checked("ckSSR").value_or(false)) return "sanwa";
        return "off";
    case K::LostSignal: {
        const auto names = lostSignalNames(panel, p);
        const auto i = static_cast<std::size_t>(panel.value(p.control).value_or(0));
        // An index past the list, or a list the panel does not report, shows as empty.
        return i < names.size() ? names[i] : std::string{};
    }
    default:
        return withUnit(PlainNumberText(panel, p), p.unit);
    }
}

PlainSetOutcome SetPlain(PanelModel& panel, const PlainParam& p, std::string_view value) {
    switch (p.kind) {
    case K::Switch: {
        const auto on = parseSwitch(value);
        if (!on)
            return {PlainSetResult::BadValue,
                    std::string(p.name) + " takes on or off, not \"" + std::string(value) + "\""};
        // Any accepted spelling becomes 1 or 0 on the check box.
        if (panel.userSet(p.control, *on ? 1 : 0) != PanelModel::UserResult::Done)
            return unavailable(panel, p);
        return {PlainSetResult::Done, {}};
    }
    case K::SrMode:
        return setSr(panel, p, value);
    case K::Sensitivity:
        return setNamed(panel, p, value,
                        {std::begin(conv::kSensitivityNames), std::end(conv::kSensitivityNames)});
    case K::LostSignal:
        return setNamed(panel, p, value, lostSignalNames(panel, p));
    default:
        return setNumber(panel, p, value);
    }
}

} // namespace servo
