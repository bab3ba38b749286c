/*
 * Runs text scenarios against the real main window, which is wired to a simulated device world, a
 * recording clock, a timer and scripted dialogs. Each scenario line either changes that world
 * (plugging adapters or servos, queuing replies and faults, writing files, clicking, typing,
 * ticking) or checks an expectation about the window, the reports sent, the files written, the
 * servo block or the simulated bootloader. run and step split a line into words and pass it to
 * runLine. runLine calls execute, then delivers the device events that waited, then raises any
 * dialog that found no queued answer. Every problem is thrown as a Failure: runLine returns 1 when
 * its expectation flag is set and 2 otherwise, and run stops at the first nonzero code. Relative
 * paths in scenarios resolve inside a temporary folder that the Runner creates and later removes.
 */
#include "Runner.h"

#include "app/QtDialogs.h"
#include "app/QtPorts.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "crypto/XAes.h"
#include "files/ConfigFile.h"
#include "params/ParamImage.h"

#include <QLabel>
#include <QStackedWidget>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include <iostream>
#include <sstream>
#include <stdlib.h>

namespace servo::scenario {
namespace {

// Writes each byte as two uppercase hex digits, with single spaces between bytes; {0x0A, 0xFF}
// gives "0A FF", and n of 0 gives an empty string.
std::string hexOf(const std::uint8_t* bytes, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// A report as hex, with its run of trailing zeros shortened.
std::string reportText(const ReportBytes& r) {
    // At least one byte always stays, so an all-zero report still shows a leading "00" before the
    // count. For example, 01 02 followed by 62 zeros prints as "01 02 (62 x 00)".
    std::size_t n = r.size();
    while (n > 1 && r[n - 1] == 0)
        --n;
    std::string s = hexOf(r.data(), n);
    if (n < r.size()) s += " (" + std::to_string(r.size() - n) + " x 00)";
    return s;
}

// Escapes only the double quote, the backslash, CR and LF, so failure messages keep each value on
// one line. Every other byte, tab included, is copied unchanged.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// Whole numbers go through parseInt first; only when it refuses does from_chars try a floating
// value. That value must use up the whole text, so "1.5" gives 1.5, while "1.5x" and "" give
// nothing.
std::optional<double> parseReal(const std::string& text) {
    if (auto n = parseInt(text)) return static_cast<double>(*n);
    double v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::string realText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// An empty list prints as "(nothing)" so that a failure can be told apart from a list holding one
// empty string, which prints as "".
std::string quotedList(const std::vector<std::string>& lines) {
    if (lines.empty()) return "(nothing)";
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : " ") + quote(l);
    return out;
}

// Warning has no case of its own and falls into the default.
const char* kindName(ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Open:
        return "open";
    case ScriptedDialogs::Kind::Save:
        return "save";
    case ScriptedDialogs::Kind::Exit:
        return "exit";
    default:
        return "warning";
    }
}

} // namespace

// The answer at the front of the queue must be for this kind of dialog. On a mismatch it stays
// queued for a later dialog. In loose mode the dialog then simply gets no answer. Otherwise only
// the first such problem is recorded, and runLine raises it once the whole command has run.
std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(Kind kind, const char* what) {
    // The dialog's event loop delivers the device events that were waiting.
    if (opened) opened();
    if (answers.empty() || answers.front().kind != kind) {
        if (loose) return std::nullopt;
        if (!error)
            error = std::string("the program opened ") + what + " with no `answer " +
                    kindName(kind) + "` queued" +
                    (answers.empty()
                         ? std::string()
                         : std::string(" (next answer: ") + kindName(answers.front().kind) + ")");
        return std::nullopt;
    }
    Answer a = answers.front();
    answers.pop_front();
    // The ticks and the unplug run after the answer is taken but before the program sees it, as if
    // time passed and the adapter was pulled while the dialog was still open. The ticks always run
    // before the unplug.
    for (int i = 0; i < a.ticks; ++i)
        if (tick) tick();
    if (a.unplug && unplug) unplug();
    return a;
}

std::optional<std::string> ScriptedDialogs::openFile(const std::string&, int filterIndex) {
    // Index 0 is the open dialog and index 1 the save dialog. `expect dialog` reads these slots,
    // and it takes a stored 0 to mean that no dialog was shown.
    lastFilter[0] = filterIndex;
    auto a = take(Kind::Open, "an open dialog");
    // A cancel answer carries no path, so it gives the same empty result as a dialog with no
    // answer.
    return a ? a->path : std::nullopt;
}

std::optional<std::string> ScriptedDialogs::saveFile(const std::string&, int filterIndex) {
    lastFilter[1] = filterIndex;
    auto a = take(Kind::Save, "a save dialog");
    return a ? a->path : std::nullopt;
}

bool ScriptedDialogs::askFirmwareWarning(const std::string& text, int, int) {
    lastWarning = text;
    auto a = take(Kind::Warning, "the firmware-model warning");
    // A missing answer counts as "no".
    return a && a->yes;
}

bool ScriptedDialogs::askExit(const std::string& question) {
    lastExitQuestion = question;
    auto a = take(Kind::Exit, "the exit question");
    return a && a->yes;
}

void ScriptedDialogs::showAdvancedPower(int dx, int dy) {
    // This dialog is not scripted: the window's own dialog is shown through the hook the Runner
    // installs.
    if (advancedPower) advancedPower(dx, dy);
}

// Cuts every occurrence of the scenario folder from the text, so a notice about "<folder>/a.svc"
// is stored as "a.svc" and can be compared across runs. The empty-folder check matters: find("")
// would match at 0 forever.
void ScriptedNotice::showError(const std::string&, const std::string& text) {
    std::string shown = text;
    for (std::size_t at; !folder.empty() && (at = shown.find(folder)) != std::string::npos;)
        shown.erase(at, folder.size());
    texts.push_back(shown);
}

// The order matters. Tracing is hooked up first. Next come the folder and a zeroed parameter
// image, then the settings, which must reach the world before the form is built on the ports. The
// dialog hooks need both the form and the world to exist.
Runner::Runner(bool trace) : trace_(trace) {
    if (trace_) {
        // Report directions "out" and "in" print as sent and read lines. The two fault directions
        // also print their report, and any other direction prints as a bare label.
        world_.onTrace = [](const std::string& dir, const ReportBytes& r) {
            if (dir == "out")
                std::cout << "  sent " << reportText(r) << "\n";
            else if (dir == "in")
                std::cout << "  read " << reportText(r) << "\n";
            else if (dir == "write failed" || dir == "unplugged at")
                std::cout << "  " << dir << " " << reportText(r) << "\n";
            else
                std::cout << "  " << dir << "\n";
        };
    }
    // Every scenario gets a fresh folder of its own for its files.
    std::string pattern = (std::filesystem::temp_directory_path() / "servoscn-XXXXXX").string();
    // mkdtemp replaces the X's in place. If it fails, folder_ stays empty and every scenario path
    // is taken relative to the current directory.
    if (mkdtemp(pattern.data())) folder_ = pattern;
    // Appending an empty part adds a trailing separator, so the stripped notice text has no
    // leading separator left.
    if (!folder_.empty()) notice_.folder = (folder_ / "").string();
    // A fresh program starts with an empty parameter image.
    sharedParamImage().fill(0);
    // The settings file that ships with the program: keys and hidden words as in the program.
    settings_ = Settings::load(SERVOPROG_SETTINGS_FILE).value_or(Settings{});
    world_.setSettings(settings_);
    // The last port is a callback that does nothing with the text it is given.
    app::Form1Ports ports{world_, clock_, &timer_, settings_, [](const QString&) {}};
    // The single ScriptedDialogs object serves as both the file-dialog port and the
    // question-dialog port.
    ports.files = &dialogs_;
    ports.dialogs = &dialogs_;
    ports.random = &random_;
    ports.notice = &notice_;
    form_ = std::make_unique<app::TForm1>(ports);
    // The advanced power dialog is not answered but shown: the window's own one opens.
    windowDialogs_ = std::make_unique<app::QtDialogs>(*form_, form_->form2(), form_->form3());
    dialogs_.advancedPower = [this](int dx, int dy) { windowDialogs_->showAdvancedPower(dx, dy); };
    // Opening a dialog delivers waiting events, the way the dialog's own event loop would.
    dialogs_.opened = [this] { world_.deliverEvents(); };
    // Does the same as one `tick` command: the programmer's timer handler runs only while the
    // timer is enabled, and events are delivered after it.
    dialogs_.tick = [this] {
        if (timer_.isEnabled()) form_->programmer().tmr1Timer();
        world_.deliverEvents();
    };
    dialogs_.unplug = [this] { world_.unplugAdapter(); };
    if (trace_) {
        // With tracing on, each line appended to the pane is echoed in quotes.
        form_->pane().onAppend = [](const std::string& line) {
            std::cout << "  pane " << quote(line) << "\n";
        };
    }
    form_->show();
}

// The window dialogs were built on references to the forms, so they are destroyed first. Errors
// while removing the folder are ignored.
Runner::~Runner() {
    windowDialogs_.reset();
    form_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// By the standard path rules, an absolute argument replaces the folder, so such a path points
// outside the scenario folder.
std::filesystem::path Runner::pathOf(const std::string& relative) const {
    return folder_ / relative;
}

// An unreadable file gives 2, the same code as a malformed line.
int Runner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return 2;
    }
    return run(in, path, std::cerr);
}

