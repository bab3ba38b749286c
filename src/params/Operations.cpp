#include "params/Operations.h"

#include "link/Commands.h"
#include "params/ParamImage.h"

#include <algorithm>
#include <array>

namespace servo {

namespace {
// Where the advanced power dialog opens, from the main window's top-left corner.
constexpr int kAdvancedDialogOffset = 50;
constexpr std::uint8_t kDefaultDone = 0xAA;
} // namespace

Outcome ServoOperations::imgReadClick(bool shift) {
    if (shift && !p_.accessWord.empty() &&
        p_.pane.visibleText().find(p_.accessWord) != std::string::npos) {
        p_.dialogs.showAdvancedPower(kAdvancedDialogOffset, kAdvancedDialogOffset);
        return Outcome::Done;
    }
    if (!p_.link.AdapterReady || p_.link.PollBusy) {
        log("Error 01:Please check connect of module!");
        return Outcome::NoDevice;
    }
    return readServo(shift, false);
}

Outcome ServoOperations::readServo(bool shift, bool quiet) {
    if (p_.link.Family == family::F438) {
        std::array<std::uint8_t, cmd::Image438Length> image{};
        if (!p_.blocks.ReadBlock(cmd::ServoRead, cmd::Image438Address, cmd::Image438Length,
                                 image.data())) {
            log("Error 03:Can't read parameter!");
            return Outcome::Refused;
        }
        p_.loadPanel(family::F438, image);
        if (quiet) return Outcome::Done;
        log("Success read parameter!");
        if (shift) {
            log("High Level Read Mode!");
            p_.writeConfigFile(image.data(),
                               static_cast<unsigned>(configImageLength(family::F438)));
        }
        return Outcome::Done;
    }
    return readFamilyFromQuery(shift, quiet);
}

Outcome ServoOperations::readFamilyFromQuery(bool shift, bool quiet) {
    std::array<std::uint8_t, 4> r{};
    const bool answered = p_.blocks.ReadBlock(cmd::ServoQuery, 0, 4, r.data());
    ServoFamily found = family::None;
    if (answered) {
        if (r[0] == 3 && r[2] == 1)
            found = family::F850;
        else if (r[0] == 2 && r[2] == 1)
            found = family::F760;
        else if (r[0] == 4)
            found = family::F855;
    }
    if (found == family::None) {
        log("Error 02:Please check connect of module!");
        p_.link.Family = family::None;
        p_.link.ServoName.clear();
        p_.shell.clearIdentity();
        return Outcome::NoDevice;
    }
    p_.link.Family = found;
    // Read shows what it reads on page "AAS", whatever the family.
    p_.shell.showFirmware(PanelPage::Aas, VersionText(r[1], r[2], r[3]));

    p_.clock.pause(kReportPauseMs);
    std::array<std::uint8_t, cmd::ImageLength> image{};
    if (!p_.blocks.ReadBlock(cmd::ServoRead, cmd::ImageAddress, cmd::ImageLength, image.data())) {
        log("Error 03:Can't read parameter!");
        return Outcome::Refused;
    }
    if (found == family::F760) return Outcome::Done; // read, never shown, nothing logged
    p_.link.ServoName = ServoNameFrom(&image[64]);
    if (found == family::F850) {
        p_.shell.showName(PanelPage::Aas, p_.link.ServoName);
        p_.shell.showManufactured(PanelPage::Aas, DateText(image[50] + 2000, image[49], image[48]));
        p_.link.RecentServo = CheckServoDate(image);
    } else {
        p_.link.RecentServo = false;
    }
    p_.loadPanel(found, image);
    if (quiet) return Outcome::Done;
    log("Success read parameter!");
    if (shift && found == family::F850) {
        log("High Level Read Mode!");
        p_.writeConfigFile(image.data(), static_cast<unsigned>(configImageLength(family::F850)));
    }
    return Outcome::Done;
}

Outcome ServoOperations::img5Click(bool shift) {
    if (!p_.link.AdapterReady || p_.link.Family == family::None || p_.link.PollBusy) {
        log("Error 05:Please check connect or module");
        return Outcome::NoDevice;
    }
    // A preview's values belong to no servo; neither they nor a file go out while it shows.
    if (p_.panel.source().isPreview()) {
        log(kPreviewRefusedLine);
        return Outcome::BadInput;
    }
    return shift ? writeFromFile() : writeFromPanel();
}

Outcome ServoOperations::writeFromPanel() {
    const FamilyLayout* layout = familyLayout(p_.link.Family);
    if (!layout) return Outcome::NoDevice; // Family holds only known codes
    std::array<std::uint8_t, kImageSize> work{};
    if (!p_.blocks.ReadBlock(cmd::ServoRead, layout->readAddress,
                             static_cast<std::uint16_t>(layout->imageLength), work.data())) {
        log("Error 04:Can't read parameter!");
        return Outcome::Refused;
    }
    backup(std::span(work.data(), layout->imageLength));
    ParamImage& image = p_.image;
    std::copy_n(work.begin(), layout->imageLength, image.begin());
    if (layout->encode) layout->encode(p_.panel, std::span(image.data(), layout->imageLength));
    if (!sendSharedImage()) {
        log("Error 06:Can't write parameter!");
        return Outcome::Refused;
    }
    // The servo now holds what the panel shows.
    p_.panel.source().servoLoaded(p_.link.ServoName);
    log("Success write parameter!");
    return Outcome::Done;
}

Outcome ServoOperations::writeFromFile() {
    log("High Level Write Mode!");
    if (const Outcome read = p_.readConfigFile(p_.image.data()); read != Outcome::Done) {
        log("Error 506:Can't write parameter!");
        return read;
    }
    backup();
    if (!sendSharedImage()) {
        log("Error 507:Can't write parameter!");
        return Outcome::Refused;
    }
    // The servo now holds the file's bytes, not what the panel shows.
    p_.panel.source().servoOverwritten();
    log("Success write parameter!");
    return Outcome::Done;
}

bool ServoOperations::sendSharedImage() {
    ParamImage& image = p_.image;
    // The poll may have run while a file dialog was open: the family is taken now.
    if (p_.link.Family == family::F438) {
        BuildParamFrame(image);
        return p_.blocks.WriteBlock(cmd::ServoWrite, cmd::Frame438Address, cmd::Frame438Length,
                                    image.data());
    }
    return p_.blocks.WriteBlock(cmd::ServoWrite, cmd::ImageAddress, cmd::ImageLength, image.data());
}

Outcome ServoOperations::vgcrnrbtnCornerButton9Click() {
    if (!p_.link.AdapterReady || p_.link.PollBusy) return Outcome::NoDevice;
    backup();
    std::uint8_t answer = 0;
    const bool done = p_.blocks.ReadBlock(cmd::ServoDefault, 0, 1, &answer);
    if (!done || answer != kDefaultDone) {
        log("Error! Can't set default!");
        return Outcome::Refused;
    }
    log("Success to default!");
    // The panel shows what the servo now holds, so that the next Write does not undo the
    // reset with the old values. The reset is done whatever that read-back finds.
    readServo(false, true);
    return Outcome::Done;
}

} // namespace servo
