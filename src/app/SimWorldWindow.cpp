/*
 * Builds the "Simulated world" window and turns its controls into calls on the SimWorld: plugging
 * and pulling the adapter and servo, spoiling reports, setting the bootloader's version and
 * identity, and writing a sample firmware file. Each action ends in tell(), which sets the status
 * line and passes the same words to onAction. A 250 ms timer re-reads the servo so the hex dump of
 * its block follows what the program writes into it. The window also watches the world's trace:
 * when a BootLeave report goes out after the bootloader received frames, it restores a held-back
 * query answer and raises a version byte, as a newly started firmware would.
 */
#include "app/SimWorldWindow.h"

#include "app/FileDialogs.h"
#include "app/Placement.h"
#include "app/SampleFirmware.h"
#include "base/FileFilters.h"
#include "base/Hex.h"
#include "link/Commands.h"
#include "link/Poll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace servo::app {
namespace {

// Bytes per row of the servo's memory: narrow enough for the window to stand beside the main
// window on a 1366 pixels wide screen.
constexpr std::size_t kMemoryRow = 8;

// The list's order is the combo box's order, so the first family is the one chosen at start.
constexpr ServoFamily kFamilies[] = {family::F850, family::F855, family::F438, family::F760};

// Versions worth trying: accepted ones, one too old, and one that is no version at all.
const char* const kBootVersions[] = {"V1.2", "V2.0", "V0.3", "V0.2", "v1.2"};

QString hexBytes(const std::uint8_t* bytes, std::size_t n) {
    return QString::fromStdString(HexBytes(bytes, n));
}

using Fault = sim::SimWorld::Fault;
// text is both the button label and the status wording (via faultName), name becomes the button's
// object name, and the table's order sets the buttons' grid places.
const struct FaultKind {
    const char* text;
    const char* name;
    Fault fault;
    const char* tip;
} kFaults[] = {
    {"Write fails", "faultWrite", Fault::Write, "The report never reaches the adapter"},
    {"Read fails", "faultRead", Fault::Read, "The report is carried out; its reply is lost"},
    {"Refused", "faultRefused", Fault::Refuse, "The adapter answers with status 0"},
    {"Error byte", "faultErrorByte", Fault::Error, "The reply carries an error byte"},
    {"No answer", "faultNoAnswer", Fault::Hang, "The reply comes too late for the read"},
};

const char* faultName(Fault fault) {
    for (const auto& k : kFaults)
        if (k.fault == fault) return k.text;
    // Reached only for a fault missing from the table.
    return "?";
}

// The name bytes the servo keeps: in its block, or in the identity record for family 438.
const std::uint8_t* storedName(const sim::SimServo& s) {
    // For family 438 the name starts at the identity record's first byte; for the others it starts
    // at offset 64 of the parameter block.
    return s.family == family::F438 ? s.ident.data() : &s.block[64];
}

// Two bytes of hexadecimal digits, blanks anywhere: "12 34" or "1234".
std::optional<std::array<std::uint8_t, 2>> parseIdentity(const QString& text) {
    // Only spaces are removed: "12 34" becomes "1234" and yields {0x12, 0x34}; three bytes such as
    // "12 34 56" give nullopt.
    std::string digits = text.toStdString();
    std::erase(digits, ' ');
    const auto bytes = ParseHexBytes(digits);
    if (!bytes || bytes->size() != 2) return std::nullopt;
    return std::array<std::uint8_t, 2>{(*bytes)[0], (*bytes)[1]};
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // No button takes the Enter key as a default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

SimWorldWindow::SimWorldWindow(sim::SimWorld& world, Settings settings, FileDialogPort* files,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), world_(world), settings_(std::move(settings)) {
    setObjectName("SimWorldWindow");
    setWindowTitle(QStringLiteral("Simulated world"));
    // A given port is not owned; without one a toolkit dialog is made and owned through ownFiles_.
    if (files) {
        files_ = files;
    } else {
        ownFiles_ = std::make_unique<QtFileDialogs>(this);
        files_ = ownFiles_.get();
    }
    world_.setSettings(settings_);
    // The lambda captures this, which is why the destructor clears onTrace.
    world_.onTrace = [this](const std::string& direction, const ReportBytes& report) {
        reportSeen(direction, report);
    };
    // The widgets must exist before refresh() touches servoInfo_ and memory_.
    build();
    // The program writes into the servo too: its memory is shown as it is.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &SimWorldWindow::refresh);
    timer->start(250);
    refresh();
}

SimWorldWindow::~SimWorldWindow() {
    world_.onTrace = nullptr;
}

void SimWorldWindow::build() {
    auto* top = new QVBoxLayout(this);

    auto* adapter = new QGroupBox(QStringLiteral("USB adapter (0471:13AA)"), this);
    auto* a = new QGridLayout(adapter);
    product_ = new QLineEdit(QStringLiteral("Servo Adapter"), adapter);
    product_->setObjectName("adapterProduct");
    product_->setToolTip(QStringLiteral("The USB product string. With \"1.2\" in it the firmware "
                                        "update first switches the adapter."));
    denied_ = new QCheckBox(QStringLiteral("No permission to open it"), adapter);
    denied_->setToolTip(QStringLiteral("The adapter is there, but the system refuses to open it, "
                                       "as without the udev rule"));
    denied_->setObjectName("adapterDenied");
    a->addWidget(new QLabel(QStringLiteral("Product:"), adapter), 0, 0);
    a->addWidget(product_, 0, 1, 1, 2);
    a->addWidget(denied_, 1, 0, 1, 3, Qt::AlignLeft);
    auto* plugA = button(QStringLiteral("Plug adapter"), "plugAdapter", adapter);
    auto* unplugA = button(QStringLiteral("Unplug adapter"), "unplugAdapter", adapter);
    a->addWidget(plugA, 2, 1);
    a->addWidget(unplugA, 2, 2);
    connect(plugA, &QPushButton::clicked, this, &SimWorldWindow::plugAdapter);
    connect(unplugA, &QPushButton::clicked, this, &SimWorldWindow::unplugAdapter);
    top->addWidget(adapter);

    auto* servo = new QGroupBox(QStringLiteral("Servo in the adapter"), this);
    auto* s = new QGridLayout(servo);
    family_ = new QComboBox(servo);
    family_->setObjectName("servoFamily");
    for (ServoFamily f : kFamilies)
        family_->addItem(QStringLiteral("Family %1").arg(f), f);
    noFirmware_ = new QCheckBox(QStringLiteral("Firmware missing"), servo);
    noFirmware_->setObjectName("servoNoFirmware");
    noFirmware_->setToolTip(QStringLiteral("Only the servo's bootloader answers, until a "
                                           "firmware update"));
    auto* plugS = button(QStringLiteral("Plug servo"), "plugServo", servo);
    auto* pullS = button(QStringLiteral("Pull servo"), "pullServo", servo);
    servoInfo_ = new QLabel(servo);
    servoInfo_->setObjectName("servoInfo");
    memory_ = new QPlainTextEdit(servo);
    memory_->setObjectName("servoMemory");
    memory_->setReadOnly(true);
    memory_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memory_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for a row of kMemoryRow bytes behind its offset, and for all rows of a block.
    const QFontMetrics metrics(memory_->font());
    // A row is a four-character offset such as "08: " plus three characters per byte (two digits
    // and a blank): 4 + 8 × 3 = 28 zeros wide, then both frame edges, 12 pixels of margin and the
    // scroll bar.
    memory_->setMinimumWidth(
        metrics.horizontalAdvance(QString(4 + kMemoryRow * 3, QLatin1Char('0'))) +
        2 * memory_->frameWidth() + 12 + memory_->verticalScrollBar()->sizeHint().width());
    memory_->setFixedHeight(metrics.lineSpacing() * 12 + 2 * memory_->frameWidth() + 10);
    memory_->setToolTip(QStringLiteral("The servo's parameter block as the servo keeps it"));
    s->addWidget(new QLabel(QStringLiteral("Kind:"), servo), 0, 0);
    s->addWidget(family_, 0, 1, 1, 2);
    // As wide as its text: a click at its centre lands on it.
    s->addWidget(noFirmware_, 1, 0, 1, 3, Qt::AlignLeft);
    s->addWidget(plugS, 2, 1);
    s->addWidget(pullS, 2, 2);
    s->addWidget(servoInfo_, 3, 0, 1, 3);
    s->addWidget(memory_, 4, 0, 1, 3);
    connect(plugS, &QPushButton::clicked, this, &SimWorldWindow::plugServo);
    connect(pullS, &QPushButton::clicked, this, &SimWorldWindow::pullServo);
    top->addWidget(servo);

    auto* boot = new QGroupBox(QStringLiteral("The servo's bootloader"), this);
    auto* b = new QGridLayout(boot);
    bootVersion_ = new QComboBox(boot);
    bootVersion_->setObjectName("bootVersion");
    // Editable so any text can be tried; every keystroke re-applies it, and text that fails the
    // checks only changes the status line.
    bootVersion_->setEditable(true);
    for (const char* v : kBootVersions)
        bootVersion_->addItem(QString::fromLatin1(v));
    bootVersion_->setToolTip(QStringLiteral("Four characters. V0.2 is too old to update; a "
                                            "version that does not start with \"V\" is refused."));
    bootIdentity_ = new QLineEdit(QStringLiteral("12 34"), boot);
    bootIdentity_->setObjectName("bootIdentity");
    bootIdentity_->setToolTip(QStringLiteral("Two bytes in hex; a firmware file must name them"));
    auto* sample = button(QStringLiteral("Make sample firmware..."), "makeSample", boot);
    sample->setToolTip(QStringLiteral("A firmware file for this bootloader and this servo"));
    b->addWidget(new QLabel(QStringLiteral("Version:"), boot), 0, 0);
    b->addWidget(bootVersion_, 0, 1);
    b->addWidget(new QLabel(QStringLiteral("Identity:"), boot), 0, 2);
    b->addWidget(bootIdentity_, 0, 3);
    b->addWidget(sample, 1, 1, 1, 3);
    connect(bootVersion_, &QComboBox::currentTextChanged, this, [this] { applyBootloader(); });
    connect(bootIdentity_, &QLineEdit::textChanged, this, [this] { applyBootloader(); });
    connect(sample, &QPushButton::clicked, this, &SimWorldWindow::makeSampleFirmwareAsked);
    top->addWidget(boot);

    auto* faults = new QGroupBox(QStringLiteral("Spoil the next reports"), this);
    auto* f = new QGridLayout(faults);
    faultCount_ = new QSpinBox(faults);
    faultCount_->setObjectName("faultCount");
    faultCount_->setRange(1, 20);
    faultAim_ = new QComboBox(faults);
    faultAim_->setObjectName("faultAim");
    // The Aim is kept as an int in the item data and cast back when a fault button is clicked.
    faultAim_->addItem(QStringLiteral("of the next operation"),
                       QVariant::fromValue(static_cast<int>(Aim::NextOperation)));
    faultAim_->addItem(QStringLiteral("written next, poll included"),
                       QVariant::fromValue(static_cast<int>(Aim::NextReports)));
    faultAim_->setToolTip(QStringLiteral(
        "Of the next operation: the reports of the next Read, Write, Default, update... meet the "
        "fault; the poll's reports (a query every 300 ms) pass. Written next: whatever report "
        "goes out next, the poll's included."));
    f->addWidget(new QLabel(QStringLiteral("How many:"), faults), 0, 0);
    f->addWidget(faultCount_, 0, 1);
    f->addWidget(faultAim_, 1, 0, 1, 3);
    int i = 0;
    for (const auto& k : kFaults) {
        auto* kb = button(QString::fromLatin1(k.text), k.name, faults);
        kb->setToolTip(QString::fromLatin1(k.tip));
        // Three buttons per row from row 2: the five faults fill row 2 with three and row 3 with
        // two.
        f->addWidget(kb, 2 + i / 3, i % 3);
        // Copied into the lambda by value so each button carries its own fault.
        const sim::SimWorld::Fault fault = k.fault;
        connect(kb, &QPushButton::clicked, this, [this, fault] {
            injectFault(fault, faultCount_->value(),
                        static_cast<Aim>(faultAim_->currentData().toInt()));
        });
        ++i;
    }
    // Every read then waits out its whole time-out, as with an adapter that hangs.
    auto* silent = new QCheckBox(QStringLiteral("Adapter silent (answers nothing)"), faults);
    silent->setObjectName("adapterSilent");
    // After the loop i is 5, so (5 + 2) / 3 = 2 and the box lands on row 4.
    f->addWidget(silent, 2 + (i + 2) / 3, 0, 1, 3); // the row below the fault buttons
    connect(silent, &QCheckBox::toggled, this, [this](bool on) {
        world_.setSilent(on);
        tell(on ? QStringLiteral("Adapter silent") : QStringLiteral("Adapter answers again"));
    });
    top->addWidget(faults);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    status_->setWordWrap(true);
    top->addWidget(status_);
    top->addStretch(1);
}

void SimWorldWindow::placeBeside(QWidget& main) {
    const auto room = placement::screenRoom(main);
    // The whole block where the screen is tall enough, else half of it and a scroll bar.
    const QFontMetrics metrics(memory_->font());
    // Twelve rows when the screen's height is unknown or at least 820 pixels, else six.
    const int rows = !room || room->height() >= 820 ? 12 : 6;
    memory_->setFixedHeight(metrics.lineSpacing() * rows + 2 * memory_->frameWidth() + 10);
    // Resizing first makes frameGeometry() below reflect the new memory height.
    adjustSize();
    if (!room) {
        // Without screen information the window simply sits right of the main window's frame, 13
        // pixels out.
        move(main.frameGeometry().topRight() + QPoint(1 + 12, 0));
        return;
    }
    // Before it is shown the window manager's frame is not known: a title bar is allowed for.
    QSize outer = frameGeometry().size();
    // Off-screen windows (WA_DontShowOnScreen) get no title bar, so none is added for them.
    if (!isVisible() && !testAttribute(Qt::WA_DontShowOnScreen))
        outer.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    QList<QRect> buttons;
    // The corner buttons, found by their object-name prefix, are handed over in global coordinates
    // so the placement can keep them uncovered.
    for (const QWidget* b : main.findChildren<QPushButton*>())
        if (b->objectName().startsWith(QLatin1String("vgcrnrbtnCornerButton")))
            buttons << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    const placement::Pair at = placement::sideBySide(main.frameGeometry(), outer, *room, buttons);
    // move() places the frame's top-left corner.
    main.move(at.main);
    move(at.companion);
}

void SimWorldWindow::plugAdapter() {
    sim::AdapterOptions options;
    options.product = product_->text().toStdString();
    options.denied = denied_->isChecked();
    // The program answers the arrival at once, inside this call.
    world_.plugAdapter(options);
    tell(options.denied ? QStringLiteral("Adapter plugged, but it cannot be opened")
                        : QStringLiteral("Adapter plugged"));
}

void SimWorldWindow::unplugAdapter() {
    // unplugAdapter() reports false when no adapter is plugged.
    if (!world_.unplugAdapter()) {
        tell(QStringLiteral("No adapter to unplug"));
        return;
    }
    tell(QStringLiteral("Adapter unplugged"));
}

void SimWorldWindow::plugServo() {
    const auto f = static_cast<ServoFamily>(family_->currentData().toInt());
    sim::SimServo* s = world_.plugServo(f);
    // Cleared even when plugging fails, so no earlier servo's answer is restored into a later one.
    heldBackQuery_.reset();
    if (!s) return;
    if (noFirmware_->isChecked()) {
        heldBackQuery_ = s->query;
        // The real answer is kept in heldBackQuery_ and zeros are served until reportSeen() puts
        // it back.
        s->query = {0, 0, 0, 0};
    }
    // A new servo's bootloader gets the version and identity shown in the window.
    applyBootloader();
    tell(QStringLiteral("Servo of family %1 plugged%2")
             .arg(f)
             .arg(heldBackQuery_ ? QStringLiteral(", without firmware") : QString()));
    refresh();
}

void SimWorldWindow::pullServo() {
    if (!world_.servo()) {
        tell(QStringLiteral("No servo to pull"));
        return;
    }
    world_.unplugServo();
    heldBackQuery_.reset();
    tell(QStringLiteral("Servo pulled"));
    refresh();
}

void SimWorldWindow::injectFault(sim::SimWorld::Fault fault, int count, Aim aim) {
    if (aim == Aim::NextOperation) {
        world_.faultAimed(count, fault,
                          [this](const ReportBytes&) { return !pollRunning || !pollRunning(); });
        tell(QStringLiteral("Next operation's %1 report%2: %3")
                 .arg(count)
                 .arg(count == 1 ? "" : "s")
                 .arg(QString::fromLatin1(faultName(fault))));
        return;
    }
    // Positions 1 to count from now: a count of 3 spoils the next three reports, whichever they
    // are.
    for (int n = 1; n <= count; ++n)
        world_.faultAt(n, fault);
    tell(QStringLiteral("Next %1 report%2: %3")
             .arg(count)
             .arg(count == 1 ? "" : "s")
             .arg(QString::fromLatin1(faultName(fault))));
}

void SimWorldWindow::applyBootloader() {
    sim::SimServo* s = world_.servo();
    const QString version = bootVersion_->currentText();
    const auto identity = parseIdentity(bootIdentity_->text());
    // Both checks come before the servo check, so bad input is reported even with no servo
    // plugged.
    if (version.size() != 4 || version.toLatin1().size() != 4) {
        tell(QStringLiteral("The bootloader's version is four characters, such as V1.2"));
        return;
    }
    if (!identity) {
        tell(QStringLiteral("The bootloader's identity is two bytes in hex, such as 12 34"));
        return;
    }
    // With no servo, or one without a bootloader, valid settings are simply not applied anywhere;
    // plugServo() applies them later.
    if (!s || !s->boot) return;
    s->boot->setVersion(version.toLatin1().toStdString());
    s->boot->setIdentity((*identity)[0], (*identity)[1]);
}

QString SimWorldWindow::sampleModel() const {
    const sim::SimServo* s = world_.servo();
    // Without a plugged servo a fresh one of the chosen family is made; s points into made, which
    // lives until the function returns.
    std::optional<sim::SimServo> made;
    if (!s) {
        made = sim::SimServo::make(static_cast<ServoFamily>(family_->currentData().toInt()));
        s = &*made;
    }
    QString name = QString::fromStdString(ServoNameFrom(storedName(*s)));
    name.remove(QLatin1Char(' '));
    return name;
}

void SimWorldWindow::makeSampleFirmwareAsked() {
    const auto path = files_->saveFile(filters::kSaveFirmware, 1);
    // An empty answer means the dialog was cancelled and nothing is written.
    if (path) makeSampleFirmware(QString::fromStdString(*path));
}

bool SimWorldWindow::makeSampleFirmware(const QString& path) {
    // Only the identity is checked here; the version box plays no part in the sample.
    const auto identity = parseIdentity(bootIdentity_->text());
    if (!identity) {
        tell(QStringLiteral("The bootloader's identity is two bytes in hex, such as 12 34"));
        return false;
    }
    const QString model = sampleModel();
    std::string why;
    if (!writeSampleFirmware(path.toStdString(), settings_, (*identity)[0], (*identity)[1],
                             model.toStdString(), why)) {
        tell(QStringLiteral("No sample firmware: %1").arg(QString::fromStdString(why)));
        return false;
    }
    tell(QStringLiteral("Sample firmware for %1 (bootloader %2) written to %3")
             .arg(model, hexBytes(identity->data(), 2), path));
    return true;
}

void SimWorldWindow::reportSeen(const std::string& direction, const ReportBytes& report) {
    // Byte 1 of an outgoing report holds its command; every other report is ignored.
    if (direction != "out" || report[1] != cmd::BootLeave) return;
    sim::SimServo* s = world_.servo();
    // Leaving a bootloader that received no frames changes nothing.
    if (!s || !s->boot || s->boot->frames().empty()) return;
    // The bootloader was given frames and is left: the servo starts its new firmware, which
    // answers queries again and tells a newer version.
    if (heldBackQuery_) {
        s->query = *heldBackQuery_;
        heldBackQuery_.reset();
    }
    // The held-back answer is restored first, so the raised version byte is the one in the
    // restored query.
    if (s->family == family::F438)
        ++s->ident[11];
    else
        ++s->query[3];
}

QString SimWorldWindow::status() const {
    return status_->text();
}

void SimWorldWindow::refresh() {
    const sim::SimServo* s = world_.servo();
    if (!s) {
        servoInfo_->setText(QStringLiteral("No servo"));
        memory_->clear();
        return;
    }
    QString info = QStringLiteral("%1, family %2")
                       .arg(QString::fromStdString(ServoNameFrom(storedName(*s))).trimmed())
                       .arg(s->family);
    if (heldBackQuery_) info += QStringLiteral(", no firmware");
    // The flashed count is shown only once the bootloader holds written bytes.
    if (s->boot && !s->boot->flash().empty())
        info += QStringLiteral(", %1 bytes flashed").arg(s->boot->flash().size());
    servoInfo_->setText(info);
    QString text;
    for (std::size_t at = 0; at < s->block.size(); at += kMemoryRow) {
        if (at) text += QLatin1Char('\n');
        // The offset is decimal, zero-padded to two digits: rows read "00: ", "08: ", "16: " and
        // so on.
        text += QStringLiteral("%1: ").arg(at, 2, 10, QLatin1Char('0')) +
                hexBytes(&s->block[at], std::min<std::size_t>(kMemoryRow, s->block.size() - at));
    }
    // Setting the text only when it changed keeps the dump's scroll position between ticks.
    if (memory_->toPlainText() != text) memory_->setPlainText(text);
}

void SimWorldWindow::tell(const QString& what) {
    status_->setText(what);
    // onAction is optional; without it only the status line changes.
    if (onAction) onAction(what);
}

} // namespace servo::app
