// The main window: banner with the corner buttons and the message pane, the parameter
// panel with its hidden-tab pages, the bottom bar with the connection indicator and links.
// It draws the core's models and turns clicks, ticks and device events into calls of the
// core's handlers.
#pragma once

#include "base/Ports.h"
#include "base/Settings.h"
#include "core/Programmer.h"
#include "link/ReportTrace.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace servo::app {

class ChosenFiles;
class InputGate;
class PanelView;
class Picture;
class QtMessagePane;
class QtPollTimer;
class FirmwareWarningDialog;
class AdvancedPowerDialog;

struct MainWindowPorts {
    HidController& hid;
    Clock& clock;
    PollTimer* timer = nullptr; // empty: the window's own 300 ms timer
    Settings settings;
    // Opens a web address; empty: the desktop's browser.
    std::function<void(const QString&)> openUrl;
    // Empty: the window's own (toolkit dialogs, message boxes, a system-seeded generator).
    FileDialogPort* files = nullptr;
    DialogPort* dialogs = nullptr;
    NoticePort* notice = nullptr;
    RandomPort* random = nullptr;
    // Milliseconds of a monotonic clock, which ties input event times to handler ends;
    // empty: the system's steady clock.
    std::function<qint64()> monotonicMs = {};
    // The report trace kept below `hid`; empty: the pane's menu offers no trace.
    ReportTrace* trace = nullptr;
    // Where backups of the servo's block go; no folder: none are made.
    BackupPlace backups = {};
    // Whether the files used go into the user's preferences (last folder, recent files);
    // always with the toolkit's own dialogs (files empty).
    bool rememberFiles = false;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 995, kHeight = 720;
    static constexpr int kPollIntervalMs = 300;

    explicit MainWindow(MainWindowPorts ports, QWidget* parent = nullptr);
    ~MainWindow() override;

    Programmer& programmer() { return *programmer_; }
    QtMessagePane& pane() { return *messagePane_; }
    ProgressPort& progress() { return *progress_; }
    // The two small windows, created with the main window and hidden until the core
    // shows them. They are top-level windows, not children of this one.
    FirmwareWarningDialog& firmwareWarning() { return *firmwareWarning_; }
    AdvancedPowerDialog& advancedPower() { return *advancedPower_; }

    // A click on a corner button by name ("read", "write", "open", "save", "upf",
    // "default", "exit"), as a user's hand: a disabled or hidden button ignores it.
    // False when the name is unknown.
    bool click(const QString& button, bool shift);
    // The user types text at the end of the visible pane.
    void typeIntoPane(const QString& text);
    // The pane's context menu: the toolkit's edit commands, then "Save report trace..." (with a
    // trace), "Restore a backup..." and "Save log...".
    QMenu* makePaneMenu();
    // "Save report trace...": asks for a file and writes the report trace into it (the
    // program's version, the adapters, one exchange per line). False as for saveLog.
    bool saveReportTrace();
    // "Restore a backup...": Open, in the folder of the automatic backups.
    void restoreBackup();
    // "Save log...": asks for a file and writes the pane's text into it, UTF-8, one line per
    // line. False when the user cancels or the file cannot be written (an error notice
    // then names the file and the reason).
    bool saveLog();

    // A parameter file (".svo") opens as Open opens it; a firmware file (".sfw") starts UPF
    // with it. It goes where the file dialog's answer goes, so every check and question of
    // the operation still applies. False for any other file.
    bool useFile(const QString& path);
    // A file of the recent list; one that is gone is taken off the list.
    void openRecent(const QString& path);
    // The recent parameter files, each opening as Open does, and "Clear list".
    QMenu* makeRecentMenu();
    void showAboutBox();

    // Told of every click that reaches a handler (button key, Shift held).
    std::function<void(const QString&, bool)> onHandlerClick;

    // The handlers of the corner buttons (Shift held or not), of the banner and the bottom
    // bar (a press drags the window) and of the link pictures.
    void read(bool shift);
    void write(bool shift);
    void open();
    void save(bool shift);
    void updateFirmware(bool shift);
    void restoreDefaults();
    void exit(bool shift);
    void dragWindow();
    void openWebSite();
    void openSupport();
    void openFollowUs();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the window and starts the core: indicator, pane, labels, version line.
    void startUp();
    void buildWindow();
    void showModel();
    void openLink(const char* key);
    void setUpKeyboard();

    MainWindowPorts ports_;
    std::unique_ptr<QtPollTimer> ownTimer_;
    PollTimer* timer_ = nullptr;
    std::unique_ptr<QtMessagePane> messagePane_;
    std::unique_ptr<FileDialogPort> ownFiles_;
    std::unique_ptr<ChosenFiles> chosen_;
    FileDialogPort* files_ = nullptr;
    NoticePort* notice_ = nullptr;
    std::unique_ptr<DialogPort> ownDialogs_;
    std::unique_ptr<NoticePort> ownNotice_;
    std::unique_ptr<RandomPort> ownRandom_;
    std::unique_ptr<ProgressPort> progress_;
    std::unique_ptr<Programmer> programmer_;
    // Declared after the programmer: they draw its models and go first.
    std::unique_ptr<FirmwareWarningDialog> firmwareWarning_;
    std::unique_ptr<AdvancedPowerDialog> advancedPower_;
    std::unique_ptr<PanelView> panelView_;
    std::unique_ptr<InputGate> gate_;
    bool destroyed_ = false;
    bool clickShift_ = false; // Shift held at the corner button's last mouse release

    // The widgets; their object names are in ObjectNames.h.
    QStackedWidget* frameStack_ = nullptr;
    QStackedWidget* pageStack_ = nullptr;  // the parameter pages, one per family
    QWidget* bannerScene_ = nullptr;       // the corner buttons and the pane over the banner
    QPlainTextEdit* pane_ = nullptr;       // the message pane the user sees
    QPlainTextEdit* hiddenPane_ = nullptr; // the form's never-shown second pane
    Picture* banner_ = nullptr;
    Picture* bottomBar_ = nullptr;
    Picture* connectedIcon_ = nullptr;
    Picture* notConnectedIcon_ = nullptr;
    Picture* followUsLink_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressStep_ = nullptr;
    QLabel* panelSource_ = nullptr;                    // whose values the panel shows
    std::map<QString, QPushButton*> corner_;           // "read" ... "exit"
    std::map<QObject*, void (MainWindow::*)()> links_; // link pictures and their handlers
};

} // namespace servo::app
