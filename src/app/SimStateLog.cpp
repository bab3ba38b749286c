/*
 * Writes a plain-text read-out of the running program to a file, one line per item whenever that
 * item's line changes. The constructor hooks the message pane's append callback, the world
 * window's action callback, the page stack's change signal, a 50 ms timer and application quit.
 * Each of these calls look(), which builds one line per item and hands it to put(); put() writes
 * only lines that differ from the last one stored under their key, and write() appends and
 * flushes. settling_ is raised by pane lines, world actions and modal changes, and the timer
 * lowers it by writing "idle" once the outermost event loop runs.
 */
#include "app/SimStateLog.h"

#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/QtPorts.h"
#include "app/SimWorldWindow.h"
#include "base/Hex.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThread>
#include <QTimer>

#include <string>

namespace servo::app {
namespace {

// Upper-case digits without blanks: "0A1BC0".
QString hex(const std::uint8_t* bytes, std::size_t n) {
    return QString::fromStdString(HexBytes(bytes, n, '\0'));
}

// The handle's centre, found as the slider's own style finds it.
QPoint handleCentre(const QSlider& s) {
    // Every field the style reads is copied from the slider, so subControlRect gives the same
    // handle rectangle the slider paints, in the slider's own coordinates.
    QStyleOptionSlider opt;
    opt.initFrom(&s);
    opt.subControls = QStyle::SC_None;
    opt.orientation = s.orientation();
    opt.minimum = s.minimum();
    opt.maximum = s.maximum();
    opt.sliderPosition = s.sliderPosition();
    opt.sliderValue = s.value();
    opt.singleStep = s.singleStep();
    opt.pageStep = s.pageStep();
    opt.tickPosition = s.tickPosition();
    opt.tickInterval = s.tickInterval();
    // A horizontal slider's inversion flips again under right-to-left layout; a vertical one
    // counts as upside down unless inverted, since its minimum is drawn at the bottom.
    opt.upsideDown = s.orientation() == Qt::Horizontal
                         ? (s.invertedAppearance() != (opt.direction == Qt::RightToLeft))
                         : !s.invertedAppearance();
    if (s.orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &s).center();
}

} // namespace

// Parented to the main window, so the log lives and dies with it.
SimStateLog::SimStateLog(const QString& path, MainWindow& form, sim::SimWorld& world,
                         SimWorldWindow& window)
    : QObject(&form), file_(path), form_(form), world_(world), window_(window) {
    // On failure no hook is installed, and look() and write() return at once, so nothing is ever
    // written.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    // look(false) runs first so that state changes reach the file before the pane line they led
    // to; flash is skipped because an update adds a pane line per record.
    form_.pane().onAppend = [this](const std::string& line) {
        look(false);
        write(QStringLiteral("pane ") + QString::fromStdString(line));
        settling_ = true;
    };
    window_.onAction = [this](const QString& what) {
        look();
        write(QStringLiteral("world ") + what);
        settling_ = true;
    };
    // A page shown for a moment only (a preview the next poll tick replaces) is seen too.
    if (auto* pages = form_.findChild<QStackedWidget*>(objname::PageStack))
        connect(pages, &QStackedWidget::currentChanged, this, [this] { look(false); });
    // Changes made by the user's hand (a slider dragged) show up within a moment. "idle" waits
    // for the program's own event loop: inside a dialog's loop a handler is still under way.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        look();
        // loopLevel() above 1 means a nested loop, such as a modal dialog's, is running; "idle"
        // then waits until that loop has returned.
        if (!settling_ || QThread::currentThread()->loopLevel() > 1) return;
        write(QStringLiteral("idle"));
        settling_ = false;
    });
    timer->start(50);
    // After the final look and "exit" the file is closed, so any later look() or write() does
    // nothing.
    connect(qApp, &QApplication::aboutToQuit, this, [this] {
        look();
        write(QStringLiteral("exit"));
        file_.close();
    });
    // The first look writes every item, since last_ is still empty.
    look();
}

