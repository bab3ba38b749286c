/*
 * Builds the rich-text About box. aboutText fills one template with the version line, the settings
 * file (or a note that none was found), the preferences file, the backup folder and a table of the
 * main window's key bindings, HTML-escaping each piece; showAbout shows that text in a
 * window-modal message box.
 */
#include "app/AboutBox.h"

#include "app/Preferences.h"
#include "app/Shortcuts.h"
#include "core/Programmer.h"

#include <QDir>
#include <QMessageBox>

namespace servo::app {

// cleanPath drops any trailing or doubled separators, so the slash appended here is the only one
// at the end: "a//b/" becomes "a/b/".
QString backupFolder() {
    return QDir::cleanPath(QString::fromStdString(DefaultBackupFolder())) + QLatin1Char('/');
}

QString aboutText(const QString& settingsFile) {
    QString keys;
    for (const KeyBinding& b : keyBindings()) {
        // Bindings without a key sequence are left out, so the table may be empty.
        if (b.keys.isEmpty()) continue;
        // Both cells are escaped because the box renders rich text; keys appear in the platform's
        // native notation.
        keys += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(b.keys.toString(QKeySequence::NativeText).toHtmlEscaped(),
                         b.what.toHtmlEscaped());
    }
    const QString settings = settingsFile.isEmpty()
                                 ? QStringLiteral("none found (links, encrypted files and firmware "
                                                  "updates are off)")
                                 : QDir::toNativeSeparators(settingsFile);
    // The five-argument arg fills %1 to %5 in a single pass, so a "%" inside a path is not
    // substituted again; keys is not escaped here because its cells already are.
    return QStringLiteral("<p><b>Servo programmer</b> %1</p>"
                          "<p>Reads and writes the parameters of digital RC servos through the "
                          "USB adapter 0471:13AA, saves and opens parameter files and updates "
                          "the servo's firmware.</p>"
                          "<p>Licence: see LICENSE.</p>"
                          "<p>Settings file: %2<br>Your preferences: %3<br>Backup folder: "
                          "%4</p>"
                          "<p>Drop a .svo file on the window to open it, a .sfw file to update "
                          "the servo's firmware with it. Tab moves between the controls; Space "
                          "presses the button that has the focus.</p><table>%5</table>")
        .arg(QString::fromLatin1(kVersionLine), settings.toHtmlEscaped(),
             QDir::toNativeSeparators(Preferences::fileName()).toHtmlEscaped(),
             QDir::toNativeSeparators(backupFolder()).toHtmlEscaped(), keys);
}

void showAbout(QWidget* parent, const QString& settingsFile) {
    QMessageBox box(parent);
    box.setObjectName("aboutBox");
    box.setWindowTitle(QStringLiteral("About Program Software"));
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText(settingsFile));
    box.setStandardButtons(QMessageBox::Ok);
    // Only the parent's window is blocked; exec runs a local event loop until OK.
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

} // namespace servo::app