// number counts every physical line, blank lines and comments included, so the reported position
// matches the file. The trailing CR is dropped so files with CRLF line ends split the same way.
int Runner::run(std::istream& in, const std::string& name, std::ostream& err) {
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        Line line;
        line.number = number;
        if (auto why = splitLine(text, line.words)) {
            err << name << ":" << number << ": " << *why << "\n";
            return 2;
        }
        // Only an unquoted first word beginning with '#' marks a comment, so a quoted "#" is still
        // read as a command word.
        if (line.words.empty() || (!line.words[0].quoted && line.words[0].text[0] == '#')) continue;
        if (trace_) std::cout << name << ":" << number << ": " << text << "\n";
        std::string report;
        if (const int code = runLine(line, report)) {
            // Trace output on stdout is flushed first so that it appears before the failure report
            // when both streams go to one terminal.
            std::cout.flush();
            err << name << ":" << number << ": " << text << "\n  " << report << "\n";
            return code;
        }
    }
    return 0;
}

// Runs a single line given directly, with no line number. A blank line or a comment succeeds with
// 0, and a line that cannot be split gives 2.
int Runner::step(const std::string& text, std::string& report) {
    Line line;
    if (auto why = splitLine(text, line.words)) {
        report = *why;
        return 2;
    }
    if (line.words.empty() || (!line.words[0].quoted && line.words[0].text[0] == '#')) return 0;
    if (trace_) std::cout << text << "\n";
    return runLine(line, report);
}

// A dialog that found no answer is raised only after the handler has returned and its events were
// delivered. The error is also cleared in the catch, so a failing line never leaves a stale dialog
// error behind for the next line.
int Runner::runLine(const Line& line, std::string& report) {
    try {
        execute(line);
        // Device events that waited for the handler are delivered once it has returned.
        world_.deliverEvents();
        if (dialogs_.error) {
            std::string why = *dialogs_.error;
            dialogs_.error.reset();
            throw Failure{why};
        }
    } catch (const Failure& f) {
        dialogs_.error.reset();
        report = f.message;
        return f.expectation ? 1 : 2;
    }
    return 0;
}

// `forget` goes to expect because it moves the checkpoints that the expectations use.
void Runner::execute(const Line& line) {
    const std::string& head = line.words[0].text;
    if (head == "expect" || head == "forget") {
        expect(line);
    } else {
        world(line);
    }
}

