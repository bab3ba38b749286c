/*
 * Gives widgets the skin's palettes and fonts. skinPalette builds the base palette from the colour
 * namespace; skinWindow and skinBackground colour window backgrounds and turn on automatic fill.
 * skinAs picks per look whether a widget gets the shared style from skinStyle, a pixel-sized font
 * from sized, and role colours. Role colours are merged through setColours into the widget's
 * current palette, except for lists and menus, whose palette skinPalette replaces whole.
 */
#include "app/SkinPalette.h"

#include "app/SkinStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QWidget>

namespace servo::app {
namespace {

QFont sized(int pixels, int weight = QFont::Normal) {
    // Copies the application font so only pixel size and weight change. The weight is passed as an
    // int and cast back.
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

void setColours(QWidget* w, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles,
                const QColor& disabledText = QColor()) {
    // Unlisted roles keep the widget's current colours.
    QPalette pal = w->palette();
    for (const auto& [role, c] : roles)
        pal.setColor(role, c);
    // The invalid default skips the disabled text roles entirely.
    if (disabledText.isValid())
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Disabled, role, disabledText);
    w->setPalette(pal);
}

} // namespace

QPalette skinPalette() {
    // Starts from a default QPalette, independent of any widget.
    QPalette pal;
    pal.setColor(QPalette::Window, colour::base);
    pal.setColor(QPalette::Base, colour::field);
    pal.setColor(QPalette::AlternateBase, colour::base);
    pal.setColor(QPalette::Button, colour::button);
    pal.setColor(QPalette::Light, colour::border);
    pal.setColor(QPalette::Midlight, colour::midlight);
    pal.setColor(QPalette::Mid, colour::borderOff);
    pal.setColor(QPalette::Dark, colour::dark);
    pal.setColor(QPalette::Shadow, colour::shadow);
    pal.setColor(QPalette::Highlight, colour::accentDark);
    pal.setColor(QPalette::HighlightedText, colour::bright);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, colour::text);
    // The Disabled overrides must follow the all-group entries above, or those would overwrite
    // them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, colour::dim);
    pal.setColor(QPalette::Disabled, QPalette::Button, colour::fieldOff);
    return pal;
}

void skinWindow(QWidget* top, const QColor& window) {
    QPalette pal = skinPalette();
    // The window colour passed in overrides the skin's, and label grey is used for the window
    // text.
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::WindowText, colour::label);
    top->setPalette(pal);
    top->setFont(sized(13));
    // Automatic fill makes the Window colour paint behind children.
    top->setAutoFillBackground(true);
}

void skinBackground(QWidget* widget, const QColor& c) {
    setColours(widget, {{QPalette::Window, c}});
    // Automatic fill is needed for the new Window colour to show.
    widget->setAutoFillBackground(true);
}

void skinAs(QWidget* w, Look look) {
    switch (look) {
    case Look::CornerButton:
    case Look::DialogButton:
        w->setStyle(skinStyle());
        w->setFont(look == Look::CornerButton ? sized(12, QFont::DemiBold)
                                              : sized(13, QFont::Bold));
        // Read by the style when it draws the button's background.
        w->setProperty("dialogButton", look == Look::DialogButton);
        setColours(w, {{QPalette::ButtonText, colour::text}}, colour::dim);
        break;
    case Look::Pane: {
        w->setStyle(skinStyle());
        QFont f = sized(12);
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        f.setStyleHint(QFont::TypeWriter);
        w->setFont(f);
        // The frame paints the pane's translucent background under the text.
        setColours(w, {{QPalette::Text, colour::label},
                       {QPalette::Base, Qt::transparent},
                       {QPalette::Highlight, colour::accent}});
        break;
    }
    case Look::Identity:
        w->setFont(sized(14, QFont::DemiBold));
        setColours(w, {{QPalette::WindowText, colour::identity}});
        break;
    case Look::CardTitle:
        w->setFont(sized(11, QFont::Bold));
        setColours(w, {{QPalette::WindowText, colour::cardTitle}});
        break;
    case Look::Value:
        setColours(w, {{QPalette::WindowText, colour::value}}, colour::dim);
        break;
    case Look::ColumnHead:
        w->setFont(sized(11));
        setColours(w, {{QPalette::WindowText, colour::caption}});
        break;
    case Look::CheckBox:
        w->setStyle(skinStyle());
        setColours(w, {{QPalette::WindowText, colour::value}}, colour::dim);
        break;
    case Look::SpinEdit:
        w->setStyle(skinStyle());
        setColours(w,
                   {{QPalette::Text, colour::text},
                    {QPalette::Base, Qt::transparent},
                    {QPalette::Highlight, colour::accent}},
                   colour::dim);
        break;
    case Look::List:
        w->setStyle(skinStyle());
        // The skin palette replaces the widget's whole palette.
        w->setPalette(skinPalette());
        // The drop-down list is a window of its own and inherits no colours: it gets them
        // here, so that it opens dark like the rest.
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            QPalette pal = skinPalette();
            pal.setColor(QPalette::Highlight, colour::accentDark);
            list->view()->setPalette(pal);
            // The popup is its own window, so both it and the view inside it get the palette.
            list->view()->window()->setPalette(pal);
        }
        break;
    case Look::Menu:
        w->setPalette(skinPalette());
        break;
    case Look::Slider:
        w->setStyle(skinStyle());
        break;
    case Look::ProgressBar:
        w->setStyle(skinStyle());
        w->setFont(sized(10));
        setColours(w, {{QPalette::WindowText, colour::text}});
        break;
    case Look::ProgressStep:
        w->setFont(sized(12));
        // Progress steps use the light accent text colour at 12 pixels.
        setColours(w, {{QPalette::WindowText, colour::accentText}});
        break;
    case Look::Message: {
        QFont f = sized(13);
        f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans Condensed")});
        w->setFont(f);
        setColours(w, {{QPalette::WindowText, colour::bright}});
        break;
    }
    }
}

} // namespace servo::app
