// The servo's parameters under plain names ("travel", "pwm-power", ...) for front ends that
// name them in text: which control of the panel each one is, its value as the panel shows it,
// and a typed value applied as the user's change of that control, so the panel's ranges and
// the SR interlock hold as they do for clicks.
#pragma once

#include "link/LinkState.h"
#include "params/PanelModel.h"

#include <span>
#include <string>
#include <string_view>

namespace servo {

enum class PlainKind {
    Whole,       // a slider shown as its whole-number value
    Percent255,  // a slider 0..255 shown as a percentage of 255, one decimal
    Tenths,      // a slider in tenths of a second, shown in seconds, one decimal
    Sensitivity, // the sensitivity slider, shown by its level name
    Switch,      // a check box: on or off
    SrMode,      // the FUTABA SR and SANWA SR boxes together: off, futaba or sanwa
    LostSignal,  // the lost-PPM list, shown by its entry
    Percent,     // an overload PWM spin edit, percent, one decimal
    Seconds,     // an overload time spin edit, seconds, one decimal
};

struct PlainParam {
    const char* name;
    PlainKind kind;
    const char* control; // the visible control the user changes (SrMode: the FUTABA SR box)
    const char* unit;    // as the panel shows it after the number: "%", "S", "s" or ""
};

// The family's parameters in the panel's order; empty for a family without a panel.
std::span<const PlainParam> PlainParamsOf(ServoFamily family);
// The parameter of that name for the family, or nullptr.
const PlainParam* FindPlainParam(ServoFamily family, std::string_view name);

// The value as the panel shows it, unit included: "200", "-5", "78.4 %", "High", "on",
// "futaba", "Keep Position", "1.5 S", "3.0 s".
std::string PlainText(const PanelModel& panel, const PlainParam& param);
// The number of a numeric kind as shown, without its unit ("78.4"); empty for the others.
std::string PlainNumberText(const PanelModel& panel, const PlainParam& param);

enum class PlainSetResult {
    Done,     // applied as given
    Clamped,  // outside the control's range: the control took its nearest bound
    BadValue, // not a value of this parameter
    Refused,  // the panel does not take it now: disabled, hidden, or the other SR mode is on
};
struct PlainSetOutcome {
    PlainSetResult result;
    std::string why; // for everything but Done: what happened, in words
};
// Applies a typed value as the user's change of the parameter's control. Numbers may carry the
// parameter's unit ("78.4%", "1.5 S"); switches take on/off, 1/0, yes/no, true/false; the
// named kinds take their names in any letter case, with "-" or "_" for blanks.
PlainSetOutcome SetPlain(PanelModel& panel, const PlainParam& param, std::string_view value);

} // namespace servo
