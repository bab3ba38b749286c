/*
 * Reads and writes the user's last dialog folder and recent-file list through a QSettings object
 * in INI format under the user scope. The recent list is kept newest first: adding a file moves
 * its absolute path to the front and trims the list to kMaxRecent.
 */
#include "app/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace servo::app {
namespace {

const char* const kLastFolder = "files/lastFolder";
const char* const kRecent = "files/recent";

// A new QSettings is built for each call, so no settings object is held between calls.
QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("servoprog"),
                     QStringLiteral("preferences"));
}

void putRecent(const QStringList& list) {
    store().setValue(kRecent, list);
}

} // namespace

QString Preferences::fileName() {
    return store().fileName();
}

QString Preferences::lastFolder() {
    return store().value(kLastFolder).toString();
}

void Preferences::setLastFolder(const QString& folder) {
    store().setValue(kLastFolder, folder);
}

QStringList Preferences::recentFiles() {
    return store().value(kRecent).toStringList();
}

void Preferences::addRecentFile(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = recentFiles();
    // Removing before prepending keeps each path once; adding a path already third in the list
    // moves it to the front.
    list.removeAll(full);
    list.prepend(full);
    // With kMaxRecent at 8, a ninth distinct path pushes the oldest one off the end.
    while (list.size() > kMaxRecent)
        list.removeLast();
    putRecent(list);
}

void Preferences::removeRecentFile(const QString& path) {
    QStringList list = recentFiles();
    list.removeAll(path);
    putRecent(list);
}

void Preferences::clearRecentFiles() {
    store().remove(kRecent);
}

} // namespace servo::app
