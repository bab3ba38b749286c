/*
 * Implements the main window: it builds a fixed 995 by 720 frameless widget tree (banner with the
 * corner buttons, progress row and message pane, a stack of parameter pages, and a bottom bar with
 * the connection pictures and links), then wires it to a Programmer that holds the core logic. The
 * constructor's order matters: widgets first, then the input gate, the pane, the poll timer, the
 * two side forms, the ports (given or made here), the ChosenFiles wrapper, the programmer and the
 * panel view, and only then FormCreate and the keyboard setup. Mouse clicks, Enter on a button,
 * shortcuts, dropped files and recent entries all reach the core through click(), which wraps the
 * handler in gate_->handlerStarted/handlerFinished. The models report changes through onChanged
 * callbacks that run showModel to redraw. Closing asks programmer_->mayClose and runs FormDestroy
 * at most once, tracked by destroyed_.
 */
#include "app/TForm1.h"

#include "app/AboutBox.h"
#include "app/FileDialogs.h"
#include "app/FocusRing.h"
#include "app/InputGate.h"
#include "app/PanelView.h"
#include "app/Placement.h"
#include "app/Preferences.h"
#include "app/QtDialogs.h"
#include "app/QtPorts.h"
#include "app/Shortcuts.h"
#include "app/Skin.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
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

// One corner button: key is the name used by click(), corner_ and the shortcuts; name becomes its
// object name; handler is the TForm1 member that click() calls with the Shift state.
struct CornerButton {
    const char* key;
    const char* name;
    const char* text;
    const char* twin; // hidden picture twin carrying the same handler, or nullptr
    void (TForm1::*handler)(bool shift);
};

// In the order the row is laid out.
constexpr CornerButton kCornerButtons[] = {
    {"read", "vgcrnrbtnCornerButton1", "Read", "imgRead", &TForm1::imgReadClick},
    {"write", "vgcrnrbtnCornerButton2", "Write", "img5", &TForm1::img5Click},
    {"open", "vgcrnrbtnCornerButton3", "Open", "imgOpen", &TForm1::imgOpenClick},
    {"save", "vgcrnrbtnCornerButton4", "Save", "imgSave", &TForm1::imgSaveClick},
    {"upf", "vgcrnrbtnCornerButton5", "UPF", "imgUPF", &TForm1::imgUPFClick},
    {"default", "vgcrnrbtnCornerButton9", "Default", nullptr, &TForm1::vgcrnrbtnCornerButton9Click},
    {"exit", "vgcrnrbtnCornerButton6", "Exit", "imgEXIT", &TForm1::imgExitClick},
};

// One page of cxpgcntrl1_: showModel finds the page by this name (shell.page()), and the caption
// only becomes its accessible name, since the stack shows no tabs.
struct PageDef {
    const char* name;
    const char* caption;
};
constexpr PageDef kPages[] = {
    {"cxtbsht1", "AAS"}, {"cxtbsht2", "ANS"}, {"cxtbsht3", "9806"}, {"cxtbsht4", "UPL"}};

// Returns the given port when there is one; otherwise calls make, stores the result in own so the
// window owns it, and returns that. For example, with ports_.files null, ownFiles_ ends up holding
// a QtFileDialogs.
template <class Port, class Own> Port& portOr(Port* given, std::unique_ptr<Port>& own, Own make) {
    if (given) return *given;
    own = make();
    return *own;
}

} // namespace

