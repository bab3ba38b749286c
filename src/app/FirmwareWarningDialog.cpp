/*
 * A borderless Yes/No dialog about a firmware update. The constructor lays out a background that
 * drags the window, a wrapped message label and the two buttons. ask() replaces the message,
 * resets the answer, places the window and runs it modally. The buttons' handlers store the answer
 * in answeredYes_ and close the dialog, which ends exec(). So ask() returns the value the last
 * handler stored, or the false it set itself when the dialog was closed some other way.
 */
#include "app/FirmwareWarningDialog.h"

#include "app/FocusRing.h"
#include "app/ObjectNames.h"
#include "app/Skin.h"

#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace servo::app {

FirmwareWarningDialog::FirmwareWarningDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(objname::FirmwareWarning);
    setWindowTitle(QStringLiteral("Firmware model"));
    skinWindow(this, colour::warningWindow);
    setFixedSize(kWidth, kHeight);

    background_ = new Picture(Picture::Kind::WarningBackground, objname::WarningBackground, this,
                              QStringLiteral("Firmware model"));
    background_->setGeometry(0, 0, kWidth, kHeight);
    // Without a frame there is no title bar, so a press on the background is the way to move the
    // window.
    connect(background_, &Picture::pressed, this, [this] { dragWindow(); });

    text_ = new QLabel(this);
    text_->setObjectName(objname::WarningText);
    text_->setGeometry(16, 48, 417, 64);
    text_->setWordWrap(true);
    skinAs(text_, Look::Message);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setText(QStringLiteral(
        "Unable to determine the current module model.The firmware you currently select is "
        "suitable for module AAA.If you select an inappropriate firmware to update to the "
        "current module, it may cause damage.Please select YES to update, else please choose "
        "No."));

    yes_ = new QPushButton(QStringLiteral("Yes"), this);
    yes_->setObjectName(objname::WarningYes);
    yes_->setGeometry(56, 138, 113, 33);
    no_ = new QPushButton(QStringLiteral("No"), this);
    no_->setObjectName(objname::WarningNo);
    no_->setGeometry(264, 138, 113, 33);
    for (QPushButton* b : {yes_, no_}) {
        skinAs(b, Look::DialogButton);
        // Enter answers with the button that has the focus, and that is "No" unless the user
        // moved to "Yes": the update may damage the servo. Escape always answers "No".
        b->setAutoDefault(true);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    no_->setDefault(true);
    setTabOrder(yes_, no_);
    new FocusRing(this);
    connect(yes_, &QPushButton::clicked, this, [this] { answerYes(); });
    connect(no_, &QPushButton::clicked, this, [this] { answerNo(); });
}

bool FirmwareWarningDialog::ask(const QString& text, const QPoint& topLeft) {
    text_->setText(text);
    // Reset before each showing, so a close by Escape or by the window system returns false and
    // not the previous answer.
    answeredYes_ = false;
    move(topLeft);
    // Set again on every call, since a previous showing may have left the focus on Yes.
    no_->setDefault(true);
    no_->setFocus(Qt::OtherFocusReason);
    exec();
    return answeredYes_;
}

void FirmwareWarningDialog::answerYes() {
    answeredYes_ = true;
    close();
}

void FirmwareWarningDialog::answerNo() {
    answeredYes_ = false;
    close();
}

void FirmwareWarningDialog::dragWindow() {
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

} // namespace servo::app
