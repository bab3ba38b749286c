// The About box: the program's version, its licence, the settings file in use, where the
// user's preferences are kept, the backup folder and the keys of the main window.
#pragma once

#include <QString>

class QWidget;

namespace servo::app {

// The text the box shows; `settingsFile` is the path of the shipped settings file in use,
// empty when none was found.
QString aboutText(const QString& settingsFile);

// The folder the program keeps servo backups in: $XDG_DATA_HOME/servoprog/backups/.
QString backupFolder();

// Shows the box window-modal over `parent`.
void showAbout(QWidget* parent, const QString& settingsFile);

} // namespace servo::app
