/*
 * Maps what a command comes to onto exit codes and error texts, and formats small values for the
 * text output. Results and JSON failures carry the same error texts, and finished() gets the last
 * word on the exit code once standard output has been flushed.
 */
#include "cli/Output.h"

#include <ostream>

namespace servo::cli {

// A cancel is the user's or the command line's No (the model warning), so it counts as refused.
int exitOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Done:
        return kDone;
    case Outcome::NoDevice:
        return kNoDevice;
    case Outcome::BadInput:
        return kBadInput;
    case Outcome::Refused:
    case Outcome::Cancelled:
        break;
    }
    // Refused and Cancelled both fall through to here, as does any value the switch does not name.
    return kRefused;
}

Result failure(int exit, const std::string& text) {
    // errors keeps the bare text, while toPrint carries it prefixed with the program's name for
    // standard error.
    return {exit, {text}, {"servoprog-cli: " + text}};
}

Json failureJson(int exit, const std::vector<std::string>& errors) {
    Json j;
    j.boolean("ok", false).num("exit", exit).add("errors", Json::strings(errors));
    return j;
}

// Fixed offsets: 0–3, 4–5 and 6–7 form the date, offset 8 (the dash) is skipped, and 9–10, 11–12
// and 13–14 form the time. A text shorter than 13 characters makes substr throw std::out_of_range.
std::string backupTime(const std::string& t) {
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(9, 2) +
           ":" + t.substr(11, 2) + ":" + t.substr(13, 2);
}

std::string familyText(ServoFamily f) {
    return std::to_string(f);
}

int finished(CliHost& host, int code) {
    // The flush comes before the check, so a write error on buffered text shows in the stream's
    // state.
    host.out.flush();
    if (host.out) return code;
    host.err << "servoprog-cli: cannot write to standard output\n" << std::flush;
    // A failure keeps its own code; only a success is turned into kBadInput.
    return code == kDone ? kBadInput : code;
}

} // namespace servo::cli
