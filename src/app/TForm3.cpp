/*
 * Builds a borderless tool window with two sliders and their labels, painted with a vertical
 * gradient and a one-pixel frame and dragged by its background. Until bind() is called, the
 * sliders keep the ranges and start values set here. bind() hands both sliders and both labels to
 * a PanelBinding for the model and refreshes at once; from then on, refresh() forwards to that
 * binding. OK only hides the window, so its controls keep their state when it is shown again.
 */
#include "app/TForm3.h"

#include "app/Skin.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QWindow>

namespace servo::app {

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("TForm3");
    setWindowTitle(QStringLiteral("Advanced power"));
    skinWindow(this, colour::powerWindow);
    setFixedSize(kWidth, kHeight);

    auto* title = new QLabel(QStringLiteral("ADVANCED POWER"), this);
    skinAs(title, Look::CardTitle);
    title->setGeometry(20, 12, 280, 22);

    // The form's texts and values until a model is bound.
    vglblLabel1_ = new QLabel(QStringLiteral("MinPower:"), this);
    vglblLabel1_->setObjectName("vglblLabel1");
    vglblLabel1_->setGeometry(20, 44, 280, 22);
    tb_min_ = new QSlider(Qt::Horizontal, this);
    tb_min_->setObjectName("tb_min");
    tb_min_->setRange(1, 255);
    tb_min_->setValue(1);
    tb_min_->setGeometry(20, 68, 280, 24);
    skinAs(tb_min_, Look::Slider);

    vglblLabel2_ = new QLabel(QStringLiteral("SysAmp:"), this);
    vglblLabel2_->setObjectName("vglblLabel2");
    vglblLabel2_->setGeometry(20, 100, 280, 22);
    tb_samp_ = new QSlider(Qt::Horizontal, this);
    tb_samp_->setObjectName("tb_samp");
    tb_samp_->setRange(6, 255);
    tb_samp_->setValue(6);
    tb_samp_->setGeometry(20, 124, 280, 24);
    skinAs(tb_samp_, Look::Slider);

    for (QLabel* l : {vglblLabel1_, vglblLabel2_})
        skinAs(l, Look::Value);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("vgcrnrbtnCornerButton1");
    skinAs(ok_, Look::CornerButton);
    // Tab focus only: clicking OK does not take the focus from a slider.
    ok_->setFocusPolicy(Qt::TabFocus);
    // Bottom-right corner with 20 px right and 14 px bottom margins: x = 320 - 20 - 104 = 196, y =
    // 196 - 14 - 30 = 152.
    ok_->setGeometry(kWidth - 20 - 104, kHeight - 14 - 30, 104, 30);
    connect(ok_, &QPushButton::clicked, this, [this] { vgcrnrbtnCornerButton1Click(); });
}

TForm3::~TForm3() = default;

void TForm3::bind(PanelModel& model) {
    // A second bind() replaces the earlier binding, and the unique_ptr destroys the old one.
    binding_ = std::make_unique<PanelBinding>(model);
    binding_->slider(tb_min_, PanelModel::Slider::MinPower);
    binding_->slider(tb_samp_, PanelModel::Slider::SysAmp);
    binding_->label(vglblLabel1_);
    binding_->label(vglblLabel2_);
    // The controls show the model's values at once, not the form's start values.
    binding_->refresh();
}

void TForm3::refresh() {
    // Before bind() there is no binding, and the call does nothing.
    if (binding_) binding_->refresh();
}

void TForm3::vgcrnrbtnCornerButton1Click() {
    hide();
}

void TForm3::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, colour::powerTop);
    g.setColorAt(1, colour::powerBottom);
    p.fillRect(rect(), g);
    p.setPen(colour::powerFrame);
    // Shrunk by one pixel so the 1 px pen's right and bottom edges fall inside the widget: for 320
    // x 196 the frame spans 0..319 and 0..195.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TForm3::mousePressEvent(QMouseEvent* e) {
    // The window has no title bar: its background drags it.
    if (QWindow* w = windowHandle()) w->startSystemMove();
    // Accepted, so the press does not travel on to a parent widget.
    e->accept();
}

} // namespace servo::app
