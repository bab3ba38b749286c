// The skin's painted pictures: the banner, the bar, the connection indicator, link badges,
// the warning dialog's background, and the cards that group controls. Everything is drawn
// with Qt; no image files.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QBrush;
class QColor;
class QPainter;
class QRectF;

namespace servo::app {

// A rounded rectangle with a one-pixel border, drawn as two fills: filling is much cheaper
// than stroking an antialiased outline, and most of the window is made of these.
void roundedBox(QPainter* p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& line);

// A panel with rounded corners and a faint border that groups controls.
class Card : public QFrame {
public:
    explicit Card(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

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
