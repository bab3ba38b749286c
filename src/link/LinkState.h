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

// The servo on the adapter, as the main window shows it.
struct ServoIdentity {
    ServoFamily family = family::None;
    std::string name;         // without the padding blanks
    std::string manufactured; // "year/month/day"
    std::string firmware;     // "V010100", or "V0105" for family 438
    // The main window's page that shows it: family 855 has its own.
    const char* page() const { return family == family::F855 ? "UPL" : "AAS"; }
};

// A name as the labels show it: the blanks that pad a short name are dropped.
inline std::string ShownName(std::string name) {
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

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
    // The name, manufacture date and firmware the poll or Read found; the window shows them
    // as the identity labels. Its family is not kept here: identity() takes Family.
    ServoIdentity Shown;

    ServoIdentity identity() const {
        ServoIdentity id = Shown;
        id.family = Family;
        return id;
    }
};

} // namespace servo
