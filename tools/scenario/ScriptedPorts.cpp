/*
 * Answers each dialog from the front of a scripted queue, records what the program asked, and
 * collects error notices with the scenario folder taken out of their texts. Each dialog method
 * first stores its input (filter index, warning text or question) and then calls take. take runs
 * the opened hook, then compares the head of the queue with the dialog's kind. On a match it pops
 * the answer, calls tick once per queued tick, runs unplug if asked, and returns the answer. On a
 * mismatch it returns nothing, and unless loose is set it keeps only the first miss in error.
 */
#include "ScriptedPorts.h"

namespace servo::scenario {

const char* ScriptedDialogs::kindName(Kind kind) {
    switch (kind) {
    case Kind::Open:
        return "open";
    case Kind::Save:
        return "save";
    case Kind::Exit:
        return "exit";
    default:
        return "warning";
    }
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(Kind kind, const char* what) {
    // The dialog's event loop delivers the device events that were waiting.
    if (opened) opened();
    if (answers.empty() || answers.front().kind != kind) {
        if (loose) return std::nullopt;
        if (!error)
            error = std::string("the program opened ") + what + " with no `answer " +
                    kindName(kind) + "` queued" +
                    (answers.empty()
                         ? std::string()
                         : std::string(" (next answer: ") + kindName(answers.front().kind) + ")");
        return std::nullopt;
    }
    Answer a = answers.front();
    answers.pop_front();
    // The answer is popped before the ticks fire, so a dialog opened from inside a tick is matched
    // against the next queued answer, not this one.
    for (int i = 0; i < a.ticks; ++i)
        if (tick) tick();
    if (a.unplug && unplug) unplug();
    return a;
}

std::optional<std::string> ScriptedDialogs::openFile(const std::string&, int filterIndex) {
    lastFilter[0] = filterIndex;
    auto a = take(Kind::Open, "an open dialog");
    // A cancel answer (no path) and a missing answer both come back empty, so the program sees a
    // cancelled dialog either way.
    return a ? a->path : std::nullopt;
}

std::optional<std::string> ScriptedDialogs::saveFile(const std::string&, int filterIndex) {
    lastFilter[1] = filterIndex;
    auto a = take(Kind::Save, "a save dialog");
    return a ? a->path : std::nullopt;
}

bool ScriptedDialogs::askFirmwareWarning(const std::string& text, int, int) {
    lastWarning = text;
    if (warningShown) warningShown(text);
    auto a = take(Kind::Warning, "the firmware-model warning");
    // With no answer queued, the warning counts as No.
    return a && a->yes;
}

bool ScriptedDialogs::askExit(const std::string& question) {
    lastExitQuestion = question;
    auto a = take(Kind::Exit, "the exit question");
    return a && a->yes;
}

void ScriptedDialogs::showAdvancedPower(int dx, int dy) {
    if (advancedPower) advancedPower(dx, dy);
}

void ScriptedNotice::showError(const std::string&, const std::string& text) {
    std::string shown = text;
    // The empty check matters because find("") matches at 0 on every pass, which would loop
    // forever; otherwise every occurrence of the folder is erased.
    for (std::size_t at; !folder.empty() && (at = shown.find(folder)) != std::string::npos;)
        shown.erase(at, folder.size());
    texts.push_back(shown);
}

} // namespace servo::scenario
