/*
 * Implements the windowless panel model. Every control name maps through entries_ to a kind and an
 * index into the slider, check, edit or label state, so twins such as rztrAngle and vgtrckbrAngle
 * share one value. Program-side setters clamp, rerun the slider's label rule and call changed().
 * User-side operations wrap those setters in a Batch, mark the model dirty and add the SR
 * interlocks, so the observer redraws once per user action, even a refused one. Notification runs
 * through batchDepth_ and dirty_: onChanged fires only when the outermost Batch closes with a
 * change pending.
 */
#include "params/PanelModel.h"

#include "base/Ascii.h"
#include "params/Conversions.h"

#include <algorithm>
#include <cmath>

namespace servo {

namespace {

constexpr const char* kFutabaRange = "PPM Range: 450~1050 us";
constexpr const char* kSanwaRange = "PPM Range: 130~470 us";
constexpr const char* kPresetRanges[] = {"PPM Range: 500~2500 us", "PPM Range: 900~2100 us",
                                         "PPM Range: 1100~1900 us"};

// value x 100 / 255 with one decimal, as the PWM labels show it.
std::string percentText(int value) {
    // Example: value 100 gives 39.2156..., shown as 39.2; 255 gives 100.0.
    return fixedDecimals(value * 100.0 / 255.0, 1);
}

} // namespace

// Ranges and values are filled before any label rule runs, because runLabelRule reads position()
// and presetText() reads the PPM slider.
PanelModel::PanelModel(const LinkState& link) : link_(link) {
    // Form values: {position, min, max}.
    sliders_[idx(Slider::PPM)] = {0, 0, 2};
    sliders_[idx(Slider::Angle)] = {19, 1, 255};
    sliders_[idx(Slider::Neutral)] = {0, -127, 127};
    sliders_[idx(Slider::PWM)] = {100, 1, 255};
    sliders_[idx(Slider::Damping)] = {50, 50, 600};
    sliders_[idx(Slider::Sensi)] = {1, 0, 3};
    sliders_[idx(Slider::UplPWM)] = {101, 2, 255};
    sliders_[idx(Slider::UplProPTL)] = {64, 0, 255};
    sliders_[idx(Slider::MinPower)] = {1, 1, 255};
    sliders_[idx(Slider::SysAmp)] = {6, 6, 255};

    // {value, min, max}; the maximum limits what the user types.
    edits_[idx(Edit::L1PWM)] = {60, 1, 100};
    edits_[idx(Edit::L1Time)] = {1.5, 0, 25.5};
    edits_[idx(Edit::L2PWM)] = {40, 1, 100};
    edits_[idx(Edit::L2Time)] = {5, 0, 25.5};
    edits_[idx(Edit::L3PWM)] = {29, 1, 100};
    edits_[idx(Edit::L3Time)] = {10.5, 0, 25.5};

    lostPpmItems_ = {"   Release", "   Keep Position", "   Go Neutral Position"};

    const auto S = Kind::Slider;
    // Hidden model controls are added with user false, so userSet answers NotSettable for them;
    // rztrPPM also has no twin, so the PPM preset is never set by the user.
    add("rztrPPM", S, idx(Slider::PPM), false, false);
    add("rztrAngle", S, idx(Slider::Angle), false, false);
    add("vgtrckbrAngle", S, idx(Slider::Angle), true);
    add("rztrNeutral", S, idx(Slider::Neutral), false, false);
    add("vgtrckbrNeutral", S, idx(Slider::Neutral), true);
    add("rztrPWM", S, idx(Slider::PWM), false, false);
    add("vgtrckbrPWM", S, idx(Slider::PWM), true);
    add("rztrDamping", S, idx(Slider::Damping), false, false);
    add("vgtrckbrDamping", S, idx(Slider::Damping), true);
    add("rztrSensi", S, idx(Slider::Sensi), false, false);
    add("vgtrckbrSensi", S, idx(Slider::Sensi), true);
    add("rztr3", S, idx(Slider::UplPWM), true);
    add("rztr2", S, idx(Slider::UplProPTL), true);
    add("tb_min", S, idx(Slider::MinPower), true);
    add("tb_samp", S, idx(Slider::SysAmp), true);

    const auto C = Kind::Check;
    add("ckSoftStart", C, idx(Check::SoftStart), false, false);
    add("vgchckbxCheckBox1", C, idx(Check::SoftStart), true);
    add("ckInv", C, idx(Check::Inv), false, false);
    add("vgchckbxCheckBox2", C, idx(Check::Inv), true);
    add("ckNB", C, idx(Check::NB), false, false);
    add("vgchckbxCheckBox3", C, idx(Check::NB), true);
    add("ckSSR", C, idx(Check::SSR), false, false);
    add("vgchckbxCheckBox4", C, idx(Check::SSR), true);
    add("ckOLpro", C, idx(Check::OLpro), false, false);
    add("vgchckbxCheckBox5", C, idx(Check::OLpro), true);
    add("ck1", C, idx(Check::UplInv), true);

    const auto E = Kind::Edit;
    // The spin edits start disabled; userSetOverload enables them together with the overload box.
    add("edtL1PWM", E, idx(Edit::L1PWM), true, true, false);
    add("edtL1Time", E, idx(Edit::L1Time), true, true, false);
    add("edtL2PWM", E, idx(Edit::L2PWM), true, true, false);
    add("edtL2Time", E, idx(Edit::L2Time), true, true, false);
    add("edtL3PWM", E, idx(Edit::L3PWM), true, true, false);
    add("edtL3Time", E, idx(Edit::L3Time), true, true, false);

    // The list's index is unused: value() and items() read lostPpm_ and lostPpmItems_ directly.
    add(ctl::LostPpmList, Kind::List, 0, true);

    const auto L = Kind::Label;
    // lbl1 starts hidden; it is still given its PPM range text by runLabelRule and showSrModes.
    add("lbl1", L, idx(Label::L1), false, false);
    add("lbl2", L, idx(Label::L2), false);
    add("lbl3", L, idx(Label::L3), false);
    add("lbl4", L, idx(Label::L4), false);
    add("lbl5", L, idx(Label::L5), false);
    add("lbl6", L, idx(Label::L6), false);
    add("lbl12", L, idx(Label::L12), false);
    add("lbl13", L, idx(Label::L13), false);
    add("vglblLabel1", L, idx(Label::MinPower), false);
    add("vglblLabel2", L, idx(Label::SysAmp), false);

    // Buttons carry only enabled and visible states; the index only keeps the two entries
    // distinct.
    add(ctl::DefaultButton, Kind::Button, 0, false);
    add(ctl::UpfButton, Kind::Button, 1, false);

    // Page "AAS" shows its starting values; the "UPL" page and the dialog keep their form
    // texts until their sliders first change.
    for (Slider s :
         {Slider::PPM, Slider::Angle, Slider::PWM, Slider::Damping, Slider::Sensi, Slider::Neutral})
        runLabelRule(s);
    labels_[idx(Label::L12)] = "ProPTL:";
    labels_[idx(Label::L13)] = "PWM Power:";
    labels_[idx(Label::MinPower)] = "MinPower:";
    labels_[idx(Label::SysAmp)] = "SysAmp:";
    // dirty_ is cleared on both sides of source_.loaded, so the model leaves construction with no
    // pending change, whatever the label rules and that call marked.
    dirty_ = false;
    source_.loaded(PanelSource::Kind::Start);
    dirty_ = false;
}

void PanelModel::add(const char* name, Kind kind, int index, bool user, bool visible,
                     bool enabled) {
    // emplace keeps the first entry when a name is added twice.
    entries_.emplace(name, Entry{kind, index, user, enabled, visible});
}

const PanelModel::Entry* PanelModel::find(std::string_view name) const {
    // entries_ uses std::less<>, so a string_view is looked up without building a std::string.
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

PanelModel::Entry* PanelModel::find(std::string_view name) {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

// ---- Notification ------------------------------------------------------------------------

void PanelModel::changed() {
    // Outside any Batch this opens and closes a one-level batch itself, so a lone setter notifies
    // at once; inside a Batch it only marks the change.
    dirty_ = true;
    if (batchDepth_ == 0) {
        ++batchDepth_;
        endBatch();
    }
}

void PanelModel::endBatch() {
    // Example: a Batch raises depth to 1, two setters mark dirty_, and ~Batch brings depth to 0
    // and fires onChanged once; a nested Batch's close stops at depth 1.
    if (--batchDepth_ > 0 || !dirty_) return;
    dirty_ = false;
    if (onChanged) onChanged();
}

// ---- Lookups -----------------------------------------------------------------------------

bool PanelModel::isKnown(std::string_view name) const {
    return find(name) != nullptr;
}

std::optional<double> PanelModel::value(std::string_view name) const {
    const Entry* e = find(name);
    if (!e) return std::nullopt;
    switch (e->kind) {
    case Kind::Slider:
        return sliders_[e->index].pos;
    case Kind::Edit:
        return edits_[e->index].value;
    case Kind::List:
        // The list answers with the selected index, which is -1 once every item has been removed.
        return lostPpm_;
    case Kind::Check:
        return checks_[e->index] ? 1.0 : 0.0;
    default:
        return std::nullopt;
    }
}

std::optional<bool> PanelModel::checked(std::string_view name) const {
    const Entry* e = find(name);
    if (!e || e->kind != Kind::Check) return std::nullopt;
    return checks_[e->index];
}

std::optional<std::string> PanelModel::label(std::string_view name) const {
    const Entry* e = find(name);
    if (!e || e->kind != Kind::Label) return std::nullopt;
    return labels_[e->index];
}

std::optional<bool> PanelModel::enabled(std::string_view name) const {
    const Entry* e = find(name);
    if (!e) return std::nullopt;
    return e->enabled;
}

std::optional<bool> PanelModel::visible(std::string_view name) const {
    const Entry* e = find(name);
    if (!e) return std::nullopt;
    return e->visible;
}

std::optional<std::vector<std::string>> PanelModel::items(std::string_view name) const {
    const Entry* e = find(name);
    if (!e || e->kind != Kind::List) return std::nullopt;
    return lostPpmItems_;
}

std::optional<std::pair<double, double>> PanelModel::range(std::string_view name) const {
    const Entry* e = find(name);
    if (!e) return std::nullopt;
    if (e->kind == Kind::Slider)
        return std::pair<double, double>(sliders_[e->index].min, sliders_[e->index].max);
    if (e->kind == Kind::Edit) return std::pair(edits_[e->index].min, edits_[e->index].max);
    return std::nullopt;
}

std::vector<std::string> PanelModel::userValueNames() const {
    std::vector<std::string> out;
    // entries_ is an ordered map, so the names come out sorted; labels and buttons are dropped
    // even if they are flagged as user controls.
    for (const auto& [name, e] : entries_)
        if (e.user && e.kind != Kind::Label && e.kind != Kind::Button) out.push_back(name);
    return out;
}

std::vector<std::string> PanelModel::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_)
        out.push_back(name);
    return out;
}

// ---- Program-side setters ----------------------------------------------------------------

void PanelModel::setPosition(Slider s, long long value) {
    SliderState& st = sliders_[idx(s)];
    // The clamp runs in long long before narrowing, so a huge value cannot overflow int; Angle 300
    // becomes 255.
    const int v = static_cast<int>(std::clamp<long long>(value, st.min, st.max));
    // An unchanged position neither reruns the label nor notifies.
    if (v == st.pos) return;
    st.pos = v;
    runLabelRule(s);
    changed();
}

void PanelModel::setRange(Slider s, int min, int max) {
    SliderState& st = sliders_[idx(s)];
    // A maximum below the minimum is raised to it: setRange(Angle, 10, 5) gives 10..10.
    max = std::max(max, min);
    if (st.min == min && st.max == max) return;
    st.min = min;
    st.max = max;
    const int v = std::clamp(st.pos, min, max);
    if (v != st.pos) {
        st.pos = v;
        runLabelRule(s);
    }
    // Notifies even when the position stayed, since the range itself changed.
    changed();
}

void PanelModel::setChecked(Check c, bool on) {
    if (checks_[idx(c)] == on) return;
    checks_[idx(c)] = on;
    changed();
}

void PanelModel::setEditValue(Edit e, double value) {
    // Exact comparison, no clamp: the program may store a value outside the user's range.
    if (edits_[idx(e)].value == value) return;
    edits_[idx(e)].value = value;
    changed();
}

void PanelModel::setEditMaximum(Edit e, double max) {
    // The value stays as it is: the maximum only limits what the user types.
    if (edits_[idx(e)].max == max) return;
    edits_[idx(e)].max = max;
    changed();
}

void PanelModel::setEditEnabled(Edit e, bool on) {
    static constexpr const char* kNames[] = {"edtL1PWM",  "edtL1Time", "edtL2PWM",
                                             "edtL2Time", "edtL3PWM",  "edtL3Time"};
    // The names follow the Edit enum's order; the array and the enum must stay aligned.
    setEnabled(kNames[idx(e)], on);
}

void PanelModel::setLostPpm(int index) {
    if (index == lostPpm_) return;
    lostPpm_ = index;
    changed();
}

void PanelModel::appendLostPpmItem(const std::string& text) {
    lostPpmItems_.push_back(text);
    changed();
}

void PanelModel::removeLostPpmItem(std::size_t index) {
    if (index >= lostPpmItems_.size()) return;
    lostPpmItems_.erase(lostPpmItems_.begin() + static_cast<std::ptrdiff_t>(index));
    // A list never selects past its end; the removed entry's selection falls to the last.
    const int count = static_cast<int>(lostPpmItems_.size());
    // Example: three items, item 2 selected, remove item 2: the selection falls to 1. An emptied
    // list leaves -1.
    if (lostPpm_ >= count) lostPpm_ = count - 1;
    changed();
}

bool PanelModel::setEnabled(std::string_view name, bool on) {
    Entry* e = find(name);
    if (!e) return false;
    if (e->enabled != on) {
        e->enabled = on;
        changed();
    }
    // Returns true for any known name, changed or not.
    return true;
}

bool PanelModel::setVisible(std::string_view name, bool on) {
    Entry* e = find(name);
    if (!e) return false;
    if (e->visible != on) {
        e->visible = on;
        changed();
    }
    return true;
}

void PanelModel::showSrModes(bool futaba, bool sanwa) {
    // One Batch, so the decoder's whole SR update yields one onChanged call.
    Batch batch(*this);
    setChecked(Check::SSR, sanwa);
    setChecked(Check::NB, futaba);
    setEnabled("ckNB", !sanwa);
    setEnabled("vgchckbxCheckBox3", !sanwa);
    setEnabled("ckSSR", !futaba);
    setEnabled("vgchckbxCheckBox4", !futaba);
    // FUTABA takes precedence for the label when both modes are given as on.
    setLabel(Label::L1, futaba ? kFutabaRange : sanwa ? kSanwaRange : presetText());
}

// ---- Labels ------------------------------------------------------------------------------

void PanelModel::setLabel(Label l, std::string text) {
    std::string& current = labels_[idx(l)];
    if (current == text) return;
    current = std::move(text);
    changed();
}

std::string PanelModel::presetText() const {
    const int preset = position(Slider::PPM);
    // Clamped because setRange may widen the PPM slider beyond the three presets.
    return kPresetRanges[std::clamp(preset, 0, 2)];
}

void PanelModel::runLabelRule(Slider s) {
    const int v = position(s);
    switch (s) {
    case Slider::PPM:
        setLabel(Label::L1, presetText());
        break;
    case Slider::Angle:
        setLabel(Label::L2, "Travel Range: " + std::to_string(v));
        break;
    case Slider::Neutral:
        setLabel(Label::L6, "Servo Neutral: " + std::to_string(v));
        break;
    case Slider::PWM:
        setLabel(Label::L3, "PWM Power: " + percentText(v) + " %");
        break;
    case Slider::Damping:
        setLabel(Label::L4, "Damping Factor: " + std::to_string(v));
        break;
    case Slider::Sensi:
        setLabel(Label::L5, std::string("Sensitivity: ") + conv::sensitivityName(v));
        break;
    case Slider::UplPWM:
        setLabel(Label::L13, "PWM Power: " + percentText(v) + " %");
        break;
    case Slider::UplProPTL:
        // Example: position 64 shows "ProPTL: 6.4 s".
        setLabel(Label::L12, "ProPTL: " + fixedDecimals(v * 0.1, 1) + " s");
        break;
    case Slider::MinPower:
        setLabel(Label::MinPower, "MinPower:  " + std::to_string(v));
        break;
    case Slider::SysAmp:
        setLabel(Label::SysAmp, "SysAmp:  " + std::to_string(v));
        break;
    }
}

// ---- User-side operations ----------------------------------------------------------------

void PanelModel::userMoveSlider(Slider slider, double value) {
    Batch batch(*this);
    // The view may have moved its widget already; a redraw puts it back to the model's value.
    dirty_ = true; // the view re-reads the model even when the value did not move
    // PPM has no visible twin, and NaN or infinity cannot be stepped, so both leave the position
    // unchanged.
    if (slider == Slider::PPM || !std::isfinite(value)) return;
    // The visible sliders step in whole numbers; the model takes the stepped value
    // truncated, which is the value itself.
    const long double stepped = conv::roundEven(value);
    // The bound keeps the cast to long long defined for huge finite values; setPosition then
    // clamps to the slider's range.
    const auto whole = static_cast<long long>(std::clamp(stepped, -1e9L, 1e9L));
    setPosition(slider, whole);
}

void PanelModel::userSetSoftStart(bool on) {
    Batch batch(*this);
    dirty_ = true;
    setChecked(Check::SoftStart, on);
}

void PanelModel::userSetInversion(bool on) {
    Batch batch(*this);
    dirty_ = true;
    setChecked(Check::Inv, on);
}

void PanelModel::userSetUplInversion(bool on) {
    Batch batch(*this);
    dirty_ = true;
    setChecked(Check::UplInv, on);
}

void PanelModel::rescaleTravel(long double factor) {
    // Example: Angle 19 with FUTABA on: 9.5 rounds to 10; turning it off gives 20, so on then off
    // need not restore the travel.
    const long double scaled = conv::roundEven(position(Slider::Angle) * factor);
    setPosition(Slider::Angle, static_cast<long long>(scaled));
}

void PanelModel::userSetFutabaSR(bool on) {
    Batch batch(*this);
    dirty_ = true; // a refused change must still redraw the box the user clicked
    // Setting the state the box already has changes nothing.
    if (on == isChecked(Check::NB)) return;
    if (link_.Family == family::F438) {
        // A plain flag for this family: travel and the PPM label stay.
        setChecked(Check::NB, on);
        return;
    }
    // Turning FUTABA on while SANWA is on is refused; turning it off is always allowed.
    if (on && isChecked(Check::SSR)) return; // the modes exclude each other
    setChecked(Check::NB, on);
    setEnabled("ckSSR", !on);
    setEnabled("vgchckbxCheckBox4", !on);
    setLabel(Label::L1, on ? kFutabaRange : presetText());
    // FUTABA halves the travel and undoing it doubles it, clamped to the Angle range.
    rescaleTravel(on ? 0.5L : 2.0L);
}

void PanelModel::userSetSanwaSR(bool on) {
    Batch batch(*this);
    dirty_ = true;
    if (on == isChecked(Check::SSR)) return;
    // Turning SANWA on while FUTABA is on is refused, as in userSetFutabaSR.
    if (on && isChecked(Check::NB)) return;
    setChecked(Check::SSR, on);
    setEnabled("ckNB", !on);
    setEnabled("vgchckbxCheckBox3", !on);
    setLabel(Label::L1, on ? kSanwaRange : presetText());
    // Example: Angle 19 x 100/247 = 7.69 rounds to 8; turning SANWA off gives 8 x 2.47 = 19.76,
    // rounded to 20.
    rescaleTravel(on ? 100.0L / 247.0L : 2.47L);
}

void PanelModel::userSetOverload(bool on) {
    Batch batch(*this);
    dirty_ = true;
    setChecked(Check::OLpro, on);
    // All six overload edits follow the box's state, one enabled flag each.
    for (int e = 0; e < kEditCount; ++e)
        setEditEnabled(static_cast<Edit>(e), on);
}

void PanelModel::userSetEdit(Edit edit, double value) {
    Batch batch(*this);
    dirty_ = true;
    if (!std::isfinite(value)) return;
    const EditState& st = edits_[idx(edit)];
    // Example: typing 30 into L1Time stores 25.5, its maximum.
    setEditValue(edit, std::clamp(value, st.min, st.max));
}

void PanelModel::userSetLostPpm(int index) {
    Batch batch(*this);
    dirty_ = true;
    // Indices outside the current items are ignored, but the view is still redrawn.
    if (index < 0 || index >= static_cast<int>(lostPpmItems_.size())) return;
    setLostPpm(index);
}

PanelModel::UserResult PanelModel::userSet(std::string_view name, double value) {
    const Entry* e = find(name);
    if (!e) return UserResult::Unknown;
    if (!e->user) return UserResult::NotSettable;
    // Disabled or hidden controls and non-finite values are refused before any rule runs, so
    // nothing is marked dirty.
    if (!e->enabled || !e->visible || !std::isfinite(value)) return UserResult::Ignored;
    // Any non-zero value turns a box on, including negative ones.
    const bool on = value != 0;
    switch (e->kind) {
    case Kind::Slider:
        userMoveSlider(static_cast<Slider>(e->index), value);
        return UserResult::Done;
    case Kind::Edit:
        userSetEdit(static_cast<Edit>(e->index), value);
        return UserResult::Done;
    case Kind::List: {
        const double i = std::trunc(value);
        // The index must be a whole number inside the list: 1.5 or 3 with three items is Ignored.
        if (i != value || i < 0 || i >= static_cast<double>(lostPpmItems_.size()))
            return UserResult::Ignored;
        userSetLostPpm(static_cast<int>(i));
        return UserResult::Done;
    }
    case Kind::Check:
        switch (static_cast<Check>(e->index)) {
        case Check::SoftStart:
            userSetSoftStart(on);
            break;
        case Check::Inv:
            userSetInversion(on);
            break;
        case Check::NB:
            userSetFutabaSR(on);
            break;
        case Check::SSR:
            userSetSanwaSR(on);
            break;
        case Check::OLpro:
            userSetOverload(on);
            break;
        case Check::UplInv:
            userSetUplInversion(on);
            break;
        }
        // Done is returned even when an SR interlock refused the change; the box then keeps its
        // old state.
        return UserResult::Done;
    default:
        // Labels and buttons are added as non-user entries, so they return NotSettable earlier;
        // this branch covers any other kind.
        return UserResult::NotSettable;
    }
}

} // namespace servo
