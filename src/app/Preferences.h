// The user's own preferences: the folder the file dialogs last used and the parameter files
// opened or saved lately. They live in the platform's user settings (QSettings, user scope:
// ~/.config/servoprog/preferences.ini on Linux), never in the settings file shipped with the
// program. Tests point QSettings elsewhere with QSettings::setPath.
#pragma once

#include <QString>
#include <QStringList>

namespace servo::app {

class Preferences {
public:
    static constexpr int kMaxRecent = 8;

    // The file the preferences are kept in.
    static QString fileName();

    // The folder the last file dialog ended in; empty before the first.
    static QString lastFolder();
    static void setLastFolder(const QString& folder);

    // Parameter files, newest first, at most kMaxRecent, each once.
    static QStringList recentFiles();
    static void addRecentFile(const QString& path);
    static void removeRecentFile(const QString& path);
    static void clearRecentFiles();
};

} // namespace servo::app
