#include "core/Programmer.h"

namespace servo {

Programmer::Programmer(ProgrammerPorts ports)
    : ports_(ports), blocks_(link_, ports.clock),
      attachment_(link_, ports.hid, blocks_, ports.pane, ports.timer, shell_) {
    ports_.hid.setEvents({
        [this](const HidDeviceInfo& info) { attachment_.jv1Arrival(info); },
        [this] { attachment_.jv1DeviceUnplug(); },
    });
}

Programmer::~Programmer() {
    ports_.hid.setEvents({});
}

void Programmer::FormCreate() {
    shell_.ShowConnection(false);
    shell_.ShowConnection(false);
    ports_.pane.clear();
    shell_.resetIdentityLabels();
    AppendLog(kVersionLine);
    link_.QueryToggle = false;
}

void Programmer::tmr1Timer() {
    // The servo poll runs here.
}

} // namespace servo
