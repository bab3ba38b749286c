// What an operation came to, returned beside the line it logs in the message pane, so that a
// front end other than the window never reads the pane back.
#pragma once

namespace servo {

enum class Outcome {
    Done,      // the operation finished
    NoDevice,  // no adapter, or no servo on it
    Refused,   // the adapter, the servo or its bootloader refused or failed
    BadInput,  // a bad file or value; nothing was sent for it
    Cancelled, // the user stopped it (a dialog cancelled, a warning answered No)
};

constexpr const char* describe(Outcome outcome) {
    switch (outcome) {
    case Outcome::Done:
        return "done";
    case Outcome::NoDevice:
        return "no adapter or servo";
    case Outcome::Refused:
        return "refused by the device";
    case Outcome::BadInput:
        return "bad input or file";
    case Outcome::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

} // namespace servo