TForm1::TForm1(Form1Ports ports, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), ports_(std::move(ports)) {
    setObjectName("TForm1");
    setWindowTitle(QStringLiteral("Program Software"));
    buildWindow();
    gate_ = std::make_unique<InputGate>(ports_.monotonicMs);
    gate_->watch(this);
    // The pane writes into vghdmHudMemo1_ and the hidden cxm1_, so buildWindow must already have
    // run.
    pane_ = std::make_unique<QtMessagePane>(vghdmHudMemo1_, cxm1_);
    if (ports_.timer) {
        timer_ = ports_.timer;
    } else {
        // Each tick runs the programmer's timer handler inside the gate, like a click. Before the
        // programmer is created further down, a tick does nothing.
        ownTimer_ = std::make_unique<QtPollTimer>(kPollIntervalMs, [this] {
            if (!programmer_) return;
            gate_->handlerStarted();
            programmer_->tmr1Timer();
            gate_->handlerFinished();
        });
        timer_ = ownTimer_.get();
    }
    // Top-level windows of their own: their controls' names repeat names of this window.
    form2_ = std::make_unique<TForm2>();
    form3_ = std::make_unique<TForm3>();
    gate_->watch(form3_.get());
    FileDialogPort& files =
        portOr(ports_.files, ownFiles_, [this] { return std::make_unique<QtFileDialogs>(this); });
    DialogPort& dialogs = portOr(ports_.dialogs, ownDialogs_, [this] {
        return std::make_unique<QtDialogs>(*this, *form2_, *form3_);
    });
    NoticePort& notice =
        portOr(ports_.notice, ownNotice_, [] { return std::make_unique<QtNotice>(); });
    RandomPort& random =
        portOr(ports_.random, ownRandom_, [] { return std::make_unique<SystemRandom>(); });
    // A file dropped on the window or picked from the recent list answers the next question.
    chosen_ = std::make_unique<ChosenFiles>(files, !ports_.files || ports_.rememberFiles);
    // The window's own file questions (save log, save trace, restore) go through the same
    // ChosenFiles wrapper as the programmer's, so answerNextOpen and startNextIn apply to them as
    // well.
    files_ = chosen_.get();
    notice_ = &notice;
    progress_ = std::make_unique<QtProgress>(progressBar_, progressStep_);
    programmer_ = std::make_unique<Programmer>(
        ProgrammerPorts{ports_.hid, *pane_, *timer_, ports_.clock, *chosen_, dialogs, notice,
                        random, *progress_, ports_.settings, ports_.backups});
    // Both views draw the programmer's panel model. The panel view adds its controls to pages 0
    // and 3.
    form3_->bind(programmer_->panel());
    panelView_ = std::make_unique<PanelView>(programmer_->panel(), cxpgcntrl1_->widget(0),
                                             cxpgcntrl1_->widget(3));
    identity_ = panelView_->identityLabels();
    // The panel view has just added controls to page 0 after img8_ was created, so img8_ is raised
    // to stay above them.
    img8_->raise();
    // The destructor clears both callbacks again.
    programmer_->shell().onChanged = [this] { showModel(); };
    programmer_->panel().onChanged = [this] { showModel(); };
    // FormCreate calls the programmer and showModel, so it must follow them. setUpKeyboard comes
    // after the panel view because it puts the panel's controls into the tab order.
    FormCreate();
    setUpKeyboard();
    setAcceptDrops(true);
}

TForm1::~TForm1() {
    // FormDestroy runs here only when closeEvent has not already run it. The callbacks are then
    // cleared, so nothing the programmer does while the members are torn down redraws through this
    // window.
    if (!destroyed_) programmer_->FormDestroy();
    programmer_->shell().onChanged = nullptr;
    programmer_->panel().onChanged = nullptr;
}

