// The firmware-model warning: a small borderless window that asks whether to update a servo
// whose model cannot be checked. It is shown modally; the answer is left in ModelAnswer.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace servo::app {

class Picture;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 442, kHeight = 196;

    explicit TForm2(QWidget* parent = nullptr);

    // 1 for Yes, 0 for No.
    int ModelAnswer = 0;

    // Shows `text` modally with the window's top-left at `topLeft`; true for Yes. A close by
    // any other means than the two buttons counts as No. The focus starts on "No", so Enter
    // answers No unless the user moved to "Yes"; Escape answers No.
    bool ask(const QString& text, const QPoint& topLeft);

    void btn1Click();
    void btn2Click();
    void img1MouseDown();

private:
    Picture* img1_ = nullptr;
    QLabel* ilbl1_ = nullptr;
    QPushButton* btn1_ = nullptr;
    QPushButton* btn2_ = nullptr;
};

} // namespace servo::app
