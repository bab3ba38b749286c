/*
 * Provides a borderless top-level window with two labelled sliders for MinPower and SysAmp. The
 * constructor lays out every widget at fixed coordinates with placeholder values; bind attaches
 * them to a PanelBinding over the model, after which refresh redraws them from it. OK only hides
 * the window, so the widgets and the binding survive for the next showing. The background is
 * painted as a gradient with a frame, and because there is no title bar, pressing the background
 * moves the window.
 */
#include "app/AdvancedPowerDialog.h"

#include "app/ObjectNames.h"
#include "app/Skin.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QWindow>

namespace servo::app {

AdvancedPowerDialog::AdvancedPowerDialog(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(objname::AdvancedPower);
    setWindowTitle(QStringLiteral("Advanced power"));
    skinWindow(this, colour::powerWindow);
    setFixedSize(kWidth, kHeight);

    auto* title = new QLabel(QStringLiteral("ADVANCED POWER"), this);
    skinAs(title, Look::CardTitle);
    title->setGeometry(20, 12, 280, 22);

    // The form's texts and values until a model is bound.
    minPowerLabel_ = new QLabel(QStringLiteral("MinPower:"), this);
    minPowerLabel_->setObjectName(objname::MinPowerLabel);
    minPowerLabel_->setGeometry(20, 44, 280, 22);
    minPowerSlider_ = new QSlider(Qt::Horizontal, this);
    minPowerSlider_->setObjectName(objname::MinPowerSlider);
    // Each slider starts at the bottom of its range until the model's value arrives through bind.
    minPowerSlider_->setRange(1, 255);
    minPowerSlider_->setValue(1);
    minPowerSlider_->setGeometry(20, 68, 280, 24);
    skinAs(minPowerSlider_, Look::Slider);

    sysAmpLabel_ = new QLabel(QStringLiteral("SysAmp:"), this);
    sysAmpLabel_->setObjectName(objname::SysAmpLabel);
    sysAmpLabel_->setGeometry(20, 100, 280, 22);
    sysAmpSlider_ = new QSlider(Qt::Horizontal, this);
    sysAmpSlider_->setObjectName(objname::SysAmpSlider);
    sysAmpSlider_->setRange(6, 255);
    sysAmpSlider_->setValue(6);
    sysAmpSlider_->setGeometry(20, 124, 280, 24);
    skinAs(sysAmpSlider_, Look::Slider);

    for (QLabel* l : {minPowerLabel_, sysAmpLabel_})
        skinAs(l, Look::Value);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(objname::PowerOk);
    skinAs(okButton_, Look::CornerButton);
    // TabFocus: the button is reached with Tab, but clicking it does not take the focus.
    okButton_->setFocusPolicy(Qt::TabFocus);
    // Anchors the button to the bottom-right corner: x = 320 - 20 - 104 = 196, y = 196 - 14 - 30 =
    // 152.
    okButton_->setGeometry(kWidth - 20 - 104, kHeight - 14 - 30, 104, 30);
    connect(okButton_, &QPushButton::clicked, this, [this] { ok(); });
}

AdvancedPowerDialog::~AdvancedPowerDialog() = default;

void AdvancedPowerDialog::bind(PanelModel& model) {
    // A second call replaces the earlier binding, destroying it.
    binding_ = std::make_unique<PanelBinding>(model);
    binding_->slider(minPowerSlider_, PanelModel::Slider::MinPower);
    binding_->slider(sysAmpSlider_, PanelModel::Slider::SysAmp);
    binding_->label(minPowerLabel_);
    binding_->label(sysAmpLabel_);
    // Pulls the model's values at once, so the placeholder values are not shown after binding.
    binding_->refresh();
}

void AdvancedPowerDialog::refresh() {
    // Before bind there is nothing to refresh, and the widgets keep the form's values.
    if (binding_) binding_->refresh();
}

void AdvancedPowerDialog::ok() {
    hide();
}

void AdvancedPowerDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, colour::powerTop);
    g.setColorAt(1, colour::powerBottom);
    p.fillRect(rect(), g);
    p.setPen(colour::powerFrame);
    // The rectangle is shrunk by one pixel on the right and bottom, so the one-pixel frame lies
    // inside the widget rather than just past its edge.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void AdvancedPowerDialog::mousePressEvent(QMouseEvent* e) {
    // The window has no title bar: its background drags it.
    if (QWindow* w = windowHandle()) w->startSystemMove();
    e->accept();
}

} // namespace servo::app
