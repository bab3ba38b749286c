// The program's dark skin: the style, palettes and fonts of the controls, and the painted
// pictures (banner, bar, connection indicator, link badges, the warning dialog's
// background). Everything is drawn with Qt; no image files.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QStyle;

namespace servo::app {

// How a control looks. Each control is given its look once, when it is made: the skin's
// style, a font and colours. The skin is a style and palettes rather than a style sheet, so
// showing a window does not match style rules against every control it holds.
enum class Look {
    CornerButton, // the row of buttons over the banner, and TForm3's OK
    DialogButton, // TForm2's Yes and No
    Pane,         // the message pane
    Identity,     // the servo's name, manufacture date and firmware
    CardTitle,    // the small heading of a card
    Value,        // a slider's value label
    ColumnHead,   // "Power" and "Time" over the level edits
    CheckBox,
    SpinEdit,
    List, // the lost-signal list
    Menu, // a pop-up menu (the pane's)
    Slider,
    ProgressBar,
    ProgressStep, // the step of long work, over the progress bar
    Message,      // TForm2's warning text
};
void skinAs(QWidget* widget, Look look);

// The colours and font of a skinned top-level window; its controls inherit them. `window` is
// the background colour.
void skinWindow(QWidget* top, const QColor& window);
// The background of a part of a window that paints its own colour.
void skinBackground(QWidget* widget, const QColor& colour);

// The style that draws the skinned controls (buttons, sliders, check boxes, spin edits,
// lists, the pane's frame and the progress bar); skinAs sets it.
QStyle* skinStyle();
// The dark colours of the skin.
QPalette skinPalette();

// A panel with rounded corners and a faint border that groups controls.
class Card : public QFrame {
public:
    explicit Card(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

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
