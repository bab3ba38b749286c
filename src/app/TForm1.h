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
class TForm2;
class TForm3;

struct Form1Ports {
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

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 995, kHeight = 720;
    static constexpr int kPollIntervalMs = 300;

    explicit TForm1(Form1Ports ports, QWidget* parent = nullptr);
    ~TForm1() override;

    Programmer& programmer() { return *programmer_; }
    QtMessagePane& pane() { return *pane_; }
    PollTimer& timer() { return *timer_; }
    ProgressPort& progress() { return *progress_; }
    // The two small windows, created with the main window and hidden until the core
    // shows them. They are top-level windows, not children of this one.
    TForm2& form2() { return *form2_; }
    TForm3& form3() { return *form3_; }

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
    enum class FileKind { None, Parameters, Firmware };
    static FileKind kindOfFile(const QString& path);
    // A file of the recent list; one that is gone is taken off the list.
    void openRecent(const QString& path);
    // The recent parameter files, each opening as Open does, and "Clear list".
    QMenu* makeRecentMenu();
    void showAboutBox();

    // Told of every click that reaches a handler (button key, Shift held).
    std::function<void(const QString&, bool)> onHandlerClick;

    // Handlers.
    void imgReadClick(bool shift);
    void img5Click(bool shift);
    void imgOpenClick(bool shift);
    void imgSaveClick(bool shift);
    void imgUPFClick(bool shift);
    void vgcrnrbtnCornerButton9Click(bool shift);
    void imgExitClick(bool shift);
    void img1MouseDown();
    void img7Click();
    void Image1Click();
    void img8Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildWindow();
    void showModel();
    void openLink(const char* key);
    void setUpKeyboard();

    Form1Ports ports_;
    std::unique_ptr<QtPollTimer> ownTimer_;
    PollTimer* timer_ = nullptr;
    std::unique_ptr<QtMessagePane> pane_;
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
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<PanelView> panelView_;
    std::unique_ptr<InputGate> gate_;
    bool destroyed_ = false;
    bool clickShift_ = false; // Shift held at the corner button's last mouse release

    QStackedWidget* cxpgcntrl2_ = nullptr;
    QStackedWidget* cxpgcntrl1_ = nullptr;
    QWidget* vgscn1_ = nullptr;
    QPlainTextEdit* vghdmHudMemo1_ = nullptr;
    QPlainTextEdit* cxm1_ = nullptr;
    Picture* img1_ = nullptr;
    Picture* img2_ = nullptr;
    Picture* imgConn_ = nullptr;
    Picture* imgNoConn_ = nullptr;
    Picture* img8_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressStep_ = nullptr;
    QLabel* lblPanelSource_ = nullptr;       // whose values the panel shows
    std::map<QString, QPushButton*> corner_; // "read" ... "exit"
    std::map<std::string, QLabel*> identity_;
    std::map<QObject*, void (TForm1::*)()> links_; // link pictures and their handlers
};

} // namespace servo::app
