// The parameter panel without a window: every value the codecs read and write, the ranges,
// enabled and visible states the decoders configure, the label texts, and the rules that
// run when the user moves a visible control. The view draws this model and forwards user
// changes to it; controls are named by the form's own names.
#pragma once

#include "link/LinkState.h"
#include "params/PanelSource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servo {

// Names of the controls other parts of the program touch directly.
namespace ctl {
inline constexpr const char* DefaultButton = "vgcrnrbtnCornerButton9";
inline constexpr const char* UpfButton = "vgcrnrbtnCornerButton5";
inline constexpr const char* LostPpmList = "vghdcmbtxtbxHudComboTextBox1";
} // namespace ctl

class PanelModel {
public:
    // Integer sliders. Each one on page "AAS" has a hidden model control (rztr...) and a
    // visible twin (vgtrckbr...) that always hold the same value; rztrPPM has no twin.
    enum class Slider {
        PPM,       // rztrPPM
        Angle,     // rztrAngle / vgtrckbrAngle
        Neutral,   // rztrNeutral / vgtrckbrNeutral
        PWM,       // rztrPWM / vgtrckbrPWM
        Damping,   // rztrDamping / vgtrckbrDamping
        Sensi,     // rztrSensi / vgtrckbrSensi
        UplPWM,    // rztr3 (page "UPL")
        UplProPTL, // rztr2 (page "UPL")
        MinPower,  // tb_min (advanced power dialog)
        SysAmp,    // tb_samp (advanced power dialog)
    };
    // Check boxes; the first five have a visible twin vgchckbxCheckBox1..5.
    enum class Check { SoftStart, Inv, NB, SSR, OLpro, UplInv };
    // Overload spin edits.
    enum class Edit { L1PWM, L1Time, L2PWM, L2Time, L3PWM, L3Time };

    static constexpr int kSliderCount = 10;
    static constexpr int kCheckCount = 6;
    static constexpr int kEditCount = 6;

    // The model starts with the form's ranges and values and the labels of page "AAS"
    // showing them. `link` supplies Family (FUTABA SR rule) and RecentServo (the family-850
    // decoder); it must outlive the model.
    explicit PanelModel(const LinkState& link);
    PanelModel(const PanelModel&) = delete;
    PanelModel& operator=(const PanelModel&) = delete;

    const LinkState& link() const { return link_; }

    // ---- Observation ------------------------------------------------------------------

    // Called once after every operation that changed anything (a user change, a whole
    // decode, a single program-side setter outside a Batch).
    std::function<void()> onChanged;

    // Groups several changes into one onChanged call; nests.
    class Batch {
    public:
        explicit Batch(PanelModel& model) : model_(model) { ++model_.batchDepth_; }
        ~Batch() { model_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PanelModel& model_;
    };

    // ---- Lookups by control name -------------------------------------------------------

    bool isKnown(std::string_view name) const;
    // Sliders and edits: their value; the lost-PPM list: the selected index; check
    // boxes: 1 or 0. Empty for labels, buttons and unknown names.
    std::optional<double> value(std::string_view name) const;
    std::optional<bool> checked(std::string_view name) const;
    std::optional<std::string> label(std::string_view name) const;
    std::optional<bool> enabled(std::string_view name) const;
    std::optional<bool> visible(std::string_view name) const;
    std::optional<std::vector<std::string>> items(std::string_view name) const;
    // Minimum and maximum of a slider or spin edit.
    std::optional<std::pair<double, double>> range(std::string_view name) const;
    // Every known name, sorted.
    std::vector<std::string> names() const;
    // The controls the user can change that hold a value (sliders, check boxes, spin edits,
    // the list), sorted.
    std::vector<std::string> userValueNames() const;

    // Whose values the panel shows, and which of them the user has changed since.
    PanelSource& source() { return source_; }
    const PanelSource& source() const { return source_; }
    // Tells the observer that something it draws changed (the panel's source).
    void touch() { changed(); }

    // ---- User-side operations ----------------------------------------------------------