// All geometry is in pixels of the fixed window: the banner takes y 0 to 222, the panel rzpnl1
// takes y 222 to 689, and the bottom bar takes the last 31 pixels.
void TForm1::buildWindow() {
    skinWindow(this, colour::mainWindow);

    cxpgcntrl2_ = new QStackedWidget(this);
    cxpgcntrl2_->setObjectName("cxpgcntrl2");
    cxpgcntrl2_->setGeometry(0, 0, kWidth, kHeight);
    auto* cxtbsht5 = new QWidget;
    cxtbsht5->setObjectName("cxtbsht5");
    cxpgcntrl2_->addWidget(cxtbsht5);

    img1_ = new Picture(Picture::Kind::Banner, "img1", cxtbsht5, QStringLiteral("SERVO PRO"));
    img1_->setGeometry(0, 0, kWidth, 222);
    // Pressing the banner or the bottom bar starts a system window move, as a frameless window has
    // no title bar.
    connect(img1_, &Picture::pressed, this, [this] { img1MouseDown(); });

    // The scene over the banner: the row of corner buttons and the message pane. Presses on
    // its empty parts drag the window, as the banner does.
    vgscn1_ = new QWidget(img1_);
    vgscn1_->setObjectName("vgscn1");
    vgscn1_->setGeometry(0, 0, kWidth, 222);
    // eventFilter turns presses on this scene itself into a window drag.
    vgscn1_->installEventFilter(this);

    auto* rzpnl1 = new QWidget(cxtbsht5);
    rzpnl1->setObjectName("rzpnl1");
    skinBackground(rzpnl1, colour::mainPanel);
    rzpnl1->setGeometry(0, 222, kWidth, 467);

    for (const auto& b : kCornerButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), vgscn1_);
        button->setObjectName(b.name);
        skinAs(button, Look::CornerButton);
        // Reached by Tab; a click leaves the focus where it is (in the pane, say).
        button->setFocusPolicy(Qt::TabFocus);
        // Only Read gets its place here. FormCreate lines up the others to its right.
        button->resize(104, 30);
        const QString key = QString::fromLatin1(b.key);
        // The Shift state is the one of the click itself, taken from its mouse release.
        button->installEventFilter(this);
        // A button emits clicked on the mouse release, after this window's filter has seen that
        // release, so clickShift_ already holds the Shift state of this click.
        connect(button, &QPushButton::clicked, this, [this, key] { click(key, clickShift_); });
        corner_[key] = button;
        if (b.twin) {
            // Never shown; kept so that every control of the form exists by its name.
            auto* twin = new QWidget(rzpnl1);
            twin->setObjectName(b.twin);
            twin->hide();
        }
    }
    corner_["read"]->move(213, 7);

    vghdmHudMemo1_ = new QPlainTextEdit(vgscn1_);
    vghdmHudMemo1_->setObjectName("vghdmHudMemo1");
    vghdmHudMemo1_->setGeometry(30, 104, 935, 109);
    // Long lines (the permission hint, for one) wrap; Tab moves on instead of typing a tab.
    vghdmHudMemo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    vghdmHudMemo1_->setTabChangesFocus(true);
    skinAs(vghdmHudMemo1_, Look::Pane);
    // The viewport does not fill its own background, so the pane's skin stays visible through it.
    vghdmHudMemo1_->viewport()->setAutoFillBackground(false);
    vghdmHudMemo1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vghdmHudMemo1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = makePaneMenu();
        // The menu is built anew for each request and deleted once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A scroll area reports the position in its viewport's coordinates.
        menu->popup(vghdmHudMemo1_->viewport()->mapToGlobal(at));
    });

    // Long work shows its step and a bar between the button row and the pane.
    progressStep_ = new QLabel(vgscn1_);
    progressStep_->setObjectName("progressStep");
    progressStep_->setGeometry(213, 52, 734, 20);
    skinAs(progressStep_, Look::ProgressStep);
    progressStep_->hide();
    progressBar_ = new QProgressBar(vgscn1_);
    progressBar_->setObjectName("progressBar");
    progressBar_->setGeometry(213, 74, 734, 16);
    skinAs(progressBar_, Look::ProgressBar);
    // With 1000 steps the bar moves in tenths of a percent; "%p %" still shows a whole percentage.
    progressBar_->setRange(0, 1000);
    progressBar_->setFormat(QStringLiteral("%p %"));
    progressBar_->setLocale(QLocale::c()); // Western digits in every locale
    progressBar_->hide();
    // A hidden second memo, handed to the message pane together with the visible one.
    cxm1_ = new QPlainTextEdit(cxtbsht5);
    cxm1_->setObjectName("cxm1");
    cxm1_->hide();
    QPalette memoPalette = cxm1_->palette();
    memoPalette.setColor(QPalette::Base, colour::memo);
    cxm1_->setPalette(memoPalette);

    // A stack without tabs: showModel switches the page by its name.
    cxpgcntrl1_ = new QStackedWidget(rzpnl1);
    cxpgcntrl1_->setObjectName("cxpgcntrl1");
    cxpgcntrl1_->setGeometry(0, 0, kWidth, 467);
    for (const auto& pg : kPages) {
        auto* page = new QWidget;
        page->setObjectName(pg.name);
        page->setAccessibleName(QString::fromLatin1(pg.caption));
        cxpgcntrl1_->addWidget(page);
    }
    // Beside the identity box: whose values the panel shows. Above the pages, so that one
    // label serves both.
    lblPanelSource_ = new QLabel(rzpnl1);
    lblPanelSource_->setObjectName("lblPanelSource");
    lblPanelSource_->setGeometry(388, 45, 170, 74);
    lblPanelSource_->setWordWrap(true);
    lblPanelSource_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    skinAs(lblPanelSource_, Look::ProgressStep);
    QFont small = lblPanelSource_->font();
    small.setPixelSize(11);
    lblPanelSource_->setFont(small);

    // The panel's controls are added by the panel view once the model exists.
    img8_ = new Picture(Picture::Kind::Link, "img8", cxpgcntrl1_->widget(0),
                        QStringLiteral("Follow us"));
    img8_->setGeometry(390, 0, 161, 41);
    connect(img8_, &Picture::clicked, this, [this] { img8Click(); });

    img2_ = new Picture(Picture::Kind::Bar, "img2", cxtbsht5);
    img2_->setGeometry(0, kHeight - 31, kWidth, 31);
    connect(img2_, &Picture::pressed, this, [this] { img1MouseDown(); });

    // showModel shows exactly one of the two connection pictures and moves both to the x positions
    // the shell model gives.
    imgConn_ = new Picture(Picture::Kind::Connected, "imgConn", cxtbsht5);
    imgConn_->setGeometry(16, 692, 25, 25);
    imgConn_->setToolTip(QStringLiteral("Adapter connected"));
    imgNoConn_ = new Picture(Picture::Kind::NotConnected, "imgNoConn", cxtbsht5);
    imgNoConn_->setGeometry(40, 692, 25, 25);
    imgNoConn_->setToolTip(QStringLiteral("No adapter"));

    auto* img7 = new Picture(Picture::Kind::Link, "img7", cxtbsht5, QStringLiteral("Web site"));
    img7->setGeometry(780, kHeight - 49, 200, 49);
    connect(img7, &Picture::clicked, this, [this] { img7Click(); });
    auto* image1 = new Picture(Picture::Kind::Link, "Image1", cxtbsht5, QStringLiteral("Support"));
    image1->setGeometry(300, kHeight - 68, 145, 68);
    connect(image1, &Picture::clicked, this, [this] { Image1Click(); });
}

