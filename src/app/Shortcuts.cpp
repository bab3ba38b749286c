/*
 * Defines the program's keyboard shortcuts as one table, in which each key sequence is tied to a
 * button name and a Shift flag. The table is turned into window-wide QShortcut objects that call
 * back with that name and flag. Open, Save, Quit and Help take the platform's standard keys and
 * fall back to fixed ones, while read, write, firmware update and restore use fixed Ctrl keys.
 * keysFor reads the same table, so the key text shown for a button matches its shortcut.
 */
#include "app/Shortcuts.h"

#include <QShortcut>
#include <QWidget>

namespace servo::app {
namespace {

// The first key of a standard sequence, or `fallback` where the platform has none.
QKeySequence standard(QKeySequence::StandardKey key, const QKeySequence& fallback) {
    // A platform can list several sequences for one standard key; only the first is used.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? fallback : keys.front();
}

// The same key with Shift added.
QKeySequence shifted(const QKeySequence& keys) {
    // An empty sequence stays empty instead of becoming Shift alone.
    if (keys.isEmpty()) return keys;
    // Only the first key of a multi-key sequence is kept; for example, Ctrl+R becomes
    // Ctrl+Shift+R.
    return QKeySequence(keys[0].toCombined() | Qt::ShiftModifier);
}

} // namespace

QList<KeyBinding> keyBindings() {
    const QKeySequence read(Qt::CTRL | Qt::Key_R), write(Qt::CTRL | Qt::Key_W),
        open = standard(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)),
        save = standard(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)),
        upf(Qt::CTRL | Qt::Key_U), restore(Qt::CTRL | Qt::Key_D),
        quit = standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
        help = standard(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1));
    return {
        {read, "read", false, "Read the servo's parameters"},
        {shifted(read), "read", true, "Read with Shift held"},
        {write, "write", false, "Write the parameters to the servo"},
        {shifted(write), "write", true, "Write with Shift held"},
        {open, "open", false, "Open a parameter file"},
        {save, "save", false, "Save the parameters to a file"},
        {shifted(save), "save", true, "Save with Shift held"},
        {upf, "upf", false, "Update the servo's firmware"},
        {shifted(upf), "upf", true, "Update with Shift held"},
        {restore, "default", false, "Restore the servo's factory settings"},
        {quit, "exit", false, "Exit"},
        {help, "about", false, "About this program"},
    };
}

void installShortcuts(QWidget* window, std::function<void(const QString&, bool)> act) {
    for (const KeyBinding& b : keyBindings()) {
        // A binding with no keys gets no shortcut.
        if (b.keys.isEmpty()) continue;
        auto* s = new QShortcut(b.keys, window);
        s->setContext(Qt::WindowShortcut);
        // Names such as key_read or key_read_shift let each shortcut be found by its object name.
        s->setObjectName(QStringLiteral("key_%1%2").arg(b.button, b.shift ? "_shift" : ""));
        // The lambda captures its own copies, because the table returned by keyBindings is gone
        // once the loop ends.
        const QString button = b.button;
        const bool shift = b.shift;
        QObject::connect(s, &QShortcut::activated, window,
                         [act, button, shift] { act(button, shift); });
    }
}

QString keysFor(const QString& button, bool shift) {
    for (const KeyBinding& b : keyBindings())
        if (b.button == button && b.shift == shift)
            return b.keys.toString(QKeySequence::NativeText);
    // Returns an empty string when no binding matches both the button and the Shift flag.
    return {};
}

} // namespace servo::app
