// The Qt side of the dialog and progress ports: the firmware-model warning (TForm2), the
// advanced power dialog (TForm3), and a progress bar with the current step on the banner.
#pragma once

#include "base/Ports.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace servo::app {

class TForm2;
class TForm3;

// Places both dialogs relative to the main window's top-left corner.
class QtDialogs : public DialogPort {
public:
    QtDialogs(QWidget& mainWindow, TForm2& warning, TForm3& advancedPower)
        : main_(mainWindow), warning_(warning), advancedPower_(advancedPower) {}
    bool askFirmwareWarning(const std::string& text, int dx, int dy) override;
    void showAdvancedPower(int dx, int dy) override;
    bool askExit(const std::string& question) override;

private:
    QWidget& main_;
    TForm2& warning_;
    TForm3& advancedPower_;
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