void TForm1::FormCreate() {
    // At 200, 200 where the window fits on the screen; otherwise moved into it, never resized.
    const auto room = placement::screenRoom(*this);
    // The programmer's FormCreate runs after the window has its position and before the buttons
    // are laid out and the models are drawn.
    move(room ? placement::inside(QPoint(200, 200), QSize(kWidth, kHeight), *room)
              : QPoint(200, 200));
    programmer_->FormCreate();
    // The row of corner buttons, from "Read" where it stands.
    QPushButton* read = corner_["read"];
    QPushButton* previous = read;
    // Each button goes Read's width plus one pixel to the right of the one before it, at Read's
    // height, in table order. For example, Read at x 213 with width 104 puts Write at 318 and Open
    // at 423.
    for (const auto& b : kCornerButtons) {
        QPushButton* button = corner_[QString::fromLatin1(b.key)];
        if (button == read) continue;
        button->move(previous->x() + read->width() + 1, read->y());
        previous = button;
    }
    setFixedSize(kWidth, kHeight);
    showModel();
}

// Redraws everything from the shell and panel models. It runs at creation and on each model's
// onChanged.
void TForm1::showModel() {
    const ShellModel& shell = programmer_->shell();
    // Each identity label gets the shell's text under the same name.
    for (auto& [name, label] : identity_)
        label->setText(QString::fromStdString(shell.label(name)));
    imgConn_->setVisible(shell.connected());
    imgNoConn_->setVisible(!shell.connected());
    imgConn_->move(shell.connLeft(), imgConn_->y());
    imgNoConn_->move(shell.noConnLeft(), imgNoConn_->y());
    // Skipped while there is no panel view yet.
    if (panelView_) {
        panelView_->refresh();
        panelView_->markChanged(programmer_->panel().source().changedControls());
    }
    lblPanelSource_->setText(QString::fromStdString(programmer_->panelSourceText()));
    form3_->refresh();
    // The panel model decides whether Default and UPF may be used.
    const PanelModel& panel = programmer_->panel();
    // A button the panel model gives no answer for stays enabled, and a name without a button is
    // skipped.
    for (const char* name : {ctl::DefaultButton, ctl::UpfButton})
        if (auto* b = findChild<QPushButton*>(name))
            b->setEnabled(panel.enabled(name).value_or(true));
    // When the shell names no existing page, the current page stays.
    if (auto* page = cxpgcntrl1_->findChild<QWidget*>(QString::fromStdString(shell.page())))
        cxpgcntrl1_->setCurrentWidget(page);
}