    enum class UserResult {
        Done,        // the change was applied (or the control already held the value)
        Ignored,     // the control is disabled or hidden, or the value is out of a list
        NotSettable, // a label, a button or a hidden model control
        Unknown,     // no control of that name
    };
    // The user sets a visible control: a slider or spin edit to a number, a check box to
    // non-zero (on) or zero (off), the lost-PPM list to an item index.
    UserResult userSet(std::string_view name, double value);

    // The same operations by role, for a view that wires its widgets directly.
    void userMoveSlider(Slider slider, double value); // visible twin, rztr3, rztr2, tb_*
    void userSetSoftStart(bool on);                   // vgchckbxCheckBox1
    void userSetInversion(bool on);                   // vgchckbxCheckBox2
    void userSetFutabaSR(bool on);                    // vgchckbxCheckBox3, with the interlock
    void userSetSanwaSR(bool on);                     // vgchckbxCheckBox4, with the interlock
    void userSetOverload(bool on);                    // vgchckbxCheckBox5
    void userSetUplInversion(bool on);                // ck1
    void userSetEdit(Edit edit, double value);        // clamped to the edit's range
    void userSetLostPpm(int index);                   // ignored outside the list

    // ---- Program-side access (codecs, poll, Read) --------------------------------------

    int position(Slider s) const { return sliders_[idx(s)].pos; }
    int minimum(Slider s) const { return sliders_[idx(s)].min; }
    int maximum(Slider s) const { return sliders_[idx(s)].max; }
    // Clamps into the range; a change runs the slider's label rule.
    void setPosition(Slider s, long long value);
    // Keeps max >= min; a value moved by the new range runs the label rule.
    void setRange(Slider s, int min, int max);

    bool isChecked(Check c) const { return checks_[idx(c)]; }
    // Model box and visible twin together, without the user-side rules.
    void setChecked(Check c, bool on);

    double editValue(Edit e) const { return edits_[idx(e)].value; }
    double editMaximum(Edit e) const { return edits_[idx(e)].max; }
    // A program-set value is kept as given, even outside the range the user may type.
    void setEditValue(Edit e, double value);
    void setEditMaximum(Edit e, double max);
    void setEditEnabled(Edit e, bool on);

    int lostPpm() const { return lostPpm_; }
    void setLostPpm(int index);
    const std::vector<std::string>& lostPpmItems() const { return lostPpmItems_; }
    void appendLostPpmItem(const std::string& text);
    void removeLostPpmItem(std::size_t index);

    // Shows both SR modes as a decoder found them: no refusal, no travel rescale; each
    // mode's boxes enabled only while the other is off; lbl1 as the modes require.
    void showSrModes(bool futaba, bool sanwa);

    // Enabled and visible states by name; false for unknown names.
    bool setEnabled(std::string_view name, bool on);
    bool setVisible(std::string_view name, bool on);

private:
    enum class Kind { Slider, Check, Edit, List, Label, Button };
    struct Entry {
        Kind kind;
        int index;
        bool user; // a control the user can change (not a hidden model control)
        bool enabled;
        bool visible;
    };
    struct SliderState {
        int pos, min, max;
    };
    struct EditState {
        double value, min, max;
    };
    enum class Label { L1, L2, L3, L4, L5, L6, L12, L13, MinPower, SysAmp, Count };

    template <class E> static constexpr std::size_t idx(E e) { return static_cast<std::size_t>(e); }

    const Entry* find(std::string_view name) const;
    Entry* find(std::string_view name);
    void add(const char* name, Kind kind, int index, bool user, bool visible = true,
             bool enabled = true);
    void changed();
    void endBatch();
    void runLabelRule(Slider s);
    void setLabel(Label l, std::string text);
    std::string presetText() const;
    void rescaleTravel(long double factor);

    const LinkState& link_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::array<SliderState, kSliderCount> sliders_{};
    std::array<bool, kCheckCount> checks_{};
    std::array<EditState, kEditCount> edits_{};
    std::vector<std::string> lostPpmItems_;
    int lostPpm_ = 0;
    std::array<std::string, static_cast<std::size_t>(Label::Count)> labels_;
    int batchDepth_ = 0;
    bool dirty_ = false;
    PanelSource source_{*this}; // last: takes the starting values of everything above
};

} // namespace servo
