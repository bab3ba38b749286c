/*
 * Wraps QFileDialog for the program's open and save requests. nameFilters turns a
 * "label|pattern|…" string into Qt name filters, and runDialog sets the start folder, the filters
 * and the default suffix, then records the chosen folder. QtFileDialogs gives each dialog a start
 * folder that is used only once. ChosenFiles can return a path queued in advance instead of
 * showing an open dialog, and when remembering is on it also records the folder and adds parameter
 * files to the recent list. fileKind classifies a path by its extension alone.
 */
#include "app/FileDialogs.h"

#include "app/Preferences.h"

#include <QDir>
#include <QFileDialog>

#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

namespace servo::app {

QStringList nameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Reads the parts in pairs: "Servo config file(*.svo)|*.svo" becomes "Servo config file(*.svo)
    // (*.svo)". An unpaired last part is dropped, and an empty filter yields no filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QStringLiteral(")");
    return out;
}

namespace {

// ".svo" from "Servo config file(*.svo) (*.svo)"; empty when the filter names none.
QString filterExtension(const QString& nameFilter) {
    // Compiled once. Only the first "*.ext" is taken, and "*.*" does not match, so it gives no
    // extension.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const auto m = pattern.match(nameFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::optional<std::string> runDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     const std::string& filter, int filterIndex,
                                     const std::string& startIn) {
    QFileDialog dialog(parent);
    // Only the window that asked waits for the answer; the program's other windows stay usable.
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setAcceptMode(mode);
    // ExistingFile stops an open dialog from returning a name that is not on disk.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QString folder =
        startIn.empty() ? Preferences::lastFolder() : QString::fromStdString(startIn);
    // A remembered folder that no longer exists is skipped, and the dialog falls back to its own
    // default.
    if (!folder.isEmpty() && QDir(folder).exists()) dialog.setDirectory(folder);
    const QStringList filters = nameFilters(filter);
    dialog.setNameFilters(filters);
    if (mode == QFileDialog::AcceptSave) {
        // A name typed without an extension gets the chosen filter's, before the dialog asks
        // whether to replace an existing file of that name.
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& f) { dialog.setDefaultSuffix(filterExtension(f)); });
    }
    // filterIndex is 1-based; an index out of range leaves the dialog's first filter selected.
    if (filterIndex >= 1 && filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[filterIndex - 1]);
        if (mode == QFileDialog::AcceptSave)
            dialog.setDefaultSuffix(filterExtension(filters[filterIndex - 1]));
    }
    // On cancel nothing is recorded, and the caller gets nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString path = dialog.selectedFiles().front();
    // A platform dialog may leave the name as typed.
    if (mode == QFileDialog::AcceptSave)
        path = withFilterExtension(path, dialog.selectedNameFilter());
    // This becomes the start folder for the next dialog called without an explicit folder.
    Preferences::setLastFolder(QFileInfo(path).absolutePath());
    return path.toStdString();
}

} // namespace

QString withFilterExtension(const QString& name, const QString& nameFilter) {
    const QString ext = filterExtension(nameFilter);
    // A name that already has any suffix is kept, even one that differs from the filter's:
    // "backup" becomes "backup.svo", but "backup.txt" stays as it is.
    if (ext.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    // A path that ends in a separator has no file name, so no extension is added to a bare folder.
    if (QFileInfo(name).fileName().isEmpty()) return name;
    return name + QLatin1Char('.') + ext;
}

std::optional<std::string> QtFileDialogs::openFile(const std::string& filter, int filterIndex) {
    // std::exchange empties nextFolder_, so a preset folder applies to a single dialog only.
    return runDialog(parent_, QFileDialog::AcceptOpen, filter, filterIndex,
                     std::exchange(nextFolder_, {}));
}

std::optional<std::string> QtFileDialogs::saveFile(const std::string& filter, int filterIndex) {
    return runDialog(parent_, QFileDialog::AcceptSave, filter, filterIndex,
                     std::exchange(nextFolder_, {}));
}

FileKind fileKind(const QString& path) {
    const QString ext = QFileInfo(path).suffix();
    // The comparison ignores case, so "A.SVO" counts as a parameter file.
    if (ext.compare(QLatin1String("svo"), Qt::CaseInsensitive) == 0) return FileKind::Parameters;
    if (ext.compare(QLatin1String("sfw"), Qt::CaseInsensitive) == 0) return FileKind::Firmware;
    return FileKind::None;
}

std::optional<std::string> ChosenFiles::openFile(const std::string& filter, int filterIndex) {
    // The queued path bypasses the dialog and its filter and is used once; after the reset, the
    // next call shows the dialog again.
    if (next_) {
        const QString path = *next_;
        next_.reset();
        return used(path.toStdString());
    }
    return used(dialogs_.openFile(filter, filterIndex));
}

std::optional<std::string> ChosenFiles::saveFile(const std::string& filter, int filterIndex) {
    return used(dialogs_.saveFile(filter, filterIndex));
}

std::optional<std::string> ChosenFiles::used(std::optional<std::string> path) {
    // Paths that came from the queue did not pass through runDialog, so their folder is recorded
    // here; firmware files never enter the recent list.
    if (path && remember_) {
        const QString p = QString::fromStdString(*path);
        Preferences::setLastFolder(QFileInfo(p).absolutePath());
        // A parameter file goes into the recent list when it is opened or saved.
        if (fileKind(p) == FileKind::Parameters) Preferences::addRecentFile(p);
    }
    return path;
}

} // namespace servo::app
