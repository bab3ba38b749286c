#include "link/Attachment.h"

#include "link/Commands.h"

#include <array>

namespace servo {

void AdapterAttachment::jv1Arrival(const HidDeviceInfo& device) {
    if (device.vendor != kAdapterVendor || device.product != kAdapterProduct) return;
    // A held adapter stays held; the steps below run again for it.
    if (!link_.Adapter) link_.Adapter = hid_.checkOut(kAdapterVendor, kAdapterProduct);
    if (link_.Adapter) {
        link_.AdapterCheckedOut = true;
        AttachAdapter();
        link_.ServoWasPresent = false;
        link_.ServoPresent = false;
    } else {
        link_.AdapterCheckedOut = false;
        ResetServoInfo();
        timer_.setEnabled(false);
    }
}

void AdapterAttachment::AttachAdapter() {
    if (!InitAdapter()) {
        link_.AdapterAnnounced = false;
        return;
    }
    link_.AdapterAnnounced = true;
    link_.AdapterReady = true;
    pane_.clear();
    pane_.appendLine("Info:" + link_.Adapter->productString());
    pane_.appendLine("Adapter plug-in!");
    shell_.ShowConnection(link_.AdapterReady);
    timer_.setEnabled(true);
}

bool AdapterAttachment::InitAdapter() {
    // The transfers' results are not looked at: byte 0 of the block decides, and a failed
    // read leaves the buffer as it was.
    std::array<std::uint8_t, cmd::ConfigLength> config{};
    blocks_.ReadBlock(cmd::AdapterConfigRead, cmd::ConfigReadAddress, cmd::ConfigLength,
                      config.data());
    if (config[0] != 0) return config[0] == 1;
    // Not set up yet: write the block back once and look again.
    blocks_.WriteBlock(cmd::AdapterConfigWrite, cmd::ConfigWriteAddress, cmd::ConfigLength,
                       config.data());
    blocks_.ReadBlock(cmd::AdapterConfigRead, cmd::ConfigReadAddress, cmd::ConfigLength,
                      config.data());
    if (config[0] != 1) return false;
    pane_.appendLine("Initial read parameter!");
    return true;
}

void AdapterAttachment::ResetServoInfo() {
    link_.AdapterReady = false;
    shell_.ShowConnection(false);
    if (link_.AdapterAnnounced) pane_.appendLine("Adapter remove!");
    link_.ServoWasPresent = false;
    link_.ServoPresent = false;
    shell_.clearIdentity();
}

void AdapterAttachment::jv1DeviceUnplug() {
    link_.AdapterReady = false;
    timer_.setEnabled(false);
    link_.AdapterCheckedOut = false;
    link_.Adapter.reset();
    ResetServoInfo();
    if (servoGone_) servoGone_();
}

void AdapterAttachment::AdapterDenied(const HidDeviceInfo&) {
    // Every later arrival of the same adapter would fail the same way until the rule is in
    // place; one line is enough.
    if (deniedTold_) return;
    deniedTold_ = true;
    pane_.appendLine(kAdapterDeniedLine);
}

void AdapterAttachment::FormDestroy() {
    link_.Adapter.reset();
}

} // namespace servo
