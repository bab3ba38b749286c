// The program's dark skin: the style sheet and the painted pictures (banner, bar,
// connection indicator, link badges). Everything is drawn with Qt; no image files.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace servo::app {

QString skinStyleSheet();

// Windows colour values (0x00BBGGRR) as the form's colours are given.
inline QColor fromBgr(unsigned bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A painted picture that can be clicked and pressed.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Banner, Bar, Connected, NotConnected, Link };
    Picture(Kind kind, const QString& name, QWidget* parent, const QString& text = {});

signals:
    void pressed();
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Kind kind_;
    QString text_;
};

} // namespace servo::app
