// The advanced power dialog: MinPower and SysAmp of the panel model on two sliders, in a
// small borderless window that stays open beside the main window until "OK".
#pragma once

#include "app/PanelView.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;

namespace servo::app {

class AdvancedPowerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320, kHeight = 196;

    explicit AdvancedPowerDialog(QWidget* parent = nullptr);
    ~AdvancedPowerDialog() override;

    // Ties the sliders and labels to the model; until then they show the form's values.
    void bind(PanelModel& model);
    // Redraws the sliders and labels from the model.
    void refresh();

    // "OK": hides the window.
    void ok();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::unique_ptr<PanelBinding> binding_;
    QSlider* minPowerSlider_ = nullptr;
    QSlider* sysAmpSlider_ = nullptr;
    QLabel* minPowerLabel_ = nullptr;
    QLabel* sysAmpLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace servo::app
