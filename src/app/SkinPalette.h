// The skin's colours and fonts: every colour the program paints is named here, and each
// control is given its font and colours once, when it is made.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace servo::app {

// Windows colour values (0x00BBGGRR) as the form's colours are given.
constexpr QColor fromBgr(unsigned bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A colour written 0xRRGGBB, with an alpha.
constexpr QColor fromRgb(unsigned rgb, int alpha = 255) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alpha);
}

namespace colour {

// Text and controls.
inline constexpr QColor text = fromRgb(0xe6e8ee), dim = fromRgb(0x6b707a),
                        label = fromRgb(0xc3c3c3), bright = fromRgb(0xffffff);
inline constexpr QColor accent = fromRgb(0x4aa3ff), accentDark = fromRgb(0x2f6fb5);
inline constexpr QColor field = fromRgb(0x15171c), fieldOff = fromRgb(0x1d1f24);
inline constexpr QColor border = fromRgb(0x3b4252), borderOff = fromRgb(0x2a2e36),
                        pressed = fromRgb(0x1d2129);
inline constexpr QColor off = fromRgb(0x4b4f57);     // a filled part of a disabled control
inline constexpr QColor changed = fromRgb(0xffb040); // a value changed and not yet written

// The rest of the dark palette that controls and pop-ups take.
inline constexpr QColor base = fromRgb(0x1b1f27), button = fromRgb(0x232730),
                        midlight = fromRgb(0x303540), dark = fromRgb(0x101216),
                        shadow = fromRgb(0x08090c);

// Labels that stand out from the window's text.
inline constexpr QColor identity = fromRgb(0xe8c37a), cardTitle = fromRgb(0x8fb8e8),
                        value = fromRgb(0xe0e0e0), caption = fromRgb(0x8a909c),
                        accentText = fromRgb(0x9cccff); // link badges, the step of long work

// Buttons: the corner buttons' gradient, and the dialog buttons' lighter one and border.
inline constexpr QColor buttonTop = fromRgb(0x3a404d), buttonBottom = fromRgb(0x262a33);
inline constexpr QColor dialogButtonTop = fromRgb(0x4a505c), dialogButtonBottom = fromRgb(0x30343d),
                        dialogButtonBorder = fromRgb(0x5a606c);
// The message pane's translucent background.
inline constexpr QColor pane = fromRgb(0x252527, 220);
// Sliders: the groove's border, the handle's border and its disabled fill.
inline constexpr QColor grooveBorder = fromRgb(0x3b3437), handleBorder = base,
                        handleOff = fromRgb(0x7a7e86);
// Check boxes: the disabled border and tick.
inline constexpr QColor checkBorderOff = fromRgb(0x3b4048), tickOff = fromRgb(0x9a9ea6);

// The banner over the main window, its accent line and sweep, and the bar.
inline constexpr QColor bannerTop = fromRgb(0x2b303c), bannerMiddle = fromRgb(0x161921),
                        bannerBottom = fromRgb(0x0e1015);
inline constexpr QColor bannerLine = fromRgb(0x4aa3ff, 90), bannerSweep = fromRgb(0x4aa3ff, 40);
inline constexpr QColor barTop = fromRgb(0x222630), barBottom = fromRgb(0x12141a);
// The connection indicator and its outline.
inline constexpr QColor connected = fromRgb(0x3dd66b), notConnected = fromRgb(0xe04f4f),
                        indicatorOutline = bannerBottom;
// A link badge's border.
inline constexpr QColor linkBorder = fromRgb(0x4aa3ff, 160);

// The firmware warning: its background, frame, sign and title.
inline constexpr QColor warningTop = fromRgb(0x3a2c22), warningMiddle = fromRgb(0x242224),
                        warningBottom = fromRgb(0x16181e), warningFrame = fromRgb(0x6b553c);
inline constexpr QColor warningSign = fromRgb(0xf0b43c), warningSignFill = fromRgb(0xf0b43c, 60),
                        warningTitle = fromRgb(0xf0d29c);

// A card: faint white over the panel it lies on, for its face and its border.
inline constexpr QColor cardFace = fromRgb(0xffffff, 10), cardBorder = fromRgb(0xffffff, 30);

// The windows' own backgrounds.
inline constexpr QColor mainWindow = fromRgb(0x101218);
inline constexpr QColor mainPanel = fromRgb(0x231815); // under the cards
inline constexpr QColor memo = fromBgr(0x272525);      // the hidden memo
inline constexpr QColor warningWindow = warningBottom;
inline constexpr QColor powerWindow = fromRgb(0x494a4a), powerTop = powerWindow,
                        powerBottom = fromRgb(0x575757), powerFrame = fromRgb(0x6a6c70);

} // namespace colour

// How a control looks. Each control is given its look once, when it is made: the skin's
// style, a font and colours. The skin is a style and palettes rather than a style sheet, so
// showing a window does not match style rules against every control it holds.
enum class Look {
    CornerButton, // the row of buttons over the banner, and AdvancedPowerDialog's OK
    DialogButton, // FirmwareWarningDialog's Yes and No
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
    Message,      // FirmwareWarningDialog's warning text
};
void skinAs(QWidget* widget, Look look);

// The colours and font of a skinned top-level window; its controls inherit them. `window` is
// the background colour.
void skinWindow(QWidget* top, const QColor& window);
// The background of a part of a window that paints its own colour.
void skinBackground(QWidget* widget, const QColor& fill);

// The dark colours of the skin.
QPalette skinPalette();

} // namespace servo::app
