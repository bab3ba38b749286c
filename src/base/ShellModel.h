// What the core shows on the main window outside the parameter panel: the servo's identity on
// the pages that show it, the connection indicator and the active parameter page. The window
// draws it (labels, pictures, the page stack); the core changes it. One observer is told after
// every change.
#pragma once

#include <functional>
#include <string>

namespace servo {

// The pages of the parameter panel: "AAS", "ANS", "9806" and "UPL".
enum class PanelPage { Aas, Ans, P9806, Upl };

// What one page's identity labels show, as read from the servo: the name with its padding
// blanks, the date "year/month/day", the firmware version. An empty field shows its label's
// bare prefix.
struct IdentityText {
    std::string name;
    std::string manufactured;
    std::string firmware;
    bool operator==(const IdentityText&) const = default;
};

class ShellModel {
public:
    // Where the shown indicator picture stands.
    static constexpr int kIndicatorLeft = 16;

    std::function<void()> onChanged;

    // The identity on page "AAS" (servos of family 850 and 438, and whatever Read reads) or
    // on page "UPL" (a family-855 servo the poll finds). Other pages show none.
    const IdentityText& identity(PanelPage page) const {
        return page == PanelPage::Upl ? upl_ : aas_;
    }
    void showName(PanelPage page, std::string name) { set(&IdentityText::name, page, name); }
    void showManufactured(PanelPage page, std::string date) {
        set(&IdentityText::manufactured, page, date);
    }
    void showFirmware(PanelPage page, std::string version) {
        set(&IdentityText::firmware, page, version);
    }
    // Both pages back to their bare prefixes.
    void clearIdentity() {
        aas_ = upl_ = {};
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

    // The active page of the parameter panel.
    void setPage(PanelPage page) {
        page_ = page;
        changed();
    }
    PanelPage page() const { return page_; }

private:
    void changed() {
        if (onChanged) onChanged();
    }
    void set(std::string IdentityText::*field, PanelPage page, std::string& text) {
        (page == PanelPage::Upl ? upl_ : aas_).*field = std::move(text);
        changed();
    }

    IdentityText aas_;
    IdentityText upl_;
    bool connected_ = false;
    int connLeft_ = 16;   // as designed
    int noConnLeft_ = 40; // as designed
    PanelPage page_ = PanelPage::Aas;
};

} // namespace servo