namespace {

// is() checks bounds and refuses quoted words, so a quoted "plug" is text and never a keyword.
// at() instead relies on vector::at for its bounds.
struct Args {
    const Line& line;
    std::size_t size() const { return line.words.size(); }
    const std::string& at(std::size_t i) const { return line.words.at(i).text; }
    bool is(std::size_t i, const char* text) const {
        return i < size() && !line.words[i].quoted && line.words[i].text == text;
    }
};

} // namespace

// bad always throws a Failure with its flag false, so a malformed or impossible command gives 2
// and not an expectation failure.
void Runner::world(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    // count returns the fallback when the word is absent and rejects anything that is not a
    // non-negative integer. For example, `fail write` means one write and `fail write 3` means
    // three.
    auto count = [&](std::size_t i, long long fallback) -> int {
        if (i >= a.size()) return static_cast<int>(fallback);
        auto n = parseInt(a.at(i));
        if (!n || *n < 0) bad("not a count: " + a.at(i));
        return static_cast<int>(*n);
    };
    const std::string& head = a.at(0);

    // `busy` and `other` are accepted only as the whole command. Any other form is parsed as a
    // list of options.
    if (head == "adapter" && a.is(1, "plug")) {
        if (a.is(2, "busy") && a.size() == 3) {
            sim::AdapterOptions o;
            o.busy = true;
            world_.plugAdapter(o);
            return;
        }
        if (a.is(2, "other") && a.size() == 3) {
            world_.plugOtherDevice();
            return;
        }
        sim::AdapterOptions o;
        // Options may come in any order. `product` needs a quoted word after it. `config N` may be
        // followed by a second byte M, taken whenever the next word is not `product`. So `config 1
        // 2` sets config 1 and configAfterWrite 2, while `config 1 product "X"` leaves the second
        // byte unset.
        for (std::size_t i = 2; i < a.size();) {
            if (a.is(i, "product") && i + 1 < a.size() && line.words[i + 1].quoted) {
                o.product = a.at(i + 1);
                i += 2;
            } else if (a.is(i, "config") && i + 1 < a.size()) {
                auto n = parseInt(a.at(i + 1));
                if (!n || *n < 0 || *n > 255) bad("config takes a byte: " + a.at(i + 1));
                o.config = static_cast<std::uint8_t>(*n);
                i += 2;
                if (i < a.size() && !a.is(i, "product")) {
                    auto m = parseInt(a.at(i));
                    if (!m || *m < 0 || *m > 255) bad("config takes a byte: " + a.at(i));
                    o.configAfterWrite = static_cast<int>(*m);
                    ++i;
                }
            } else {
                bad("adapter plug takes [product \"TEXT\"] [config N [M]], or busy, or other");
            }
        }
        world_.plugAdapter(o);
    } else if (head == "adapter" && a.is(1, "unplug") && a.size() == 2) {
        // Unplugging when no adapter is present is a command error, not a silent no-op.
        if (!world_.unplugAdapter()) bad("there is no adapter to unplug");
    } else if (head == "servo") {
        servoCommand(line);
    } else if (head == "file") {
        fileCommand(line);
    } else if (head == "answer") {
        answerCommand(line);
    } else if (head == "reply") {
        // The reply is copied into a zeroed report, so `reply 01 02` queues 01 02 followed by
        // zeros up to the report size.
        auto bytes = parseHex(line.words, 1);
        if (!bytes || bytes->empty() || bytes->size() > kReportSize)
            bad("reply takes 1 to 64 hex bytes");
        ReportBytes r{};
        std::copy(bytes->begin(), bytes->end(), r.begin());
        world_.queueReply(r);
    } else if (head == "fail" && (a.is(1, "write") || a.is(1, "read")) && a.size() <= 3) {
        int n = count(2, 1);
        if (a.is(1, "write"))
            world_.failWrites(n);
        else
            world_.failReads(n);
    } else if (head == "hang" && a.size() == 1) {
        world_.hangNextRead();
    } else if (head == "fault" && a.is(1, "at") && a.size() == 4) {
        using F = sim::SimWorld::Fault;
        // fault needs a count from 1 and one of the listed kinds, matched as unquoted words.
        // `fault at 0 read` fails the n < 1 check.
        static const std::pair<const char*, F> kinds[] = {
            {"write", F::Write}, {"read", F::Read}, {"refuse", F::Refuse},
            {"error", F::Error}, {"hang", F::Hang}, {"unplug", F::Unplug}};
        const int n = count(2, 0);
        const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                        [&](const auto& k) { return a.is(3, k.first); });
        if (n < 1 || kind == std::end(kinds))
            bad("fault takes: at N write|read|refuse|error|hang|unplug (N from 1)");
        world_.faultAt(n, kind->second);
    } else if (head == "answers" && a.is(1, "loose") && a.size() == 2) {
        // Loose answers stay on for the rest of the scenario: no command turns the mode off.
        dialogs_.loose = true;
    } else if (head == "folder" && a.size() == 2) {
        std::error_code ec;
        // Creates intermediate folders as needed. An existing folder is not an error, because
        // create_directories only reports real failures through ec.
        std::filesystem::create_directories(pathOf(a.at(1)), ec);
        if (ec) bad("cannot create the folder " + a.at(1));
    } else if (head == "tick" && a.size() <= 2) {
        // Each tick runs the timer handler only while the timer is enabled, then delivers events.
        // `tick 0` does nothing.
        int n = count(1, 1);
        for (int i = 0; i < n; ++i) {
            if (timer_.isEnabled()) form_->programmer().tmr1Timer();
            world_.deliverEvents();
        }
    } else if (head == "type" && a.size() == 2 && line.words[1].quoted) {
        form_->typeIntoPane(QString::fromStdString(a.at(1)));
    } else if (head == "click" && (a.size() == 2 || (a.size() == 3 && a.is(2, "shift")))) {
        // The second argument is true only when `shift` follows the button name.
        if (!form_->click(QString::fromStdString(a.at(1)), a.size() == 3))
            bad("no such button: " + a.at(1));
    } else if (head == "set" && a.size() == 3) {
        // `on` and `off` are shorthands for 1 and 0. Any other word must parse as a real number.
        double v = 0;
        if (a.is(2, "on"))
            v = 1;
        else if (a.is(2, "off"))
            v = 0;
        else if (auto n = parseReal(a.at(2)))
            v = *n;
        else
            bad("set takes a number, on or off: " + a.at(2));
        using R = PanelModel::UserResult;
        // Only an unknown name or a control the user cannot change is an error. A set that a
        // disabled or hidden control ignores still succeeds.
        switch (form_->programmer().panel().userSet(a.at(1), v)) {
        case R::Unknown:
            bad("no control named " + a.at(1));
            break;
        case R::NotSettable:
            bad(a.at(1) + " is not a control the user can change");
            break;
        default:
            break; // done, or ignored by a disabled or hidden control
        }
    } else {
        bad("unknown command: " + head);
    }
}