void SimStateLog::look(bool withFlash) {
    if (!file_.isOpen()) return;
    // The world window's controls move when its texts grow.
    for (auto* b : window_.findChildren<QAbstractButton*>()) {
        // Keyed by object name, so a button's line is written again only when its centre moves.
        const QPoint c = b->mapTo(&window_, b->rect().center());
        put(QStringLiteral("control ") + b->objectName(),
            QStringLiteral("control %1 %2 %3").arg(b->objectName()).arg(c.x()).arg(c.y()));
    }
    for (auto* s : form_.findChildren<QSlider*>()) {
        // A hidden slider keeps its last line in last_, so it reappears in the file only if its
        // value or position differs from then.
        if (!s->isVisibleTo(&form_)) continue;
        const QPoint c = s->mapTo(&form_, handleCentre(*s));
        put(QStringLiteral("slider ") + s->objectName(), QStringLiteral("slider %1 %2 %3 %4")
                                                             .arg(s->objectName())
                                                             .arg(s->value())
                                                             .arg(c.x())
                                                             .arg(c.y()));
    }
    const QWidget* popup = QApplication::activePopupWidget();
    put(QStringLiteral("popup"),
        QStringLiteral("popup ") + (popup ? popup->objectName() : QStringLiteral("none")));
    const QWidget* modal = QApplication::activeModalWidget();
    put(QStringLiteral("modal"),
        QStringLiteral("modal ") + (modal ? modal->windowTitle() : QStringLiteral("none")));
    if (auto* pages = form_.findChild<QStackedWidget*>(objname::PageStack))
        put(QStringLiteral("page"), QStringLiteral("page ") + pages->currentWidget()->objectName());
    const LinkState& link = form_.programmer().link();
    put(QStringLiteral("link"), QStringLiteral("link Family=%1 Name=\"%2\" Ready=%3")
                                    .arg(link.Family)
                                    .arg(QString::fromStdString(link.ServoName))
                                    .arg(link.AdapterReady ? 1 : 0));
    // Without a servo the flash and erased lines are not looked at, and their stored lines stay as
    // they were.
    const sim::SimServo* servo = world_.servo();
    if (!servo) {
        put(QStringLiteral("servo"), QStringLiteral("servo none"));
        return;
    }
    put(QStringLiteral("servo"),
        QStringLiteral("servo block ") + hex(servo->block.data(), servo->block.size()));
    if (!servo->boot || !withFlash) return;
    // Runs of consecutive addresses, so a firmware image reads as a few long runs. Looked at
    // after every pane line, also during an update: built without a string per byte.
    std::string flash = "flash";
    // Starting at -1 makes the first address open a run; each later address opens one only if it
    // does not follow the previous key in iteration order.
    int next = -1;
    for (const auto& [address, byte] : servo->boot->flash()) {
        // For example, bytes at 0x10, 0x11 and 0x20 give one run of two bytes after a "0010:"
        // header and a new run after "0020:".
        if (address != next) flash += ' ' + HexNumber(static_cast<std::uint32_t>(address), 4) + ':';
        AppendHexByte(flash, byte);
        next = address + 1;
    }
    put(QStringLiteral("flash"),
        QString::fromLatin1(flash.data(), static_cast<qsizetype>(flash.size())));
    // With nothing erased the line is just "erased".
    QString erased = QStringLiteral("erased");
    for (const auto& e : servo->boot->erased())
        erased += QLatin1Char(' ') + hex(e.data(), e.size());
    put(QStringLiteral("erased"), erased);
}

void SimStateLog::put(const QString& key, const QString& line) {
    auto it = last_.find(key);
    // An unchanged line is dropped, which is what keeps a 50 ms look cheap in output.
    if (it != last_.end() && it->second == line) return;
    last_[key] = line;
    write(line);
    // This also fires on the very first look, so an "idle" follows shortly after start-up.
    if (key == QLatin1String("modal")) settling_ = true; // a dialog closed, or one opened
}

void SimStateLog::write(const QString& line) {
    if (!file_.isOpen()) return;
    file_.write(line.toUtf8() + '\n');
    // Flushing every line lets a test read the file while the program still runs.
    file_.flush();
}

} // namespace servo::app
