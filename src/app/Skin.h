// The program's dark skin: the style sheet and the painted pictures (banner, bar,
// connection indicator, link badges, the warning dialog's background). Everything is drawn
// with Qt; no image files.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QStyle;

namespace servo::app {

QString skinStyleSheet();

// The drawing of the small marks the style sheet cannot paint without pictures: the check
// box's box and tick, and the arrows of spin edits and lists. Set it on those widgets; the
// style sheet still styles the rest of them.
QStyle* skinStyle();
// The dark colours for widgets that the skin style draws whole (the lost-signal list).
QPalette skinPalette();

// Windows colour values (0x00BBGGRR) as the form's colours are given.
inline QColor fromBgr(unsigned bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A painted picture that can be clicked and pressed.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Banner, Bar, Connected, NotConnected, Link, WarningBackground };
    Picture(Kind kind, const QString& name, QWidget* parent, const QString& text = {});

signals:
    void pressed();
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void draw(QPainter& p);

    Kind kind_;
    QString text_;
    // The picture at its current size, drawn once. The banner lies under controls that
    // repaint often (the pane, the progress display during a firmware update), so a repaint
    // copies the exposed part instead of drawing gradients, curves and text again.
    QPixmap drawn_;
};

} // namespace servo::app
