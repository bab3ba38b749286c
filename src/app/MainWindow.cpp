/*
 * Builds the frameless main window and connects it to a Programmer that does the work through
 * ports. The constructor builds the widgets, the InputGate, each port the caller left empty, the
 * Programmer and its PanelView, then lays out the window and wires the keyboard. showModel()
 * redraws from the shell and panel models whenever either calls onChanged. Corner-button actions
 * run through click(), whether they come from a mouse click, Enter, a shortcut, a dropped file or
 * the recent list. click() brackets the handler with the gate so that presses made while it blocks
 * are dropped; restoreBackup() and the poll tick bracket themselves.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/AdvancedPowerDialog.h"
#include "app/FileDialogs.h"
#include "app/FirmwareWarningDialog.h"
#include "app/FocusRing.h"
#include "app/InputGate.h"
#include "app/ObjectNames.h"
#include "app/PanelView.h"
#include "app/Placement.h"
#include "app/Preferences.h"
#include "app/QtDialogs.h"
#include "app/QtPorts.h"
#include "app/Shortcuts.h"
#include "app/Skin.h"
#include "app/Tooltips.h"
#include "base/AtomicFile.h"
#include "base/FileFilters.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>

namespace servo::app {
namespace {

// One corner button: key names it in corner_ and for the shortcuts and tooltips, name is its
// object name and text its caption. A captureless lambda converts to the plain function pointer,
// so the table can be constexpr.
struct CornerButton {
    const char* key;
    const char* name;
    const char* text;
    const char* twin; // hidden picture twin carrying the same handler, or nullptr
    void (*handler)(MainWindow& window, bool shift);
};

// In the order the row is laid out.
constexpr CornerButton kCornerButtons[] = {
    {"read", objname::ReadButton, "Read", objname::ReadPicture,
     [](MainWindow& w, bool shift) { w.read(shift); }},
    {"write", objname::WriteButton, "Write", objname::WritePicture,
     [](MainWindow& w, bool shift) { w.write(shift); }},
    {"open", objname::OpenButton, "Open", objname::OpenPicture,
     [](MainWindow& w, bool) { w.open(); }},
    {"save", objname::SaveButton, "Save", objname::SavePicture,
     [](MainWindow& w, bool shift) { w.save(shift); }},
    {"upf", objname::UpfButton, "UPF", objname::UpfPicture,
     [](MainWindow& w, bool shift) { w.updateFirmware(shift); }},
    {"default", objname::DefaultButton, "Default", nullptr,
     [](MainWindow& w, bool) { w.restoreDefaults(); }},
    {"exit", objname::ExitButton, "Exit", objname::ExitPicture,
     [](MainWindow& w, bool shift) { w.exit(shift); }},
};

struct PageDef {
    PanelPage page;
    const char* name;
    const char* caption;
};
// The index here is the page's index in pageStack_. showModel() selects a page by it, and the
// constructor hands pages 0 and 3, AAS and UPL, to the PanelView.
constexpr PageDef kPages[] = {{PanelPage::Aas, objname::PageAas, "AAS"},
                              {PanelPage::Ans, objname::PageAns, "ANS"},
                              {PanelPage::P9806, objname::Page9806, "9806"},
                              {PanelPage::Upl, objname::PageUpl, "UPL"}};

// Uses the caller's port when one is given. Otherwise it makes one and keeps it in the window's
// own unique_ptr, so the returned reference lives as long as the window.
template <class Port, class Own> Port& portOr(Port* given, std::unique_ptr<Port>& own, Own make) {
    if (given) return *given;
    own = make();
    return *own;
}

} // namespace

MainWindow::MainWindow(MainWindowPorts ports, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), ports_(std::move(ports)) {
    setObjectName(objname::MainWindow);
    setWindowTitle(QStringLiteral("Program Software"));
    buildWindow();
    // Made after buildWindow(), since exempt() needs the Exit button, and before the timer, whose
    // tick uses it.
    gate_ = std::make_unique<InputGate>(ports_.monotonicMs);
    gate_->watch(this);
    // A click on Exit made while a handler runs is not dropped: it closes the window once the
    // handler has returned.
    gate_->exempt(corner_["exit"]);
    messagePane_ = std::make_unique<QtMessagePane>(pane_, hiddenPane_);
    // A given timer is used as it is. The window's own timer wraps each poll tick in the gate, so
    // presses made during a slow tick are dropped, and it takes its next interval from the
    // Programmer after each tick.
    if (ports_.timer) {
        timer_ = ports_.timer;
    } else {
        ownTimer_ = std::make_unique<QtPollTimer>(kPollIntervalMs, [this] {
            // The timer exists before programmer_ does, so a tick that comes first does nothing.
            if (!programmer_) return;
            gate_->handlerStarted();
            programmer_->pollTick();
            ownTimer_->setNextInterval(programmer_->pollIntervalMs());
            gate_->handlerFinished();
        });
        timer_ = ownTimer_.get();
    }
    // Top-level windows of their own: their controls' names repeat names of this window.
    firmwareWarning_ = std::make_unique<FirmwareWarningDialog>();
    advancedPower_ = std::make_unique<AdvancedPowerDialog>();
    // Clicks in the advanced power dialog are gated as well; those in the firmware warning are
    // not.
    gate_->watch(advancedPower_.get());
    FileDialogPort& files =
        portOr(ports_.files, ownFiles_, [this] { return std::make_unique<QtFileDialogs>(this); });
    DialogPort& dialogs = portOr(ports_.dialogs, ownDialogs_, [this] {
        return std::make_unique<QtDialogs>(*this, *firmwareWarning_, *advancedPower_);
    });
    NoticePort& notice =
        portOr(ports_.notice, ownNotice_, [] { return std::make_unique<QtNotice>(); });
    RandomPort& random =
        portOr(ports_.random, ownRandom_, [] { return std::make_unique<SystemRandom>(); });
    // A file dropped on the window or picked from the recent list answers the next question.
    chosen_ = std::make_unique<ChosenFiles>(files, !ports_.files || ports_.rememberFiles);
    // The Programmer and this window both ask for files through chosen_, so an answered path
    // reaches whichever of them asks. The files are remembered whenever the window's own dialogs
    // are in use, and with given ones only when rememberFiles is set.
    files_ = chosen_.get();
    notice_ = &notice;
    progress_ = std::make_unique<QtProgress>(progressBar_, progressStep_);
    programmer_ = std::make_unique<Programmer>(
        ProgrammerPorts{ports_.hid, *messagePane_, *timer_, ports_.clock, *chosen_, dialogs, notice,
                        random, *progress_, ports_.settings, ports_.backups});
    advancedPower_->bind(programmer_->panel());
    // Pages 0 and 3 of the stack are AAS and UPL, as laid out from kPages.
    panelView_ = std::make_unique<PanelView>(programmer_->panel(), pageStack_->widget(0),
                                             pageStack_->widget(3));
    // The PanelView has just added its controls to page 0; raising the link keeps it on top of
    // them.
    followUsLink_->raise();
    programmer_->shell().onChanged = [this] { showModel(); };
    programmer_->panel().onChanged = [this] { showModel(); };
    // In this order: startUp() needs the Programmer and the PanelView, and setUpKeyboard() finds
    // the parameter controls by name for the Tab chain.
    startUp();
    setUpKeyboard();
    setAcceptDrops(true);
}

MainWindow::~MainWindow() {
    // closeEvent() may already have released the Programmer, which destroyed_ records, so the
    // release happens once.
    if (!destroyed_) programmer_->release();
    // Cleared so that no change the models report from now on calls showModel() on a window being
    // torn down.
    programmer_->shell().onChanged = nullptr;
    programmer_->panel().onChanged = nullptr;
}

void MainWindow::buildWindow() {
    skinWindow(this, colour::mainWindow);

    frameStack_ = new QStackedWidget(this);
    frameStack_->setObjectName(objname::FrameStack);
    frameStack_->setGeometry(0, 0, kWidth, kHeight);
    // The one page of frameStack_; everything below is built on it.
    auto* cxtbsht5 = new QWidget;
    cxtbsht5->setObjectName(objname::FramePage);
    frameStack_->addWidget(cxtbsht5);

    banner_ =
        new Picture(Picture::Kind::Banner, objname::Banner, cxtbsht5, QStringLiteral("SERVO PRO"));
    banner_->setGeometry(0, 0, kWidth, 222);
    connect(banner_, &Picture::pressed, this, [this] { dragWindow(); });

    // The scene over the banner: the row of corner buttons and the message pane. Presses on
    // its empty parts drag the window, as the banner does.
    bannerScene_ = new QWidget(banner_);
    bannerScene_->setObjectName(objname::BannerScene);
    bannerScene_->setGeometry(0, 0, kWidth, 222);
    // The filter turns presses on the scene into drags, in eventFilter().
    bannerScene_->installEventFilter(this);

    auto* rzpnl1 = new QWidget(cxtbsht5);
    rzpnl1->setObjectName(objname::PanelArea);
    skinBackground(rzpnl1, colour::mainPanel);
    // The panel area starts under the 222-pixel banner.
    rzpnl1->setGeometry(0, 222, kWidth, 467);

    for (const auto& b : kCornerButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), bannerScene_);
        button->setObjectName(b.name);
        skinAs(button, Look::CornerButton);
        // Reached by Tab; a click leaves the focus where it is (in the pane, say).
        button->setFocusPolicy(Qt::TabFocus);
        button->resize(104, 30);
        const QString key = QString::fromLatin1(b.key);
        // The Shift state is the one of the click itself, taken from its mouse release.
        button->installEventFilter(this);
        // The mouse release that eventFilter() reads comes before clicked is emitted, so
        // clickShift_ holds this click's Shift state.
        connect(button, &QPushButton::clicked, this, [this, key] { click(key, clickShift_); });
        corner_[key] = button;
        if (b.twin) {
            // Never shown; kept so that every control of the form exists by its name.
            auto* twin = new QWidget(rzpnl1);
            twin->setObjectName(b.twin);
            twin->hide();
        }
    }
    // Only Read is placed here; startUp() lines up the others after it.
    corner_["read"]->move(213, 7);

    pane_ = new QPlainTextEdit(bannerScene_);
    pane_->setObjectName(objname::Pane);
    pane_->setGeometry(30, 104, 935, 109);
    // Long lines (the permission hint, for one) wrap; Tab moves on instead of typing a tab.
    pane_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane_->setTabChangesFocus(true);
    skinAs(pane_, Look::Pane);
    // A transparent viewport lets the banner show through the pane.
    pane_->viewport()->setAutoFillBackground(false);
    // The pane's own menu is replaced by makePaneMenu(), built fresh for each right-click and
    // deleted when it closes.
    pane_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = makePaneMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A scroll area reports the position in its viewport's coordinates.
        menu->popup(pane_->viewport()->mapToGlobal(at));
    });

    // Long work shows its step and a bar between the button row and the pane.
    progressStep_ = new QLabel(bannerScene_);
    progressStep_->setObjectName(objname::ProgressStep);
    progressStep_->setGeometry(213, 52, 734, 20);
    skinAs(progressStep_, Look::ProgressStep);
    progressStep_->hide();
    progressBar_ = new QProgressBar(bannerScene_);
    progressBar_->setObjectName(objname::ProgressBar);
    progressBar_->setGeometry(213, 74, 734, 16);
    skinAs(progressBar_, Look::ProgressBar);
    // A range of 1000 lets the bar move in tenths of a percent, while %p still shows a whole
    // percent.
    progressBar_->setRange(0, 1000);
    progressBar_->setFormat(QStringLiteral("%p %"));
    progressBar_->setLocale(QLocale::c()); // Western digits in every locale
    progressBar_->hide();
    // Handed to QtMessagePane together with pane_; it is never shown.
    hiddenPane_ = new QPlainTextEdit(cxtbsht5);
    hiddenPane_->setObjectName(objname::HiddenPane);
    hiddenPane_->hide();
    QPalette memoPalette = hiddenPane_->palette();
    memoPalette.setColor(QPalette::Base, colour::memo);
    hiddenPane_->setPalette(memoPalette);

    pageStack_ = new QStackedWidget(rzpnl1);
    pageStack_->setObjectName(objname::PageStack);
    pageStack_->setGeometry(0, 0, kWidth, 467);
    for (const auto& pg : kPages) {
        auto* page = new QWidget;
        page->setObjectName(pg.name);
        page->setAccessibleName(QString::fromLatin1(pg.caption));
        pageStack_->addWidget(page);
    }
    // Beside the identity box: whose values the panel shows. Above the pages, so that one
    // label serves both.
    panelSource_ = new QLabel(rzpnl1);
    panelSource_->setObjectName(objname::PanelSource);
    panelSource_->setGeometry(388, 45, 170, 74);
    panelSource_->setWordWrap(true);
    panelSource_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    skinAs(panelSource_, Look::ProgressStep);
    QFont small = panelSource_->font();
    small.setPixelSize(11);
    panelSource_->setFont(small);

    // The panel's controls are added by the panel view once the model exists.
    followUsLink_ = new Picture(Picture::Kind::Link, objname::FollowUsLink, pageStack_->widget(0),
                                QStringLiteral("Follow us"));
    followUsLink_->setGeometry(390, 0, 161, 41);
    connect(followUsLink_, &Picture::clicked, this, [this] { openFollowUs(); });

    bottomBar_ = new Picture(Picture::Kind::Bar, objname::BottomBar, cxtbsht5);
    bottomBar_->setGeometry(0, kHeight - 31, kWidth, 31);
    connect(bottomBar_, &Picture::pressed, this, [this] { dragWindow(); });

    connectedIcon_ = new Picture(Picture::Kind::Connected, objname::ConnectedIcon, cxtbsht5);
    connectedIcon_->setGeometry(16, 692, 25, 25);
    connectedIcon_->setToolTip(QStringLiteral("Adapter connected"));
    notConnectedIcon_ =
        new Picture(Picture::Kind::NotConnected, objname::NotConnectedIcon, cxtbsht5);
    notConnectedIcon_->setGeometry(40, 692, 25, 25);
    notConnectedIcon_->setToolTip(QStringLiteral("No adapter"));

    auto* img7 = new Picture(Picture::Kind::Link, objname::WebSiteLink, cxtbsht5,
                             QStringLiteral("Web site"));
    img7->setGeometry(780, kHeight - 49, 200, 49);
    connect(img7, &Picture::clicked, this, [this] { openWebSite(); });
    auto* image1 =
        new Picture(Picture::Kind::Link, objname::SupportLink, cxtbsht5, QStringLiteral("Support"));
    image1->setGeometry(300, kHeight - 68, 145, 68);
    connect(image1, &Picture::clicked, this, [this] { openSupport(); });
}

void MainWindow::startUp() {
    // At 200, 200 where the window fits on the screen; otherwise moved into it, never resized.
    const auto room = placement::screenRoom(*this);
    move(room ? placement::inside(QPoint(200, 200), QSize(kWidth, kHeight), *room)
              : QPoint(200, 200));
    programmer_->start();
    // The row of corner buttons, from "Read" where it stands.
    QPushButton* first = corner_["read"];
    QPushButton* previous = first;
    for (const auto& b : kCornerButtons) {
        QPushButton* button = corner_[QString::fromLatin1(b.key)];
        if (button == first) continue;
        // Each button goes one pixel to the right of the previous one, all using Read's width and
        // row. With Read at 213 and 104 wide, Write lands at 318 and Open at 423.
        button->move(previous->x() + first->width() + 1, first->y());
        previous = button;
    }
    // Fixed after the layout, so the frameless window cannot be resized.
    setFixedSize(kWidth, kHeight);
    showModel();
}

void MainWindow::showModel() {
    const ShellModel& shell = programmer_->shell();
    connectedIcon_->setVisible(shell.connected());
    notConnectedIcon_->setVisible(!shell.connected());
    // The icons' x positions come from the shell model; their rows stay fixed.
    connectedIcon_->move(shell.connLeft(), connectedIcon_->y());
    notConnectedIcon_->move(shell.noConnLeft(), notConnectedIcon_->y());
    if (panelView_) {
        for (PanelPage page : {PanelPage::Aas, PanelPage::Upl})
            panelView_->showIdentity(page, shell.identity(page));
        panelView_->refresh();
        panelView_->markChanged(programmer_->panel().source().changedControls());
    }
    panelSource_->setText(QString::fromStdString(programmer_->panelSourceText()));
    advancedPower_->refresh();
    // The panel model decides whether Default and UPF may be used.
    const PanelModel& panel = programmer_->panel();
    // value_or(true): a control the panel model says nothing about stays enabled.
    corner_["default"]->setEnabled(panel.enabled(ctl::DefaultButton).value_or(true));
    corner_["upf"]->setEnabled(panel.enabled(ctl::UpfButton).value_or(true));
    // The pages stand in the stack in the order of kPages.
    for (std::size_t i = 0; i < std::size(kPages); ++i)
        if (kPages[i].page == shell.page()) pageStack_->setCurrentIndex(static_cast<int>(i));
}

bool MainWindow::click(const QString& button, bool shift) {
    auto it = corner_.find(button);
    // An unknown name is reported as not handled.
    if (it == corner_.end()) return false;
    QPushButton* b = it->second;
    // A disabled or hidden button counts as handled but runs nothing, so a shortcut for it does
    // nothing either.
    if (!b->isEnabled() || !b->isVisibleTo(this)) return true;
    gate_->handlerStarted();
    // The hook runs inside the gate's bracket, before the button's handler.
    if (onHandlerClick) onHandlerClick(button, shift);
    // Runs the table entry whose key matches, with the Shift state passed in.
    for (const auto& c : kCornerButtons)
        if (button == QLatin1String(c.key)) c.handler(*this, shift);
    gate_->handlerFinished();
    return true;
}

void MainWindow::typeIntoPane(const QString& text) {
    // Appends at the end of the text, wherever the user's cursor was, and leaves the cursor there.
    QTextCursor c = pane_->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    pane_->setTextCursor(c);
}

QMenu* MainWindow::makePaneMenu() {
    QMenu* menu = pane_->createStandardContextMenu();
    skinAs(menu, Look::Menu);
    menu->setObjectName(objname::PaneMenu);
    menu->addSeparator();
    // "Save log..." stays the last item.
    if (ports_.trace) {
        QAction* trace = menu->addAction(QStringLiteral("Save report trace..."));
        trace->setObjectName(objname::SaveReportTraceItem);
        connect(trace, &QAction::triggered, this, [this] { saveReportTrace(); });
    }
    QMenu* recent = makeRecentMenu();
    // Reparented to the pane menu, so it is deleted with that menu when it closes; passing its
    // window flags keeps it a popup.
    recent->setParent(menu, recent->windowFlags());
    menu->addMenu(recent);
    QAction* about = menu->addAction(QStringLiteral("About..."));
    about->setObjectName(objname::AboutItem);
    connect(about, &QAction::triggered, this, [this] { showAboutBox(); });
    QAction* restore = menu->addAction(QStringLiteral("Restore a backup..."));
    restore->setObjectName(objname::RestoreBackupItem);
    connect(restore, &QAction::triggered, this, [this] { restoreBackup(); });
    QAction* save = menu->addAction(QStringLiteral("Save log..."));
    save->setObjectName(objname::SaveLogItem);
    connect(save, &QAction::triggered, this, [this] { saveLog(); });
    return menu;
}

bool MainWindow::saveReportTrace() {
    if (!ports_.trace) return false;
    const auto path = files_->saveFile(filters::kSaveTrace, 1);
    // A cancelled dialog returns nothing, and nothing is written.
    if (!path) return false;
    std::string why;
    // why receives the trace's own reason when saving fails.
    if (!ports_.trace->save(*path, kVersionLine, &why)) {
        notice_->showError("Program Software", "Cannot write file \"" + *path + "\". " + why + ".");
        return false;
    }
    return true;
}

bool MainWindow::saveLog() {
    const auto path = files_->saveFile(filters::kSaveLog, 1);
    if (!path) return false;
    QString text = pane_->toPlainText();
    // A final line break is added when the text lacks one; an empty pane is saved as an empty
    // file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    // A nonzero result is an error code, which FileErrorText() turns into the message.
    if (const int error = WriteFileAtomically(
            *path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        notice_->showError("Program Software",
                           "Cannot write file \"" + *path + "\". " + FileErrorText(error) + ".");
        return false;
    }
    return true;
}

void MainWindow::restoreBackup() {
    const std::string& folder = programmer_->backups().folder();
    // An empty folder name means there is no place to look for backups.
    if (folder.empty()) {
        notice_->showError("Program Software",
                           "There are no backups: no data folder is known (HOME is not set).");
        return;
    }
    // A folder that does not exist yet opens empty rather than somewhere else.
    std::error_code ec;
    // A failure is left in ec and ignored; the dialog is still pointed at the folder.
    std::filesystem::create_directories(folder, ec);
    files_->startNextIn(folder);
    // This is not run through click(), so the gate is bracketed here. The Programmer's open asks
    // the file dialog, which starts in the backup folder.
    gate_->handlerStarted();
    programmer_->open();
    gate_->handlerFinished();
}

void MainWindow::read(bool shift) {
    programmer_->read(shift);
}
void MainWindow::write(bool shift) {
    programmer_->write(shift);
}
void MainWindow::open() {
    programmer_->open();
}
void MainWindow::save(bool shift) {
    programmer_->save(shift);
}
void MainWindow::updateFirmware(bool shift) {
    programmer_->updateFirmware(shift);
}
void MainWindow::restoreDefaults() {
    programmer_->restoreDefaults();
}

void MainWindow::exit(bool) {
    // Goes through closeEvent(), where the Programmer may refuse; Shift makes no difference.
    close();
}

void MainWindow::dragWindow() {
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

void MainWindow::openLink(const char* key) {
    // The URL is read from the settings' links section under the given key; with no URL, nothing
    // happens.
    const QString url = QString::fromStdString(ports_.settings.text("links", key));
    if (url.isEmpty()) return;
    // A given openUrl port is used instead of the desktop service.
    if (ports_.openUrl)
        ports_.openUrl(url);
    else
        QDesktopServices::openUrl(QUrl(url)); // a failure is ignored
}

void MainWindow::openWebSite() {
    openLink("site");
}
void MainWindow::openSupport() {
    openLink("site2");
}
void MainWindow::openFollowUs() {
    openLink("social");
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The Programmer may refuse the close. Once it has been released, destroyed_ keeps later close
    // events from asking again or releasing twice.
    if (!destroyed_ && !programmer_->mayClose()) {
        e->ignore();
        return;
    }
    if (!destroyed_) {
        programmer_->release();
        destroyed_ = true;
    }
    e->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The release comes before clicked, so this is the Shift state that click() is handed.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QPushButton*>(watched))
        clickShift_ = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A corner button pressed from the keyboard: Space (the toolkit's) or Enter, with
        // Shift as the keyboard holds it.
        if (auto* b = qobject_cast<QPushButton*>(watched)) {
            clickShift_ = key->modifiers() & Qt::ShiftModifier;
            // Enter is handled here, with press and release both consumed so the toolkit does not
            // act on it too. Space is left to the toolkit, which emits clicked. A held Enter
            // clicks once, as auto-repeated presses are skipped.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter) {
                if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                    for (auto& [name, button] : corner_)
                        if (button == b) click(name, clickShift_);
                return true;
            }
        }
        // A link picture: Space or Enter opens it.
        auto link = links_.find(watched);
        if (link != links_.end() && event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
             key->key() == Qt::Key_Enter)) {
            (this->*(link->second))();
            return true;
        }
    }
    // Presses delivered to the scene itself drag the window.
    if (watched == bannerScene_ && event->type() == QEvent::MouseButtonPress) {
        dragWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::setUpKeyboard() {
    // A shortcut runs its corner button through click(), so it is gated and refused when the
    // button is disabled; "about" opens the box directly.
    installShortcuts(this, [this](const QString& button, bool shift) {
        if (button == QLatin1String("about"))
            showAboutBox();
        else
            click(button, shift);
    });
    for (const auto& b : kCornerButtons) {
        const QString key = QString::fromLatin1(b.key);
        // The tooltip lists the button's keys, then the Shift keys after ", with Shift: " when
        // there are any.
        QString tip = keysFor(key, false);
        if (const QString shifted = keysFor(key, true); !shifted.isEmpty())
            tip += QStringLiteral(", with Shift: ") + shifted;
        corner_[key]->setToolTip(tip);
        corner_[key]->setAccessibleName(QString::fromLatin1(b.text));
    }
    pane_->setAccessibleName(QStringLiteral("Messages"));
    // The recent files hang on the Open button's context menu too.
    QPushButton* openButton = corner_["open"];
    openButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(openButton, &QWidget::customContextMenuRequested, this,
            [this, openButton](const QPoint& at) {
                QMenu* menu = makeRecentMenu();
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(openButton->mapToGlobal(at));
            });
    // The link pictures are reached by Tab as well and open with Space or Enter.
    const std::pair<const char*, void (MainWindow::*)()> links[] = {
        {objname::FollowUsLink, &MainWindow::openFollowUs},
        {objname::SupportLink, &MainWindow::openSupport},
        {objname::WebSiteLink, &MainWindow::openWebSite}};
    for (const auto& [name, handler] : links)
        if (auto* w = findChild<Picture*>(name)) {
            w->setFocusPolicy(Qt::TabFocus);
            w->setAccessibleName(w->objectName() == QLatin1String(objname::FollowUsLink)
                                     ? QStringLiteral("Follow us")
                                     : QStringLiteral("Web site"));
            w->installEventFilter(this);
            links_[w] = handler;
        }
    applyControlHelp(this);
    applyControlHelp(advancedPower_.get());
    // Escape in the advanced power dialog works as its OK.
    auto* closePower = new QShortcut(QKeySequence(Qt::Key_Escape), advancedPower_.get());
    connect(closePower, &QShortcut::activated, advancedPower_.get(),
            [this] { advancedPower_->ok(); });
    // One ring per window, since a ring only follows controls of its own window.
    new FocusRing(this);
    new FocusRing(advancedPower_.get());

    // Tab order: the buttons left to right, the pane, the parameter controls in reading
    // order (hidden pages are skipped), the links.
    QList<QWidget*> chain;
    for (const auto& b : kCornerButtons)
        chain << corner_[QString::fromLatin1(b.key)];
    chain << pane_;
    // Names whose control is not found in the page stack are left out of the chain.
    for (const QString& name : parameterControlNames())
        if (auto* w = pageStack_->findChild<QWidget*>(name)) chain << w;
    for (const auto& [name, handler] : links)
        if (auto* w = findChild<QWidget*>(name)) chain << w;
    // Chaining neighbours pairwise gives the whole order: Exit, then the pane, and so on.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    // The window opens with the focus, and so the ring, on Read.
    corner_["read"]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showAboutBox() {
    // The About box is given the path Settings::locate() finds from the program's folder.
    showAbout(this, QString::fromStdString(
                        Settings::locate(QCoreApplication::applicationDirPath().toStdString())));
}

QMenu* MainWindow::makeRecentMenu() {
    auto* menu = new QMenu(QStringLiteral("Open recent"), this);
    menu->setObjectName(objname::RecentMenu);
    skinAs(menu, Look::Menu);
    // The recent list is read anew each time a menu is built, so it is always current.
    const QStringList files = Preferences::recentFiles();
    for (const QString& path : files) {
        // Each item reads name then folder: "/data/x.svo" shows as "x.svo  (/data)". The full path
        // rides in the action's data.
        QAction* a = menu->addAction(QFileInfo(path).fileName() + QStringLiteral("  (") +
                                     QFileInfo(path).absolutePath() + QLatin1Char(')'));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    // An empty list shows a disabled placeholder, and Clear list is disabled too.
    if (files.isEmpty()) menu->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear list"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [] { Preferences::clearRecentFiles(); });
    return menu;
}

void MainWindow::openRecent(const QString& path) {
    // A vanished file is dropped from the list and reported instead of opened.
    if (!QFileInfo::exists(path)) {
        Preferences::removeRecentFile(path);
        notice_->showError("Program Software",
                           "The file \"" + path.toStdString() + "\" is no longer there.");
        return;
    }
    useFile(path);
}

bool MainWindow::useFile(const QString& path) {
    const FileKind kind = fileKind(path);
    // Only .svo and .sfw files, in either case, are used; anything else is refused.
    if (kind == FileKind::None) return false;
    // The file answers the operation's own question, so the operation runs as if the user
    // had chosen it in the dialog: every check and question of it still applies.
    chosen_->answerNextOpen(path);
    // Parameter files go through Open and firmware through UPF, always without Shift.
    click(kind == FileKind::Parameters ? QStringLiteral("open") : QStringLiteral("upf"), false);
    // Withdrawn even when the operation never asked, so the path cannot answer a later question.
    chosen_->forgetAnswer();
    return true;
}

namespace {
// The one local file of a drag, or empty.
QString draggedFile(const QMimeData* data) {
    // A drag of several files, or of a non-local URL, yields an empty path, which fileKind()
    // rejects.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    // Refusing other drags lets the cursor show that they cannot be dropped.
    if (fileKind(draggedFile(e->mimeData())) != FileKind::None) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QString path = draggedFile(e->mimeData());
    if (fileKind(path) == FileKind::None) return;
    e->acceptProposedAction();
    // Run after the drop is finished: the drag's source is not kept waiting for an operation
    // that may block or ask questions.
    QTimer::singleShot(0, this, [this, path] { useFile(path); });
}

} // namespace servo::app