// Each helper throws through bad before returning, so needServo and needBoot never hand back a
// null servo or bootloader.
void Runner::servoCommand(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    auto needServo = [&]() -> sim::SimServo& {
        sim::SimServo* s = world_.servo();
        if (!s) bad("no servo is plugged in");
        return *s;
    };
    auto hexFrom = [&](std::size_t i) {
        auto bytes = parseHex(line.words, i);
        if (!bytes || bytes->empty()) bad("expected hex bytes");
        return *bytes;
    };
    auto needBoot = [&]() -> sim::SimBootloader& {
        sim::SimServo& servo = needServo();
        if (!servo.boot) bad("the servo has no bootloader: the settings file lacks its patterns");
        return *servo.boot;
    };
    // The number is cast straight to ServoFamily. plugServo's false result is what rejects a
    // family it does not support.
    if (a.is(1, "plug") && a.size() == 3) {
        auto f = parseInt(a.at(2));
        if (!f || !world_.plugServo(static_cast<ServoFamily>(*f)))
            bad("servo plug takes a family: 850, 855, 760 or 438");
    } else if (a.is(1, "unplug") && a.size() == 2) {
        world_.unplugServo();
    } else if (a.is(1, "query") && a.size() >= 3) {
        auto bytes = hexFrom(2);
        // The query answer must be exactly four bytes. They overwrite the start of the servo's
        // query buffer.
        if (bytes.size() != 4) bad("servo query takes 4 answer bytes");
        std::copy(bytes.begin(), bytes.end(), needServo().query.begin());
    } else if (a.is(1, "poke") && (a.is(2, "block") || a.is(2, "ident")) && a.size() >= 5) {
        sim::SimServo& servo = needServo();
        auto offset = parseInt(a.at(3));
        auto bytes = hexFrom(4);
        std::uint8_t* target = a.is(2, "block") ? servo.block.data() : servo.ident.data();
        const std::size_t size = a.is(2, "block") ? servo.block.size() : servo.ident.size();
        // The write must fit entirely inside the chosen buffer. In a block of S bytes, offset S-1
        // with two bytes is rejected, and offset S-2 with two bytes is allowed.
        if (!offset || *offset < 0 || static_cast<std::size_t>(*offset) + bytes.size() > size)
            bad("servo poke " + a.at(2) + " reaches past its " + std::to_string(size) + " bytes");
        std::copy(bytes.begin(), bytes.end(), target + *offset);
    } else if (a.is(1, "boot") && a.size() >= 4 && line.words[2].quoted) {
        auto bytes = hexFrom(3);
        if (a.at(2).size() != 4 || bytes.size() != 2)
            bad("servo boot takes \"VVVV\" and two identity bytes");
        auto& boot = needBoot();
        boot.setVersion(a.at(2));
        boot.setIdentity(bytes[0], bytes[1]);
    } else if (a.is(1, "nack") && a.size() == 3) {
        auto n = parseInt(a.at(2));
        if (!n || *n < 1) bad("servo nack takes a frame number from 1");
        // Frame numbers count from 1, so `servo nack 0` is rejected before it reaches the
        // bootloader.
        needBoot().nackFrame(static_cast<int>(*n));
    } else if (a.is(1, "default") && a.size() == 3) {
        auto bytes = hexFrom(2);
        if (bytes.size() != 1) bad("servo default takes one byte");
        needServo().defaultAnswer = bytes[0];
    } else {
        bad("servo takes: plug FAMILY, unplug, query HEX, poke block|ident OFFSET HEX, default "
            "HEX");
    }
}

