// The file dialogs of the windows. The toolkit's dialogs block only the window that asked,
// start in the folder the user last used and give a saved file the extension of the chosen
// filter when its name has none. ChosenFiles stands between the program and those dialogs:
// it answers with a file the user picked otherwise (dropped on the window, or from the
// recent list) and remembers the parameter files used.
#pragma once

#include "base/Ports.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace servo::app {

// "Text(*.a)|*.a|Text(*.b)|*.b" -> the toolkit's name filters "Text(*.a) (*.a)", ...
QStringList nameFilters(const std::string& filter);
// `name` with the first extension of `nameFilter` ("Text (*.svo)" -> ".svo") added when the
// file name has no extension of its own; unchanged otherwise or when the filter has none.
QString withFilterExtension(const QString& name, const QString& nameFilter);

// The toolkit's dialogs, window-modal over `parent`.
class QtFileDialogs : public FileDialogPort {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> openFile(const std::string& filter, int filterIndex) override;
    std::optional<std::string> saveFile(const std::string& filter, int filterIndex) override;
    // The next dialog starts in `folder` instead of the last folder used.
    void startNextIn(const std::string& folder) override { nextFolder_ = folder; }

private:
    QWidget* parent_;
    std::string nextFolder_;
};

// What a file is by its extension (either letter case): a parameter file (".svo"), a
// firmware file (".sfw"), or neither.
enum class FileKind { None, Parameters, Firmware };
FileKind fileKind(const QString& path);

class ChosenFiles : public FileDialogPort {
public:
    // `remember`: the files used go into the user's preferences (last folder, recent list).
    ChosenFiles(FileDialogPort& dialogs, bool remember) : dialogs_(dialogs), remember_(remember) {}

    // The next file to open is `path`, without asking; a later question asks again.
    void answerNextOpen(const QString& path) { next_ = path; }
    void forgetAnswer() { next_.reset(); }

    std::optional<std::string> openFile(const std::string& filter, int filterIndex) override;
    std::optional<std::string> saveFile(const std::string& filter, int filterIndex) override;
    void startNextIn(const std::string& folder) override { dialogs_.startNextIn(folder); }

private:
    std::optional<std::string> used(std::optional<std::string> path);

    FileDialogPort& dialogs_;
    bool remember_;
    std::optional<QString> next_;
};

} // namespace servo::app
