/*
 * Builds a borderless, fixed-size Yes/No warning over a background picture and asks it through
 * ask(). ask() resets ModelAnswer to 0, puts the focus on "No" and runs the dialog's own event
 * loop. That loop ends when a button or any other close hides the dialog. The two button handlers
 * only set ModelAnswer and close, so ask() reads the answer once exec() returns.
 */
#include "app/TForm2.h"

#include "app/FocusRing.h"
#include "app/Skin.h"

#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace servo::app {

TForm2::TForm2(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("TForm2");
    setWindowTitle(QStringLiteral("Firmware model"));
    skinWindow(this, colour::warningWindow);
    setFixedSize(kWidth, kHeight);

    img1_ = new Picture(Picture::Kind::WarningBackground, "img1", this,
                        QStringLiteral("Firmware model"));
    // The picture covers the whole window, so a press anywhere outside the label and buttons
    // reaches img1MouseDown.
    img1_->setGeometry(0, 0, kWidth, kHeight);
    connect(img1_, &Picture::pressed, this, [this] { img1MouseDown(); });

    ilbl1_ = new QLabel(this);
    ilbl1_->setObjectName("ilbl1");
    ilbl1_->setGeometry(16, 48, 417, 64);
    ilbl1_->setWordWrap(true);
    skinAs(ilbl1_, Look::Message);
    ilbl1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ilbl1_->setText(QStringLiteral(
        "Unable to determine the current module model.The firmware you currently select is "
        "suitable for module AAA.If you select an inappropriate firmware to update to the "
        "current module, it may cause damage.Please select YES to update, else please choose "
        "No."));

    btn1_ = new QPushButton(QStringLiteral("Yes"), this);
    btn1_->setObjectName("btn1");
    btn1_->setGeometry(56, 138, 113, 33);
    btn2_ = new QPushButton(QStringLiteral("No"), this);
    btn2_->setObjectName("btn2");
    btn2_->setGeometry(264, 138, 113, 33);
    for (QPushButton* b : {btn1_, btn2_}) {
        skinAs(b, Look::DialogButton);
        // Enter answers with the button that has the focus, and that is "No" unless the user
        // moved to "Yes": the update may damage the servo. Escape always answers "No".
        b->setAutoDefault(true);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    // An auto-default button takes the default role when it gets the focus, so this only holds
    // until "Yes" is focused; ask() sets it again on every call.
    btn2_->setDefault(true);
    setTabOrder(btn1_, btn2_);
    new FocusRing(this);
    connect(btn1_, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2_, &QPushButton::clicked, this, [this] { btn2Click(); });
}

bool TForm2::ask(const QString& text, const QPoint& topLeft) {
    ilbl1_->setText(text);
    // Reset before showing, so that Escape or a close by the window manager leaves 0 and ask()
    // returns false.
    ModelAnswer = 0;
    move(topLeft);
    btn2_->setDefault(true);
    btn2_->setFocus(Qt::OtherFocusReason);
    // Blocks in a nested event loop until close() hides the dialog.
    exec();
    return ModelAnswer != 0;
}

void TForm2::btn1Click() {
    // Set before close(), because ask() reads ModelAnswer as soon as exec() returns.
    ModelAnswer = 1;
    close();
}

void TForm2::btn2Click() {
    ModelAnswer = 0;
    close();
}

void TForm2::img1MouseDown() {
    // windowHandle() is null until the native window exists; a press before then does nothing.
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

} // namespace servo::app
