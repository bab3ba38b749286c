/*
 * Builds the program's behaviour from parts that share one LinkState, one ShellModel, one
 * PanelModel and the ports, and joins them with lambdas that call back into this object. Members
 * are constructed in declaration order, so parts built later, such as blocks_, attachment_ and
 * operations_, take references to link_, panel_ and image_ that already exist. The device events
 * are hooked up at the end of construction and cleared in the destructor, so the controller never
 * calls into a destroyed Programmer.
 */
#include "core/Programmer.h"

namespace servo {

Programmer::Programmer(ProgrammerPorts ports)
    : ports_(ports), blocks_(link_, ports.clock),
      attachment_(link_, ports.hid, blocks_, ports.pane, ports.timer, shell_,
                  [this] { panel_.source().servoGone(); }),
      poll_(
          link_, blocks_, ports.pane, shell_, ports.clock,
          [this](ServoFamily f, std::span<const std::uint8_t> image) { LoadPanel(f, image); },
          [this] { panel_.source().servoGone(); }),
      files_(ParamFilesPorts{link_, panel_, shell_, ports.pane, ports.files, ports.notice,
                             ports.clock, ports.settings},
             image_),
      backups_(ports.backups, ports.notice),
      operations_(OperationPorts{
          image_, link_, blocks_, panel_, shell_, ports.pane, ports.clock, ports.dialogs,
          [this](ServoFamily f, std::span<const std::uint8_t> image) { LoadPanel(f, image); },
          [this](const std::uint8_t* bytes, unsigned n) { files_.WriteConfigFile(bytes, n); },
          [this](std::uint8_t* destination) { return files_.ReadConfigFile(destination); },
          ports.settings.text("words", "access"),
          [this](std::span<const std::uint8_t> fresh) {
              // An empty span means the block the link read last is saved; otherwise the given
              // bytes are saved under the link's family and servo name.
              if (fresh.empty())
                  backups_.saveLast(link_);
              else
                  backups_.saveBlock(link_.Family, link_.ServoName, fresh);
          }}),
      firmware_(link_, blocks_, ports.timer, ports.pane, ports.files, ports.dialogs, ports.random,
                ports.progress, ports.clock, ports.settings,
                [this](bool shift) { operations_.imgReadClick(shift); }) {
    // The firmware update's backup hook saves the link's last block, just as an empty span does
    // above.
    firmware_.setBackup([this] { backups_.saveLast(link_); });
    // The handlers, in order: adapter arrival, unplug and denied access.
    ports_.hid.setEvents({
        [this](const HidDeviceInfo& info) {
            // Reports sent while handling an arrival are named "attach" in the trace for as long
            // as op lives.
            TraceOperation op("attach");
            attachment_.jv1Arrival(info);
        },
        [this] { attachment_.jv1DeviceUnplug(); },
        [this](const HidDeviceInfo& info) { attachment_.AdapterDenied(info); },
    });
}

Programmer::~Programmer() {
    // An empty set of events leaves the controller with no callbacks into this object.
    ports_.hid.setEvents({});
}

void Programmer::start() {
    shell_.ShowConnection(false);
    shell_.ShowConnection(false);
    ports_.pane.clear();
    shell_.clearIdentity();
    AppendLog(kVersionLine);
    link_.QueryToggle = false;
}

ServoIdentity Programmer::identity() const {
    // A family-855 servo is shown on page Upl; every other family is shown on page Aas.
    const bool upl = link_.Family == family::F855;
    const IdentityText& shown = shell_.identity(upl ? PanelPage::Upl : PanelPage::Aas);
    ServoIdentity id{link_.Family, shown.name, shown.manufactured, shown.firmware};
    // Read shows the version of a family-855 servo on page "AAS" only.
    if (upl && id.firmware.empty()) id.firmware = shell_.identity(PanelPage::Aas).firmware;
    return id;
}

bool Programmer::mayClose() {
    const PanelSource& source = panel_.source();
    // Short-circuit: the exit question is asked only when there are unwritten changes.
    return !source.hasUnwrittenChanges() || ports_.dialogs.askExit(source.exitQuestion());
}

void Programmer::pollTick() {
    TraceOperation op("poll");
    poll_.tmr1Timer();
}

void Programmer::LoadPanel(ServoFamily family, std::span<const std::uint8_t> image) {
    const FamilyLayout* layout = familyLayout(family);
    // Families with no layout or no decoder are ignored, so nothing is remembered or shown for
    // them.
    if (!layout || !layout->decode) return;
    // The block is remembered for backups before the panel decodes it.
    backups_.remember(family, link_.ServoName, image);
    // The family-855 loader also disables Default, as the poll and Read require.
    layout->decode(panel_, image);
    panel_.source().servoLoaded(link_.ServoName);
}

} // namespace servo
