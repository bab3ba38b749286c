// The identity of the servo on the adapter as the main window shows it: the family the poll
// found and the name, manufacture date and firmware labels of that family's page.
#pragma once

#include "base/ShellModel.h"
#include "link/LinkState.h"

#include <string>

namespace servo {

struct ServoIdentity {
    ServoFamily family = family::None;
    std::string page;         // "AAS" or "UPL"
    std::string name;         // without the label's prefix and the padding blanks
    std::string manufactured; // "year/month/day"
    std::string firmware;     // "V010100", or "V0105" for family 438
};

ServoIdentity IdentityShown(const LinkState& link, const ShellModel& shell);

} // namespace servo
