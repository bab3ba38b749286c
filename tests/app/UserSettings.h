// The user's preferences (QSettings, user scope) of a test go into a folder of its own, never
// into the home folder of whoever runs the tests.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

inline void isolateUserSettings() {
    static QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}
