// The Qt side of the dialog and progress ports: the firmware-model warning, the advanced power
// dialog, and a progress bar with the current step on the banner.
#pragma once

#include "base/Ports.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace servo::app {

class FirmwareWarningDialog;
class AdvancedPowerDialog;

// Places both dialogs relative to the main window's top-left corner.
class QtDialogs : public DialogPort {
public:
    QtDialogs(QWidget& mainWindow, FirmwareWarningDialog& warning,
              AdvancedPowerDialog& advancedPower)
        : main_(mainWindow), warning_(warning), advancedPower_(advancedPower) {}
    bool askFirmwareWarning(const std::string& text, int dx, int dy) override;
    void showAdvancedPower(int dx, int dy) override;
    bool askExit(const std::string& question) override;

private:
    QWidget& main_;
    FirmwareWarningDialog& warning_;
    AdvancedPowerDialog& advancedPower_;
};

// The work that reports progress runs inside its click handler, so every change is painted at
// once with repaint(); between reports only the window system's own events are handled
// (EventPump), and clicks cannot re-enter.
class QtProgress : public ProgressPort {
public:
    QtProgress(QProgressBar* bar, QLabel* step) : bar_(bar), step_(step) {}
    void progress(double fraction, const std::string& step) override;
    void finished() override;

private:
    QProgressBar* bar_;
    QLabel* step_;
};

} // namespace servo::app
