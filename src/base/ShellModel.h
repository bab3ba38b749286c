// What the core shows on the main window outside the parameter panel: the identity labels,
// the connection indicator and the active parameter page. The window draws it; the core
// changes it. One observer is told after every change.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace servo {

class ShellModel {
public:
    // Label prefixes of the servo's identity.
    static constexpr const char* kNamePrefix = "Servo Name: ";
    static constexpr const char* kManufPrefix = "Manufacture: ";
    static constexpr const char* kFirmPrefix = "Firmware: ";
    // Where the shown indicator picture stands.
    static constexpr int kIndicatorLeft = 16;

    ShellModel() { resetIdentityLabels(); }

    std::function<void()> onChanged;

    // The six identity labels: cxlblServoName, cxlblManuf, cxlblFirm on the page "AAS" and
    // cxlbl5, cxlbl6, cxlbl7 on the page "UPL".
    void setLabel(const std::string& name, const std::string& text) {
        labels_[name] = text;
        changed();
    }
    std::string label(const std::string& name) const {
        auto it = labels_.find(name);
        return it == labels_.end() ? std::string{} : it->second;
    }
    void resetIdentityLabels() {
        labels_["cxlblServoName"] = labels_["cxlbl5"] = kNamePrefix;
        labels_["cxlblManuf"] = labels_["cxlbl6"] = kManufPrefix;
        labels_["cxlblFirm"] = labels_["cxlbl7"] = kFirmPrefix;
        changed();
    }

    // The connection indicator: the shown picture moves to left 16.
    void ShowConnection(bool connected) {
        connected_ = connected;
        (connected ? connLeft_ : noConnLeft_) = kIndicatorLeft;
        changed();
    }
    bool connected() const { return connected_; }
    int connLeft() const { return connLeft_; }
    int noConnLeft() const { return noConnLeft_; }

    // The active page of the parameter panel: cxtbsht1 "AAS", cxtbsht2 "ANS", cxtbsht3
    // "9806" or cxtbsht4 "UPL".
    void setPage(const std::string& page) {
        page_ = page;
        changed();
    }
    const std::string& page() const { return page_; }

private:
    void changed() {
        if (onChanged) onChanged();
    }

    std::map<std::string, std::string> labels_;
    bool connected_ = false;
    int connLeft_ = 16;   // as designed
    int noConnLeft_ = 40; // as designed
    std::string page_ = "cxtbsht1";
};

} // namespace servo