// Works as a user's click would: an unknown key gives false, and a disabled or hidden button
// returns true without running anything. onHandlerClick is told first, then the table's handler
// runs inside the gate; click("write", true), for example, ends in programmer_->img5Click(true).
bool TForm1::click(const QString& button, bool shift) {
    auto it = corner_.find(button);
    if (it == corner_.end()) return false;
    QPushButton* b = it->second;
    if (!b->isEnabled() || !b->isVisibleTo(this)) return true;
    gate_->handlerStarted();
    if (onHandlerClick) onHandlerClick(button, shift);
    for (const auto& c : kCornerButtons)
        if (button == QLatin1String(c.key)) (this->*c.handler)(shift);
    gate_->handlerFinished();
    return true;
}

void TForm1::typeIntoPane(const QString& text) {
    // The cursor is moved to the end and set back, so the pane shows the inserted text whatever
    // was selected before.
    QTextCursor c = vghdmHudMemo1_->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    vghdmHudMemo1_->setTextCursor(c);
}

QMenu* TForm1::makePaneMenu() {
    // The standard menu comes without a parent; the caller sets it to delete on close.
    QMenu* menu = vghdmHudMemo1_->createStandardContextMenu();
    skinAs(menu, Look::Menu);
    menu->setObjectName("paneMenu");
    menu->addSeparator();
    // "Save log..." stays the last item.
    if (ports_.trace) {
        QAction* trace = menu->addAction(QStringLiteral("Save report trace..."));
        trace->setObjectName("saveReportTrace");
        connect(trace, &QAction::triggered, this, [this] { saveReportTrace(); });
    }
    QMenu* recent = makeRecentMenu();
    // Passing the submenu's own window flags keeps it a popup while the pane menu becomes its
    // owner, so it is deleted together with that menu.
    recent->setParent(menu, recent->windowFlags());
    menu->addMenu(recent);
    QAction* about = menu->addAction(QStringLiteral("About..."));
    about->setObjectName("about");
    connect(about, &QAction::triggered, this, [this] { showAboutBox(); });
    QAction* restore = menu->addAction(QStringLiteral("Restore a backup..."));
    restore->setObjectName("restoreBackup");
    connect(restore, &QAction::triggered, this, [this] { restoreBackup(); });
    QAction* save = menu->addAction(QStringLiteral("Save log..."));
    save->setObjectName("saveLog");
    connect(save, &QAction::triggered, this, [this] { saveLog(); });
    return menu;
}

bool TForm1::saveReportTrace() {
    if (!ports_.trace) return false;
    const auto path = files_->saveFile(filters::kSaveTrace, 1);
    if (!path) return false;
    std::string why;
    // On failure `why` holds the reason that the error notice shows.
    if (!ports_.trace->save(*path, kVersionLine, &why)) {
        notice_->showError("Program Software", "Cannot write file \"" + *path + "\". " + why + ".");
        return false;
    }
    return true;
}

