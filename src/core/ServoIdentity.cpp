#include "core/ServoIdentity.h"

namespace servo {
namespace {

std::string withoutPrefix(const std::string& label, const char* prefix) {
    const std::string p = prefix;
    return label.rfind(p, 0) == 0 ? label.substr(p.size()) : label;
}

} // namespace

ServoIdentity IdentityShown(const LinkState& link, const ShellModel& shell) {
    // Family 855 has its own page with its own three labels.
    const bool upl = link.Family == family::F855;
    ServoIdentity id;
    id.family = link.Family;
    id.page = upl ? "UPL" : "AAS";
    id.name =
        withoutPrefix(shell.label(upl ? "cxlbl5" : "cxlblServoName"), ShellModel::kNamePrefix);
    // A name shorter than its eight stored bytes is padded with "*", which shows as blanks.
    id.name.erase(id.name.find_last_not_of(' ') + 1);
    id.manufactured =
        withoutPrefix(shell.label(upl ? "cxlbl6" : "cxlblManuf"), ShellModel::kManufPrefix);
    id.firmware = withoutPrefix(shell.label(upl ? "cxlbl7" : "cxlblFirm"), ShellModel::kFirmPrefix);
    return id;
}

} // namespace servo
