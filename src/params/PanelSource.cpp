/*
 * Tracks whose values the parameter panel shows and which of them the user has changed since they
 * were loaded. Each load call records its names, then loaded() sets the kind, snapshots every user
 * value the panel reports and touches the panel so it redraws; servoGone and servoOverwritten only
 * change the kind. The status line and the exit question are built from the kind and the count
 * changedControls returns.
 */
#include "params/PanelSource.h"

#include "params/PanelModel.h"

namespace servo {
namespace {

// "1 changed value", "2 changed values".
std::string changedValues(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " changed value" : " changed values");
}

} // namespace

PanelSource::PanelSource(PanelModel& panel) : panel_(panel) {}

// The three load calls end here, so this must run once the new values are in the panel; otherwise
// the snapshot holds the old ones and every reloaded control counts as changed.
void PanelSource::loaded(Kind kind) {
    kind_ = kind;
    loadedValues_.clear();
    for (const std::string& name : panel_.userValueNames())
        if (auto v = panel_.value(name)) loadedValues_[name] = *v;
    panel_.touch();
}

void PanelSource::servoLoaded(const std::string& servoName) {
    servoName_ = servoName;
    fileName_.clear();
    storedName_.clear();
    loaded(Kind::Servo);
}

void PanelSource::fileLoaded(const std::string& fileName, const std::string& storedName) {
    fileName_ = fileName;
    storedName_ = storedName;
    loaded(Kind::File);
}

void PanelSource::previewShown() {
    fileName_.clear();
    storedName_.clear();
    loaded(Kind::Preview);
}

void PanelSource::servoGone() {
    // Only a servo's own values go with it; every other kind keeps its kind.
    if (kind_ != Kind::Servo) return;
    // The values stay, and so do the user's changes to them.
    kind_ = Kind::Gone;
    panel_.touch();
}

void PanelSource::servoOverwritten() {
    // Every kind but Preview becomes Stale, Start and Gone included.
    if (kind_ == Kind::Preview) return;
    kind_ = Kind::Stale;
    panel_.touch();
}

std::vector<std::string> PanelSource::changedControls() const {
    std::vector<std::string> out;
    for (const auto& [name, was] : loadedValues_) {
        const auto now = panel_.value(name);
        // A control that no longer reports a value is not counted; the map yields the names in
        // sorted order.
        if (now && *now != was) out.push_back(name);
    }
    return out;
}

bool PanelSource::hasUnwrittenChanges() const {
    return kind_ != Kind::Preview && !changedControls().empty();
}

std::string PanelSource::statusText(const LinkState& link) const {
    const std::size_t changed = changedControls().size();
    const std::string servo = TrimmedName(servoName_);
    std::string text;
    switch (kind_) {
    case Kind::Start:
        text = "Panel: starting values, no servo read yet";
        break;
    case Kind::Servo:
        text = servo.empty() ? "Panel: the servo's values" : "Panel: values of servo " + servo;
        break;
    case Kind::File: {
        text = "Panel: values from file " + fileName_;
        const std::string stored = TrimmedName(storedName_);
        const std::string attached = TrimmedName(link.ServoName);
        if (!stored.empty() && !attached.empty() && link.AdapterReady && stored != attached)
            text += ", saved from servo " + stored + ", not " + attached;
        break;
    }
    case Kind::Preview:
        return "Panel: a preview, not a servo's values";
    case Kind::Gone:
        text = servo.empty() ? "Panel: values of a servo that has gone"
                             : "Panel: values of servo " + servo + ", which has gone";
        break;
    case Kind::Stale:
        text = "Panel: not what the servo holds, a file was written to it; read the servo";
        break;
    }
    // Preview returned early, so its count is never shown; 3 changes add "; 3 changed values not
    // yet written".
    if (changed > 0) text += "; " + changedValues(changed) + " not yet written";
    return text;
}

std::string PanelSource::exitQuestion() const {
    const std::size_t n = changedControls().size();
    return "The panel has " + changedValues(n) +
           " not yet written to a servo. Close the program and lose " + (n == 1 ? "it?" : "them?");
}

} // namespace servo