bool TForm1::saveLog() {
    const auto path = files_->saveFile(filters::kSaveLog, 1);
    if (!path) return false;
    QString text = vghdmHudMemo1_->toPlainText();
    // A final newline is added only to non-empty text that lacks one: "a\nb" is written as
    // "a\nb\n", and an empty pane as an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    // A non-zero result is an error code that FileErrorText turns into words.
    if (const int error = WriteFileAtomically(
            *path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        notice_->showError("Program Software",
                           "Cannot write file \"" + *path + "\". " + FileErrorText(error) + ".");
        return false;
    }
    return true;
}

void TForm1::restoreBackup() {
    // An empty folder means there is no place for backups, so the restore stops with an error.
    const std::string& folder = programmer_->backups().folder();
    if (folder.empty()) {
        notice_->showError("Program Software",
                           "There are no backups: no data folder is known (HOME is not set).");
        return;
    }
    // A folder that does not exist yet opens empty rather than somewhere else.
    std::error_code ec;
    // A failure to create the folder is ignored: the dialog then starts there as well as it can.
    std::filesystem::create_directories(folder, ec);
    files_->startNextIn(folder);
    gate_->handlerStarted();
    // Open runs inside the gate but not through click(), so onHandlerClick is not told and the
    // Open button's state is not checked.
    programmer_->imgOpenClick();
    gate_->handlerFinished();
}

// Thin forwards to the programmer. Open and Default take no Shift variant.
void TForm1::imgReadClick(bool shift) {
    programmer_->imgReadClick(shift);
}
void TForm1::img5Click(bool shift) {
    programmer_->img5Click(shift);
}
void TForm1::imgOpenClick(bool) {
    programmer_->imgOpenClick();
}
void TForm1::imgSaveClick(bool shift) {
    programmer_->imgSaveClick(shift);
}
void TForm1::imgUPFClick(bool shift) {
    programmer_->imgUPFClick(shift);
}
void TForm1::vgcrnrbtnCornerButton9Click(bool) {
    programmer_->vgcrnrbtnCornerButton9Click();
}

void TForm1::imgExitClick(bool) {
    // Goes through closeEvent, so the programmer may still refuse.
    close();
}

void TForm1::img1MouseDown() {
    // Without a native window handle nothing happens.
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

void TForm1::openLink(const char* key) {
    // The address comes from the "links" section of the settings; an empty entry opens nothing.
    const QString url = QString::fromStdString(ports_.settings.text("links", key));
    if (url.isEmpty()) return;
    if (ports_.openUrl)
        ports_.openUrl(url);
    else
        QDesktopServices::openUrl(QUrl(url)); // a failure is ignored
}

void TForm1::img7Click() {
    openLink("site");
}
void TForm1::Image1Click() {
    openLink("site2");
}
void TForm1::img8Click() {
    openLink("social");
}

void TForm1::closeEvent(QCloseEvent* e) {
    // The programmer may refuse the close. Once it has allowed one, FormDestroy has run and later
    // close events are accepted without asking again.
    if (!destroyed_ && !programmer_->mayClose()) {
        e->ignore();
        return;
    }
    if (!destroyed_) {
        programmer_->FormDestroy();
        destroyed_ = true;
    }
    e->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Every watched button's mouse release records its Shift state for the clicked handler.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QPushButton*>(watched))
        clickShift_ = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A corner button pressed from the keyboard: Space (the toolkit's) or Enter, with
        // Shift as the keyboard holds it.
        if (auto* b = qobject_cast<QPushButton*>(watched)) {
            // Key events on a button set it too, so a Space press (which the toolkit turns into
            // clicked on release) carries the Shift state the keyboard holds.
            clickShift_ = key->modifiers() & Qt::ShiftModifier;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter clicks on its first press only, ignoring auto-repeat. Both press and release
            // are consumed, so the button does not also handle the key.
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
    // The press is consumed, so the scene itself does nothing more with it.
    if (watched == vgscn1_ && event->type() == QEvent::MouseButtonPress) {
        img1MouseDown();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::setUpKeyboard() {
    // Shortcuts give a button key and the Shift state. They go through click(), so a disabled or
    // hidden button ignores its shortcut too; "about" is the one key that is not a corner button.
    installShortcuts(this, [this](const QString& button, bool shift) {
        if (button == QLatin1String("about"))
            showAboutBox();
        else
            click(button, shift);
    });
    for (const auto& b : kCornerButtons) {
        const QString key = QString::fromLatin1(b.key);
        // For example, a tooltip reads the plain keys, then ", with Shift: " and the shifted keys
        // when there are any.
        QString tip = keysFor(key, false);
        if (const QString shifted = keysFor(key, true); !shifted.isEmpty())
            tip += QStringLiteral(", with Shift: ") + shifted;
        corner_[key]->setToolTip(tip);
        corner_[key]->setAccessibleName(QString::fromLatin1(b.text));
    }
    vghdmHudMemo1_->setAccessibleName(QStringLiteral("Messages"));
    // The recent files hang on the Open button's context menu too.
    QPushButton* open = corner_["open"];
    open->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(open, &QWidget::customContextMenuRequested, this, [this, open](const QPoint& at) {
        QMenu* menu = makeRecentMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(open->mapToGlobal(at));
    });
    // The link pictures are reached by Tab as well and open with Space or Enter.
    const std::pair<const char*, void (TForm1::*)()> links[] = {{"img8", &TForm1::img8Click},
                                                                {"Image1", &TForm1::Image1Click},
                                                                {"img7", &TForm1::img7Click}};
    for (const auto& [name, handler] : links)
        if (auto* w = findChild<Picture*>(name)) {
            w->setFocusPolicy(Qt::TabFocus);
            // Only img8 is "Follow us"; Image1 and img7 are both named "Web site".
            w->setAccessibleName(w->objectName() == QLatin1String("img8")
                                     ? QStringLiteral("Follow us")
                                     : QStringLiteral("Web site"));
            w->installEventFilter(this);
            links_[w] = handler;
        }
    applyControlHelp(this);
    applyControlHelp(form3_.get());
    // Escape in the advanced power dialog works as its OK.
    auto* closePower = new QShortcut(QKeySequence(Qt::Key_Escape), form3_.get());
    connect(closePower, &QShortcut::activated, form3_.get(),
            [this] { form3_->vgcrnrbtnCornerButton1Click(); });
    // The focus rings are parented to their windows and live as long as those do.
    new FocusRing(this);
    new FocusRing(form3_.get());

    // Tab order: the buttons left to right, the pane, the parameter controls in reading
    // order (hidden pages are skipped), the links.
    QList<QWidget*> chain;
    for (const auto& b : kCornerButtons)
        chain << corner_[QString::fromLatin1(b.key)];
    chain << vghdmHudMemo1_;
    for (const QString& name : parameterControlNames())
        if (auto* w = cxpgcntrl1_->findChild<QWidget*>(name)) chain << w;
    for (const auto& [name, handler] : links)
        if (auto* w = findChild<QWidget*>(name)) chain << w;
    // A chain of n widgets takes n - 1 calls, each putting the next widget after the previous one.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    corner_["read"]->setFocus(Qt::OtherFocusReason);
}

void TForm1::showAboutBox() {
    showAbout(this, QString::fromStdString(
                        Settings::locate(QCoreApplication::applicationDirPath().toStdString())));
}

QMenu* TForm1::makeRecentMenu() {
    // Parented to this window. The Open button's menu deletes it on close, and the pane menu takes
    // it over as a submenu.
    auto* menu = new QMenu(QStringLiteral("Open recent"), this);
    menu->setObjectName("recentMenu");
    skinAs(menu, Look::Menu);
    const QStringList files = Preferences::recentFiles();
    for (const QString& path : files) {
        // Each entry reads "name  (folder)" and keeps the full path both as its data and in its
        // handler.
        QAction* a = menu->addAction(QFileInfo(path).fileName() + QStringLiteral("  (") +
                                     QFileInfo(path).absolutePath() + QLatin1Char(')'));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    // An empty list shows a disabled placeholder, and "Clear list" is disabled too.
    if (files.isEmpty()) menu->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear list"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [] { Preferences::clearRecentFiles(); });
    return menu;
}

void TForm1::openRecent(const QString& path) {
    // A missing file is taken off the list and reported; useFile is not tried.
    if (!QFileInfo::exists(path)) {
        Preferences::removeRecentFile(path);
        notice_->showError("Program Software",
                           "The file \"" + path.toStdString() + "\" is no longer there.");
        return;
    }
    useFile(path);
}

TForm1::FileKind TForm1::kindOfFile(const QString& path) {
    // The suffix is taken after the last dot and compared in lower case: "a.SVO" gives Parameters,
    // while "a.svo.bak" and a name without a suffix give None.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("svo")) return FileKind::Parameters;
    if (ext == QLatin1String("sfw")) return FileKind::Firmware;
    return FileKind::None;
}

bool TForm1::useFile(const QString& path) {
    const FileKind kind = kindOfFile(path);
    if (kind == FileKind::None) return false;
    // The file answers the operation's own question, so the operation runs as if the user
    // had chosen it in the dialog: every check and question of it still applies.
    chosen_->answerNextOpen(path);
    click(kind == FileKind::Parameters ? QStringLiteral("open") : QStringLiteral("upf"), false);
    chosen_->forgetAnswer();
    return true;
}

namespace {
// The one local file of a drag, or empty.
QString draggedFile(const QMimeData* data) {
    // Only a drag of exactly one local file counts; several files or a remote URL give an empty
    // string, which kindOfFile turns into None.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
    // Only a parameter or firmware file is accepted, so any other drag shows as refused.
    if (kindOfFile(draggedFile(e->mimeData())) != FileKind::None) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
    const QString path = draggedFile(e->mimeData());
    if (kindOfFile(path) == FileKind::None) return;
    e->acceptProposedAction();
    // Run after the drop is finished: the drag's source is not kept waiting for an operation
    // that may block or ask questions.
    QTimer::singleShot(0, this, [this, path] { useFile(path); });
}

} // namespace servo::app
