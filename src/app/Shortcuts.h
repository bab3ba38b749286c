// The main window's keys. Each one works as a click on its corner button (the Shift variants
// as a click with Shift held), so a disabled button ignores its key too. Where the platform
// has a standard key for a command (Open, Save, Quit, Help) that one is used.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace servo::app {

struct KeyBinding {
    QKeySequence keys;
    QString button; // "read" ... "exit"; "about" for the About box
    bool shift;
    QString what; // for the About box and the buttons' tooltips
};

// The bindings, platform keys resolved.
QList<KeyBinding> keyBindings();

// Installs the bindings on `window`; `act` receives the button key and the Shift state.
void installShortcuts(QWidget* window, std::function<void(const QString&, bool)> act);

// "Ctrl+R", "Shift+Ctrl+R" for the button, as the tooltips and the About box show them.
QString keysFor(const QString& button, bool shift);

} // namespace servo::app
