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

class TForm3 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320, kHeight = 196;

    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // Ties the sliders and labels to the model; until then they show the form's values.
    void bind(PanelModel& model);
    // Redraws the sliders and labels from the model.
    void refresh();

    void vgcrnrbtnCornerButton1Click();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::unique_ptr<PanelBinding> binding_;
    QSlider* tb_min_ = nullptr;
    QSlider* tb_samp_ = nullptr;
    QLabel* vglblLabel1_ = nullptr;
    QLabel* vglblLabel2_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace servo::app
