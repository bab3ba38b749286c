// The device flags shared by every device operation. One instance for the program,
// touched only on the GUI thread.
#pragma once

#include "base/Ports.h"

#include <cstdint>
#include <memory>
#include <string>

namespace servo {

// The kind of servo on the adapter.
using ServoFamily = std::int32_t;
namespace family {
constexpr ServoFamily None = 0;
constexpr ServoFamily F850 = 850;
constexpr ServoFamily F855 = 855; // "UPL"
constexpr ServoFamily F438 = 438;
constexpr ServoFamily F760 = 760;
} // namespace family

// A servo name without the blanks that pad a short one ("*" is stored as a blank too).
inline std::string TrimmedName(std::string name) {
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// The servo on the adapter, as the poll and Read found it.
struct ServoIdentity {
    ServoFamily family = family::None;
    std::string name;         // as stored, at most 8 characters, padding blanks included
    std::string manufactured; // "year/month/day"
    std::string firmware;     // "V010100", or "V0105" for family 438
    std::string trimmedName() const { return TrimmedName(name); }
    // The main window's page that shows it: family 855 has its own.
    const char* page() const { return family == family::F855 ? "UPL" : "AAS"; }
};

struct LinkState {
    std::unique_ptr<HidDevice> Adapter; // the held adapter, or empty
    bool AdapterCheckedOut = false;     // an adapter is held
    bool AdapterReady = false;          // first contact succeeded
    bool AdapterAnnounced = false;      // "Adapter plug-in!" was logged
    bool PollBusy = false;              // a poll tick is under way, or the last one failed
    bool ServoPresent = false;          // the last answered tick found a known servo
    bool ServoWasPresent = false;       // ServoPresent at the end of the tick before
    bool QueryToggle = false;           // which query length the poll sends next
    ServoFamily Family = family::None;
    bool RecentServo = false; // a family-850 servo made on or after 1 May 2020
    std::string ServoName;    // the name last read, at most 8 characters
};

} // namespace servo