// Every form builds bytes in memory first, then writes them to the path under the scenario folder,
// replacing any existing file.
void Runner::fileCommand(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    if (a.size() < 3)
        bad("file takes PATH HEX..., or PATH svc \"TEXT\", or PATH sfw \"TEXT\" [cut N], or PATH "
            "sfw HEX...");
    std::vector<std::uint8_t> bytes;
    if (a.is(2, "svc") && a.size() == 4 && line.words[3].quoted) {
        // Encrypts the text with the key and iv from the settings file's [files] section into one
        // config block.
        auto keys = ConfigFileKeysFrom(settings_);
        if (!keys) bad("the settings file has no [files] key and iv");
        const ConfigBlock block = EncryptConfigText(a.at(3), keys->key, keys->iv);
        bytes.assign(block.begin(), block.end());
    } else if (a.is(2, "sfw") && a.size() >= 4 && line.words[3].quoted) {
        // `cut N` drops N bytes from the end of the packed firmware. The cut is capped at the file
        // length, so a cut of 5 turns 48 bytes into 43, and a cut of 100 leaves an empty file.
        bytes = firmwareFile(a.at(3));
        if (a.size() != 4) {
            const long long cut =
                a.is(4, "cut") && a.size() == 6 ? parseInt(a.at(5)).value_or(-1) : -1;
            if (cut < 0) bad("file PATH sfw \"TEXT\" may end with: cut N");
            bytes.resize(bytes.size() -
                         std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(cut)));
        }
    } else if (a.is(2, "sfw") && a.size() >= 4 && !line.words[3].quoted) {
        // The plain text as bytes, for texts with bytes that quotes cannot carry (NUL, tab).
        auto plain = parseHex(line.words, 3);
        if (!plain) bad("file PATH sfw takes \"TEXT\" [cut N], or HEX...");
        bytes = firmwareFile(std::string(plain->begin(), plain->end()));
    } else if (a.is(2, "size") && a.size() == 4) {
        // Makes a zero-filled file of up to 1 << 24 (16777216) bytes.
        const long long n = parseInt(a.at(3)).value_or(-1);
        if (n < 0 || n > (1 << 24)) bad("file PATH size takes a count of bytes");
        bytes.assign(static_cast<std::size_t>(n), 0);
    } else if (a.size() == 3 && line.words[2].quoted && line.words[2].text.empty()) {
        // file PATH "" makes an empty file
    } else {
        auto hex = parseHex(line.words, 2);
        if (!hex) bad("file takes PATH HEX...");
        bytes = *hex;
    }
    // The parent folder must already exist; create it first with the `folder` command.
    std::ofstream out(pathOf(a.at(1)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    // The stream is checked after the write, so a failure to open and a failure to write both end
    // up here.
    if (!out) bad("cannot create " + a.at(1));
}

// Builds a 16-byte key filled with the single byte from [firmware] key_fill. The text goes to a
// hidden file in the scenario folder, AESEncFile packs it into a second file, and that file is
// read back. Both files are removed before any failure is thrown, so no leftovers affect later
// `expect file` checks.
std::vector<std::uint8_t> Runner::firmwareFile(const std::string& text) {
    auto fill = settings_.byte("firmware", "key_fill");
    if (!fill) throw Failure{"the settings file has no [firmware] key_fill", false};
    std::array<std::uint8_t, 16> key;
    key.fill(*fill);
    const auto plain = pathOf(".plain-firmware");
    const auto packed = pathOf(".packed-firmware");
    {
        std::ofstream out(plain, std::ios::binary | std::ios::trunc);
        out << text;
    }
    TXAes aes;
    const bool ok = aes.AESEncFile(plain.c_str(), packed.c_str(), key.data());
    std::ifstream in(packed, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(plain, ignored);
    std::filesystem::remove(packed, ignored);
    if (!ok) throw Failure{"cannot pack the firmware text", false};
    return bytes;
}

void Runner::answerCommand(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    // next is the index of the first optional trailing word after the dialog kind and its
    // argument.
    ScriptedDialogs::Answer answer{};
    std::size_t next = 3;
    if ((a.is(1, "open") || a.is(1, "save")) && a.size() >= 3) {
        answer.kind = a.is(1, "open") ? ScriptedDialogs::Kind::Open : ScriptedDialogs::Kind::Save;
        // An unquoted `cancel` leaves the path empty, which the dialog reports as cancelled. A
        // quoted "cancel" names a file called cancel in the scenario folder.
        if (!a.is(2, "cancel") || line.words[2].quoted) answer.path = pathOf(a.at(2)).string();
    } else if (a.is(1, "warning") && (a.is(2, "yes") || a.is(2, "no"))) {
        answer.kind = ScriptedDialogs::Kind::Warning;
        answer.yes = a.is(2, "yes");
    } else if (a.is(1, "exit") && (a.is(2, "yes") || a.is(2, "no"))) {
        answer.kind = ScriptedDialogs::Kind::Exit;
        answer.yes = a.is(2, "yes");
    } else {
        bad("answer takes: open PATH|cancel, save PATH|cancel, warning yes|no, exit yes|no "
            "[ticks N] [unplug]");
    }
    // `ticks N` must come before `unplug`. Any other order, or any extra word, is caught by the
    // check below.
    if (next < a.size() && a.is(next, "ticks")) {
        const long long n = next + 1 < a.size() ? parseInt(a.at(next + 1)).value_or(-1) : -1;
        if (n < 0) bad("ticks takes a count");
        answer.ticks = static_cast<int>(n);
        next += 2;
    }
    if (next < a.size() && a.is(next, "unplug")) {
        answer.unplug = true;
        ++next;
    }
    if (next < a.size()) bad("an answer may end with: [ticks N] [unplug]");
    dialogs_.answers.push_back(answer);
}

// fail throws a Failure built without the flag, used for real mismatches. bad is reserved for
// malformed lines.
void Runner::expectFile(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    auto fail = [&](const std::string& expected, const std::string& found) {
        throw Failure{"expected " + expected + "\n  found    " + found};
    };
    if (a.size() < 4) bad("expect file takes PATH HEX..., size N, absent or svc \"TEXT\"");
    const std::string& name = a.at(2);
    const auto path = pathOf(name);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // `absent` succeeds only when nothing exists at the path. When a file is there, the failure
    // reports its size.
    if (a.is(3, "absent") && a.size() == 4) {
        if (exists)
            fail("no file " + name,
                 "a file of " + std::to_string(std::filesystem::file_size(path, ec)) + " bytes");
        return;
    }
    if (!exists) fail("a file " + name, "no such file");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> have((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    // Compares only the length of the file, not its contents.
    if (a.is(3, "size") && a.size() == 5) {
        auto n = parseInt(a.at(4));
        if (!n) bad("size takes a number");
        if (static_cast<long long>(have.size()) != *n)
            fail(name + " of " + a.at(4) + " bytes", std::to_string(have.size()) + " bytes");
        return;
    }
    if (a.is(3, "svc") && a.size() == 5 && line.words[4].quoted) {
        auto keys = ConfigFileKeysFrom(settings_);
        if (!keys) bad("the settings file has no [files] key and iv");
        // The file must be exactly one config block long. It is decrypted with the settings keys
        // and must read as the expected text followed only by zero bytes. For example, "ab" passes
        // against 61 62 00 00 … but fails against 61 62 63 00 ….
        if (have.size() != kConfigFileSize)
            fail(name + " of " + std::to_string(kConfigFileSize) + " bytes",
                 std::to_string(have.size()) + " bytes");
        ConfigBlock block;
        std::copy(have.begin(), have.end(), block.begin());
        std::vector<std::uint8_t> plain(kConfigFileSize);
        TXAes aes;
        aes.AESDecBuf(block.data(), block.size(), plain.data(), keys->key.data(), keys->iv.data());
        const std::string& want = a.at(4);
        const bool ok = want.size() <= plain.size() &&
                        std::equal(want.begin(), want.end(), plain.begin()) &&
                        std::all_of(plain.begin() + static_cast<long>(want.size()), plain.end(),
                                    [](std::uint8_t b) { return b == 0; });
        if (!ok) {
            // The block is decrypted again as text only to show in the failure what the file
            // really holds.
            std::string text = DecryptConfigText(block, keys->key, keys->iv);
            fail(name + " decrypting to " + quote(want) + " and zeros", quote(text));
        }
        return;
    }
    // The plain form compares the whole file byte for byte, so extra or missing bytes at the end
    // both fail.
    auto want = parseHex(line.words, 3);
    if (!want) bad("expect file takes PATH HEX...");
    if (have != *want)
        fail(name + ": " + hexOf(want->data(), want->size()),
             have.empty() ? std::string("an empty file") : hexOf(have.data(), have.size()));
}

// Handles `expect erased` and `expect flash`. Both require a plugged servo that has a bootloader,
// and a missing one is an expectation failure.
void Runner::expectBoot(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    auto fail = [&](const std::string& expected, const std::string& found) {
        throw Failure{"expected " + expected + "\n  found    " + found};
    };
    sim::SimServo* servo = world_.servo();
    if (!servo || !servo->boot) fail(a.at(1) + " of a bootloader", "no servo with a bootloader");
    const sim::SimBootloader& boot = *servo->boot;
    const bool none = a.is(2, "none") && a.size() == 3;
    // The erased entries are joined into one hex string and compared as text. Only their order and
    // their bytes matter, not how they are grouped; `none` stands for no entries.
    if (a.at(1) == "erased") {
        std::string have;
        for (const auto& e : boot.erased())
            have += (have.empty() ? "" : " ") + hexOf(e.data(), e.size());
        if (have.empty()) have = "none";
        std::string want = "none";
        if (!none) {
            auto bytes = parseHex(line.words, 2);
            if (!bytes || bytes->empty() || bytes->size() % 2)
                bad("expect erased takes byte pairs, or none");
            want = hexOf(bytes->data(), bytes->size());
        }
        if (have != want) fail("erased " + want, have);
        return;
    }
    // `expect flash none` means that no flash byte has been written at all.
    if (none) {
        if (!boot.flash().empty())
            fail("nothing written to flash",
                 std::to_string(boot.flash().size()) + " bytes written");
        return;
    }
    unsigned long address = 0;
    const std::string& at = a.at(2);
    // The address is read in base 16 without a "0x" prefix. It must use up the whole word and be
    // at most FFFF.
    auto [p, ec] = std::from_chars(at.data(), at.data() + at.size(), address, 16);
    if (at.empty() || ec != std::errc() || p != at.data() + at.size() || address > 0xFFFF)
        bad("expect flash takes a hexadecimal address");
    auto bytes = parseHex(line.words, 3);
    if (!bytes || bytes->empty()) bad("expect flash takes ADDRESS HEX...");
    std::string have;
    // Each expected byte is looked up at its own address, cast to 16 bits. An unwritten address
    // shows as "--", so gaps stay visible in the failure text.
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        auto it = boot.flash().find(static_cast<std::uint16_t>(address + i));
        have +=
            (i ? " " : "") + (it == boot.flash().end() ? std::string("--") : hexOf(&it->second, 1));
    }
    const std::string want = hexOf(bytes->data(), bytes->size());
    if (have != want) fail("flash at " + at + ": " + want, have + " (-- not written)");
}

// The three form names map directly to the forms. Any other name is looked up by object name among
// the main form's children, and the result may be null.
QWidget* Runner::widget(const std::string& name) {
    if (name == "TForm1") return form_.get();
    if (name == "TForm2") return &form_->form2();
    if (name == "TForm3") return &form_->form3();
    return form_->findChild<QWidget*>(QString::fromStdString(name));
}

// A trailing newline adds a final empty line: "a\n" gives "a" and "", while an empty pane gives no
// lines at all.
std::vector<std::string> Runner::paneLines() {
    std::string text = form_->pane().visibleText();
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    if (text.back() == '\n') lines.emplace_back();
    return lines;
}

// Flags come back as "true" or "false" text, and Family comes back as a decimal number. Adapter is
// true whenever an adapter object is held.
std::string Runner::stateValue(const std::string& field) {
    const LinkState& s = form_->programmer().link();
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    if (field == "Adapter") return b(s.Adapter != nullptr);
    if (field == "AdapterCheckedOut") return b(s.AdapterCheckedOut);
    if (field == "AdapterReady") return b(s.AdapterReady);
    if (field == "AdapterAnnounced") return b(s.AdapterAnnounced);
    if (field == "PollBusy") return b(s.PollBusy);
    if (field == "ServoPresent") return b(s.ServoPresent);
    if (field == "ServoWasPresent") return b(s.ServoWasPresent);
    if (field == "QueryToggle") return b(s.QueryToggle);
    if (field == "RecentServo") return b(s.RecentServo);
    if (field == "Family") return std::to_string(s.Family);
    if (field == "ServoName") return s.ServoName;
    throw Failure{"unknown state field: " + field, false};
}

// expect keeps three cursors: sentChecked_, pausesChecked_ and noticesChecked_. Each check
// consumes the reports, pauses or notices it has looked at, and `forget` moves a cursor to the end
// without checking anything.
void Runner::expect(const Line& line) {
    Args a{line};
    auto bad = [&](const std::string& why) { throw Failure{why, false}; };
    auto fail = [&](const std::string& expected, const std::string& found) {
        throw Failure{"expected " + expected + "\n  found    " + found};
    };
    auto yesNo = [&](std::size_t i) {
        if (a.is(i, "yes")) return true;
        if (a.is(i, "no")) return false;
        bad("expected yes or no");
        return false;
    };
    auto needWidget = [&](const std::string& name) {
        QWidget* w = widget(name);
        if (!w) bad("no control named " + name);
        return w;
    };

    if (a.is(0, "forget")) {
        if (a.is(1, "sent") && a.size() == 2)
            sentChecked_ = world_.written().size();
        else if (a.is(1, "pauses") && a.size() == 2)
            pausesChecked_ = clock_.pauses.size();
        else if (a.is(1, "answers") && a.size() == 2)
            dialogs_.answers.clear();
        else
            bad("forget takes: forget sent, forget pauses, or forget answers");
        return;
    }
    if (a.size() < 2) bad("expect what?");
    const PanelModel& panel = form_->programmer().panel();
    const std::string what = a.at(1);

    // `pane` must match every visible line exactly. `last` only matches the final lines, so
    // `expect last` with no lines always passes.
    if (what == "pane" || what == "last") {
        std::vector<std::string> want;
        for (std::size_t i = 2; i < a.size(); ++i) {
            if (!line.words[i].quoted) bad("pane lines are written in quotes");
            want.push_back(a.at(i));
        }
        std::vector<std::string> have = paneLines();
        if (what == "pane") {
            if (have != want) fail("pane " + quotedList(want), quotedList(have));
        } else {
            bool ok = have.size() >= want.size() &&
                      std::equal(want.begin(), want.end(), have.end() - want.size());
            if (!ok) fail("last lines " + quotedList(want), "pane " + quotedList(have));
        }
    } else if (what == "sent") {
        const auto& written = world_.written();
        if (a.is(2, "none") && a.size() == 3) {
            if (sentChecked_ < written.size())
                fail("no further report", std::to_string(written.size() - sentChecked_) +
                                              " unchecked, the oldest " +
                                              reportText(written[sentChecked_]));
            return;
        }
        auto bytes = parseHex(line.words, 2);
        if (!bytes || bytes->empty() || bytes->size() > kReportSize)
            bad("expect sent takes 1 to 64 hex bytes, or none");
        std::string want = hexOf(bytes->data(), bytes->size());
        if (sentChecked_ >= written.size())
            fail("a report beginning " + want, "no further report written");
        const ReportBytes& r = written[sentChecked_];
        if (!std::equal(bytes->begin(), bytes->end(), r.begin()))
            fail("report " + std::to_string(sentChecked_ + 1) + " beginning " + want,
                 reportText(r));
        ++sentChecked_;
    } else if (what == "label" && a.size() == 4 && line.words[3].quoted) {
        std::string have;
        // A label known to the panel model wins. Only otherwise is the name looked up as a QLabel
        // widget.
        if (auto panelLabel = panel.label(a.at(2))) {
            have = *panelLabel;
        } else {
            auto* l = qobject_cast<QLabel*>(needWidget(a.at(2)));
            if (!l) bad(a.at(2) + " is not a label");
            have = l->text().toStdString();
        }
        if (have != a.at(3)) fail(a.at(2) + " " + quote(a.at(3)), quote(have));
    } else if (what == "state" && a.size() == 4) {
        std::string have = stateValue(a.at(2));
        // Quoted and unquoted values are compared the same way. Quoting only changes how the
        // expected value is shown in the failure.
        if (have != a.at(3))
            fail(a.at(2) + " " + (line.words[3].quoted ? quote(a.at(3)) : a.at(3)),
                 a.at(2) == "ServoName" ? quote(have) : have);
    } else if (what == "timer" && a.size() == 3) {
        // The comma expression lets the throwing call sit inside the conditional. The trailing
        // false is never used.
        bool want = a.is(2, "on") ? true : a.is(2, "off") ? false : (bad("timer on or off"), false);
        if (timer_.isEnabled() != want)
            fail(std::string("timer ") + (want ? "on" : "off"), timer_.isEnabled() ? "on" : "off");
    } else if (what == "page" && a.size() == 3) {
        // The check passes when the stacked widget's current page has that object name. The name
        // must also belong to one of its pages, or the line is a command error.
        auto* pages = form_->findChild<QStackedWidget*>("cxpgcntrl1");
        if (!pages->findChild<QWidget*>(QString::fromStdString(a.at(2))))
            bad("no page named " + a.at(2));
        std::string have = pages->currentWidget()->objectName().toStdString();
        if (have != a.at(2)) fail("page " + a.at(2), have);
    } else if ((what == "visible" || what == "enabled") && a.size() == 4) {
        bool want = yesNo(3);
        bool have = false;
        if (QWidget* w = widget(a.at(2))) {
            // A top-level window uses its own visibility. A child uses isVisibleTo its window, so
            // it counts as visible even while that window is hidden.
            have = what == "visible"
                       ? (w->isWindow() ? w->isVisible() : w->isVisibleTo(w->window()))
                       : w->isEnabled();
        } else {
            // Names that are not widgets fall back to the panel model's controls.
            auto v = what == "visible" ? panel.visible(a.at(2)) : panel.enabled(a.at(2));
            if (!v) bad("no control named " + a.at(2));
            have = *v;
        }
        if (have != want)
            fail(a.at(2) + " " + what + " " + (want ? "yes" : "no"), have ? "yes" : "no");
    } else if (what == "value" && a.size() == 4) {
        auto have = panel.value(a.at(2));
        if (!have) bad("no control with a value named " + a.at(2));
        auto want = parseReal(a.at(3));
        if (!want) bad("expect value takes a number: " + a.at(3));
        // Values within 0.0005 match, so 1.2344 passes against 1.234 and 1.2346 fails.
        if (std::fabs(*have - *want) > 0.0005) fail(a.at(2) + " " + a.at(3), realText(*have));
    } else if (what == "checked" && a.size() == 4) {
        auto have = panel.checked(a.at(2));
        if (!have) bad("no check box named " + a.at(2));
        bool want = yesNo(3);
        if (*have != want)
            fail(a.at(2) + " checked " + (want ? "yes" : "no"), *have ? "yes" : "no");
    } else if (what == "items" && a.size() >= 3) {
        auto have = panel.items(a.at(2));
        if (!have) bad("no list named " + a.at(2));
        std::vector<std::string> want;
        for (std::size_t i = 3; i < a.size(); ++i) {
            if (!line.words[i].quoted) bad("list entries are written in quotes");
            want.push_back(a.at(i));
        }
        if (*have != want) fail(a.at(2) + " " + quotedList(want), quotedList(*have));
    } else if (what == "geometry" && a.size() == 7) {
        QWidget* w = needWidget(a.at(2));
        int v[4];
        for (int i = 0; i < 4; ++i) {
            auto n = parseInt(a.at(3 + i));
            if (!n) bad("geometry takes X Y W H");
            v[i] = static_cast<int>(*n);
        }
        QRect g = w->geometry();
        if (g != QRect(v[0], v[1], v[2], v[3]))
            fail(a.at(2) + " at " + a.at(3) + " " + a.at(4) + " " + a.at(5) + " " + a.at(6),
                 std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
                     std::to_string(g.width()) + " " + std::to_string(g.height()));
    } else if (what == "pauses") {
        // Only the pauses recorded since the last checkpoint are compared. The checkpoint moves
        // before the comparison, so a failed check also consumes them.
        std::vector<int> have(clock_.pauses.begin() + static_cast<long>(pausesChecked_),
                              clock_.pauses.end());
        std::vector<int> want;
        if (!(a.is(2, "none") && a.size() == 3)) {
            for (std::size_t i = 2; i < a.size(); ++i) {
                auto n = parseInt(a.at(i));
                if (!n) bad("pauses are milliseconds, or none");
                want.push_back(static_cast<int>(*n));
            }
        }
        pausesChecked_ = clock_.pauses.size();
        auto text = [](const std::vector<int>& v) {
            if (v.empty()) return std::string("none");
            std::string s;
            for (int x : v)
                s += (s.empty() ? "" : " ") + std::to_string(x);
            return s;
        };
        if (have != want) fail("pauses " + text(want), text(have));
    } else if (what == "servo" && a.is(2, "block") && a.size() >= 5) {
        sim::SimServo* servo = world_.servo();
        if (!servo) fail("a servo block", "no servo plugged in");
        auto offset = parseInt(a.at(3));
        auto bytes = parseHex(line.words, 4);
        if (!offset || *offset < 0 || !bytes || bytes->empty())
            bad("expect servo block takes OFFSET HEX...");
        const auto at = static_cast<std::size_t>(*offset);
        // The whole expected range must lie inside the servo block, or the line is a command
        // error.
        if (at + bytes->size() > servo->block.size())
            bad("the servo block has only " + std::to_string(servo->block.size()) + " bytes");
        if (!std::equal(bytes->begin(), bytes->end(), servo->block.begin() + at))
            fail("servo block at " + a.at(3) + ": " + hexOf(bytes->data(), bytes->size()),
                 hexOf(servo->block.data() + at, bytes->size()));
    } else if (what == "flash" || what == "erased") {
        expectBoot(line);
    } else if (what == "file") {
        expectFile(line);
    } else if (what == "dialog" && (a.is(2, "open") || a.is(2, "save")) && a.is(3, "filter") &&
               a.size() == 5) {
        auto n = parseInt(a.at(4));
        if (!n) bad("expect dialog takes open|save filter N");
        // Reads the filter index that the last open or save dialog stored, where 0 counts as no
        // dialog shown.
        const int have = dialogs_.lastFilter[a.is(2, "open") ? 0 : 1];
        if (have == 0)
            fail(a.at(2) + " dialog with filter " + a.at(4), "no " + a.at(2) + " dialog shown");
        if (have != *n)
            fail(a.at(2) + " dialog with filter " + a.at(4), "filter " + std::to_string(have));
    } else if (what == "warning" && a.size() == 3 && line.words[2].quoted) {
        // Compares only the most recent warning text. An empty one is reported as no warning
        // shown.
        if (dialogs_.lastWarning != a.at(2))
            fail("warning " + quote(a.at(2)), dialogs_.lastWarning.empty()
                                                  ? std::string("no warning shown")
                                                  : quote(dialogs_.lastWarning));
    } else if (what == "notice" && a.size() == 3) {
        const auto& texts = notice_.texts;
        // `none` does not advance the cursor. A quoted text consumes the next notice even when it
        // does not match.
        if (a.is(2, "none")) {
            if (noticesChecked_ < texts.size())
                fail("no further notice", quote(texts[noticesChecked_]));
            return;
        }
        if (!line.words[2].quoted) bad("expect notice takes \"TEXT\" or none");
        if (noticesChecked_ >= texts.size()) fail("notice " + quote(a.at(2)), "no further notice");
        const std::string have = texts[noticesChecked_++];
        if (have != a.at(2)) fail("notice " + quote(a.at(2)), quote(have));
    } else if (what == "answers" && a.is(2, "none") && a.size() == 3) {
        // Passes only when every queued answer has been used by a dialog.
        if (!dialogs_.answers.empty())
            fail("every answer used", std::to_string(dialogs_.answers.size()) +
                                          " left, the next for " +
                                          kindName(dialogs_.answers.front().kind) + " dialog");
    } else if (what == "changed" && a.size() == 4) {
        // A panel control marked as changed and not yet written.
        QWidget* w = needWidget(a.at(2));
        const bool want = yesNo(3);
        // Reads the widget's "changed" property, and a missing property reads as false.
        const bool have = w->property("changed").toBool();
        if (have != want) fail(a.at(2) + " changed " + (want ? "yes" : "no"), have ? "yes" : "no");
    } else if (what == "title" && a.size() == 3) {
        // The title must match exactly, whether or not it was written in quotes.
        std::string have = form_->windowTitle().toStdString();
        if (have != a.at(2)) fail("title " + quote(a.at(2)), quote(have));
    } else {
        bad("unknown expectation: expect " + what);
    }
}

} // namespace servo::scenario
