// Whose values the parameter panel shows: the servo's (read, written, restored, or loaded by
// the poll), a file's, a preview's, or those of a servo that has gone. It keeps the values the
// panel held when they were loaded, so it can tell which controls the user has changed since
// and not yet written.
#pragma once

#include "link/LinkState.h"

#include <map>
#include <string>
#include <vector>

namespace servo {

class PanelModel;

class PanelSource {
public:
    enum class Kind {
        Start,   // the form's starting values; nothing loaded yet
        Servo,   // the servo's own values
        File,    // a parameter file's values, not yet written
        Preview, // a family's panel shown from an empty image: no servo's values
        Gone,    // values of a servo that has been pulled out
        Stale,   // values the servo no longer holds: a file was written to it since
    };

    explicit PanelSource(PanelModel& panel);
    PanelSource(const PanelSource&) = delete;
    PanelSource& operator=(const PanelSource&) = delete;

    // The panel now shows the servo's values: after Read, Write, the read-back after Default
    // and the poll's loading of a newly found servo.
    void servoLoaded(const std::string& servoName);
    // The panel shows a file's values; storedName is the servo name kept in the file (empty
    // when the file keeps none).
    void fileLoaded(const std::string& fileName, const std::string& storedName);
    void previewShown();
    // The servo whose values are shown has gone; a file's values or a preview stay as they are.
    void servoGone();
    // An encrypted file's bytes were written to the servo, past the panel: whatever the panel
    // shows (a preview aside), the servo no longer holds it.
    void servoOverwritten();

    Kind kind() const { return kind_; }
    bool isPreview() const { return kind_ == Kind::Preview; }

    // The user controls whose values differ from those loaded, sorted by name.
    std::vector<std::string> changedControls() const;
    // Changed values that would be lost on exit: a preview's never count.
    bool hasUnwrittenChanges() const;

    // One short line for the window. `link` gives the attached servo, whose name a file's
    // stored name is compared with.
    std::string statusText(const LinkState& link) const;

    // The question asked when the program closes with unwritten changes.
    std::string exitQuestion() const;

private:
    friend class PanelModel; // takes the starting values once it is built
    void loaded(Kind kind);

    PanelModel& panel_;
    Kind kind_ = Kind::Start;
    std::string servoName_;
    std::string fileName_;
    std::string storedName_;
    std::map<std::string, double> loadedValues_;
};

} // namespace servo
