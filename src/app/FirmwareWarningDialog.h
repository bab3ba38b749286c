// The firmware-model warning: a small borderless window that asks whether to update a servo
// whose model cannot be checked. It is shown modally; the answer is kept in answeredYes().
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace servo::app {

class Picture;

class FirmwareWarningDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 442, kHeight = 196;

    explicit FirmwareWarningDialog(QWidget* parent = nullptr);

    // Shows `text` modally with the window's top-left at `topLeft`; true for Yes. A close by
    // any other means than the two buttons counts as No. The focus starts on "No", so Enter
    // answers No unless the user moved to "Yes"; Escape answers No.
    bool ask(const QString& text, const QPoint& topLeft);
    // The last answer: true for Yes.
    bool answeredYes() const { return answeredYes_; }

    void answerYes();
    void answerNo();
    // A press on the background drags the window.
    void dragWindow();

private:
    bool answeredYes_ = false;
    Picture* background_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
};

} // namespace servo::app
