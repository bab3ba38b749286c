// A ring around the control that has the keyboard focus in a window, so that a user who moves
// with Tab sees where Space or Enter will go. The skin's controls draw no focus of their own.
#pragma once

#include <QPointer>
#include <QWidget>

namespace servo::app {

class FocusRing : public QWidget {
public:
    // Follows the focus among the controls of `window`, drawn over them.
    explicit FocusRing(QWidget* window);

    // The control ringed now, or none.
    QWidget* target() const { return target_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* now);
    void place();

    QPointer<QWidget> target_;
};

} // namespace servo::app
