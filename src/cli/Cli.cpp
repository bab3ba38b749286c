/*
 * Runs one command line. runCli checks the arguments, picks the simulated driver or the adapter
 * source (none for doctor), wraps it in a TracingSource for --trace, then runs the doctor or a
 * Session. A Session starts a Programmer on that source with the command line's ports and waits
 * for a servo by ticking the poll itself. It calls the core's handlers through perform, which
 * turns an unfinished Outcome into a Result holding the texts logged meanwhile. Results go to
 * standard output as text lines or one JSON object, diagnostics go to standard error, and the exit
 * code is the Result's.
 */
#include "cli/Cli.h"

#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "cli/Arguments.h"
#include "cli/CliPorts.h"
#include "cli/DeviceSource.h"
#include "cli/Doctor.h"
#include "cli/Json.h"
#include "cli/Output.h"
#include "cli/SimDriver.h"
#include "cli/TracingSource.h"
#include "core/Programmer.h"
#include "params/ParamImage.h"
#include "params/PlainParams.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace servo::cli {

namespace {

// Why a file cannot be read (a pipe or device is refused, not waited on), or empty when it
// can.
std::optional<std::string> unreadable(const std::string& path) {
    long long size = 0;
    int error = 0;
    // The file is opened and closed at once only to learn whether it can be read. The core reads
    // it later through the dialog's open path, after the servo wait, so a bad file fails before
    // any waiting.
    std::FILE* f = OpenRegularFile(path, size, error);
    if (!f) return FileErrorText(error);
    std::fclose(f);
    return std::nullopt;
}

// ---- One run ------------------------------------------------------------------------------

class Session {
public:
    // err_ is declared before pane_, notice_ and progress_, so it is built first and they can
    // write through it.
    Session(const Options& o, CliHost& host, DeviceSource& source, Clock& clock)
        : o_(o), host_(host), source_(source), clock_(clock), err_(host.err, host.errIsTerminal),
          pane_(err_, o.verbose), notice_(err_), progress_(err_) {
        // dialogs_ answers the core's questions without a user; yes answers the firmware-model
        // warning.
        dialogs_.yes = o.yes;
    }

    int run();

private:
    int list();
    int backups();
    int info();
    int read();
    int write();
    int restoreDefaults();
    int show();
    int set();
    int flash();
    int each();

    Result writeAndVerify(const std::string& file);
    // The servo name stored in a 95-byte file (bytes 64 to 71) when it is not the attached
    // servo's; empty when it is, or the file carries no name (zero bytes).
    std::optional<std::string> otherServosFile(const std::string& file);
    Result flashAndFind(const std::string& file, std::string& firmware);

    // Runs a handler of the core and takes what it returns. When it did not finish, the lines
    // it logged and the notices it showed are the texts of the failure.
    Result perform(const std::function<Outcome()>& handler, const char* what);
    void tick(Waiting what, bool pauseFirst);
    bool stopRequested() const;
    // 0, or the signal that stops a firmware update after the frame under way.
    int stopSignal() const { return host_.stopSignal ? host_.stopSignal() : 0; }
    // After an update stopped by a signal: what the servo is left with; the exit code.
    int updateStopped(int signal, const std::string& file);
    bool servoReady() const;
    bool waitForServo(int maxTicks);
    bool waitForRemoval();
    std::map<std::string, double> panelValues() const;

    LinkState& link() { return programmer_->link(); }
    PanelModel& panel() { return programmer_->panel(); }
    // The servo's identity; the command line prints names without their padding blanks.
    ServoIdentity identity() {
        ServoIdentity id = programmer_->identity();
        id.name = id.trimmedName();
        return id;
    }
    // A parameter as a line of text: its name in a column of 13, then its value.
    std::string parameterLine(const PlainParam& p) {
        std::string name = p.name;
        // At least one blank always follows the name. "pwm-power" (9 characters) is padded to 13,
        // while a name of 13 characters or more gets a single blank.
        name.resize(std::max<std::size_t>(name.size() + 1, 13), ' ');
        return name + PlainText(panel(), p);
    }
    std::string who() {
        const ServoIdentity id = identity();
        return id.name + " (" + familyText(id.family) + ")";
    }

    int fail(const Result& outcome);
    int fail(int exit, const std::string& text) { return fail(failure(exit, text)); }
    // A line of text output; see Printable.
    void say(const std::string& line) { sayRaw(Printable(line)); }
    // say passes lines through Printable, while sayRaw writes them as they are and carries the
    // JSON text. Each line is flushed so a reader of a pipe gets it at once.
    void sayRaw(const std::string& line) { host_.out << line << '\n' << std::flush; }
    void emit(Json json);
    void note(const std::string& text) { err_.line("servoprog-cli: " + text); }
    Json parameterJson(const PlainParam& p);

    // This is a reference, so the Options and the CliHost must outlive the Session.
    const Options& o_;
    CliHost& host_;
    DeviceSource& source_;
    Clock& clock_;
    ErrStream err_;
    CliPane pane_;
    FlagTimer timer_;
    ArgumentDialogs dialogs_;
    ErrNotice notice_;
    CliProgress progress_;
    SystemRandom random_;
    // run creates the core only for commands that need it; backups and list never do.
    std::unique_ptr<Programmer> programmer_;
    bool updateStopped_ = false; // the last update was stopped by a signal
};

// The texts to print go to standard error. With --json a failure object also goes to standard
// output, so a JSON reader still gets an object.
int Session::fail(const Result& outcome) {
    for (const auto& text : outcome.toPrint)
        err_.line(text);
    if (o_.json) emit(failureJson(outcome.exit, outcome.errors));
    return outcome.exit;
}

void Session::emit(Json json) {
    // With -v the object also carries every line the pane logged during the run.
    if (o_.verbose) json.add("log", Json::strings(pane_.logged()));
    sayRaw(json.text());
}

Result Session::perform(const std::function<Outcome()>& handler, const char* what) {
    // These marks bound what this handler adds: only lines logged and notices shown after them
    // become the failure's texts.
    const std::size_t lines = pane_.mark();
    const std::size_t notices = notice_.shown().size();
    const Outcome outcome = handler();
    // Done gives a default Result, which callers take as success.
    if (outcome == Outcome::Done) return {};
    Result out;
    out.exit = exitOf(outcome);
    for (const auto& line : pane_.said(lines)) {
        out.errors.push_back(line);
        // With -v the line is on standard error already.
        if (!pane_.verbose()) out.toPrint.push_back(line);
    }
    for (std::size_t i = notices; i < notice_.shown().size(); ++i) {
        // A backup that could not be saved stops nothing; its notice is on standard error.
        if (notice_.shown()[i].rfind(ServoBackups::kFailedStart, 0) == 0) continue;
        out.errors.push_back(notice_.shown()[i]); // printed when it was shown
    }
    // When the handler failed without logging anything, the failure text is built from the
    // handler's name and describe(outcome).
    if (out.errors.empty()) {
        const std::string text = std::string(what) + ": " + describe(outcome);
        out.errors.push_back(text);
        out.toPrint.push_back("servoprog-cli: " + text);
    }
    return out;
}

bool Session::stopRequested() const {
    // Any wait ends when the host's interrupt check (when it has one) fires, or when the source
    // reports it is exhausted.
    return (host_.interrupted && host_.interrupted()) || source_.exhausted();
}

bool Session::servoReady() const {
    const LinkState& l = programmer_->link();
    // A servo counts as ready only when the adapter is ready, a servo is present and PollBusy is
    // clear.
    return l.AdapterReady && l.ServoPresent && !l.PollBusy;
}

// One poll period: hotplug, the simulated user, the pause, then the tick if the timer runs.
void Session::tick(Waiting what, bool pauseFirst) {
    // The first tick of a wait skips the pause, so hotplug and the poll are handled before the
    // first sleep.
    if (pauseFirst) clock_.pause(kPollPeriodMs);
    source_.pump();
    source_.idle(what);
    // pollTick runs only while timer_ is enabled by the core.
    if (timer_.isEnabled()) programmer_->pollTick();
}

// A negative maxTicks waits until a stop is requested. With maxTicks 2 the link is checked three
// times around two ticks, and only the second tick pauses. With 0 it is checked once and nothing
// is ticked.
bool Session::waitForServo(int maxTicks) {
    for (int i = 0;; ++i) {
        if (servoReady()) return true;
        if (stopRequested() || (maxTicks >= 0 && i >= maxTicks)) return false;
        tick(Waiting::Servo, i > 0);
    }
}

bool Session::waitForRemoval() {
    // Returns true at once when the adapter is gone or no servo is present; false means a stop was
    // requested while the servo was still in.
    for (int i = 0; link().AdapterReady && link().ServoPresent; ++i) {
        if (stopRequested()) return false;
        tick(Waiting::Removal, i > 0);
    }
    return true;
}

std::map<std::string, double> Session::panelValues() const {
    std::map<std::string, double> values;
    const PanelModel& p = programmer_->panel();
    // Controls with no value are left out, so comparing two such maps also catches a value that
    // appears or disappears.
    for (const auto& name : p.names())
        if (auto v = p.value(name)) values[name] = *v;
    return values;
}

Json Session::parameterJson(const PlainParam& p) {
    Json j;
    j.str("name", p.name);
    // Switches become JSON booleans, with unset counting as false. The three choice kinds become
    // their shown text, and all others become a number. "text" always holds the panel's own text.
    switch (p.kind) {
    case PlainKind::Switch:
        j.boolean("value", panel().checked(p.control).value_or(false));
        break;
    case PlainKind::Sensitivity:
    case PlainKind::SrMode:
    case PlainKind::LostSignal:
        j.str("value", PlainText(panel(), p));
        break;
    default:
        j.number("value", PlainNumberText(panel(), p));
    }
    j.str("unit", p.unit).str("text", PlainText(panel(), p));
    return j;
}

// ---- Commands -----------------------------------------------------------------------------

int Session::run() {
    // backups needs no device; list needs the source started but no Programmer.
    if (o_.command == "backups") return backups();
    if (o_.command == "list") {
        source_.start();
        const int code = list();
        source_.stop();
        return code;
    }
    // dialogs_ fills two of the ports; the core's log, timer, notices and progress all land in
    // this Session's members.
    programmer_ = std::make_unique<Programmer>(
        ProgrammerPorts{source_.controller(), pane_, timer_, clock_, dialogs_, dialogs_, notice_,
                        random_, progress_, host_.settings, host_.backups});
    programmer_->start();
    // The mark is taken after the core starts and before the source starts, so the lines counted
    // below are those the attachment logged.
    const std::size_t startMark = pane_.mark();
    source_.start();

    int code = kDone;
    // each waits for an adapter to appear, so this check does not apply to it.
    if (!link().AdapterReady && o_.command != "each") {
        // Whatever the attachment said (a refused open, for one) explains the failure.
        Result out;
        out.exit = kNoDevice;
        for (std::size_t i = startMark; i < pane_.logged().size(); ++i) {
            out.errors.push_back(pane_.logged()[i]);
            if (!o_.verbose) out.toPrint.push_back(pane_.logged()[i]);
        }
        // AdapterCheckedOut separates an adapter that was found but did not answer from no adapter
        // at all.
        const std::string why =
            link().AdapterCheckedOut ? "the adapter did not answer" : "no adapter found";
        out.errors.push_back(why);
        out.toPrint.push_back("servoprog-cli: " + why);
        code = fail(out);
    } else if (o_.command == "info") {
        code = info();
    } else if (o_.command == "read") {
        code = read();
    } else if (o_.command == "write") {
        code = write();
    } else if (o_.command == "default") {
        code = restoreDefaults();
    } else if (o_.command == "show") {
        code = show();
    } else if (o_.command == "set") {
        code = set();
    } else if (o_.command == "flash") {
        code = flash();
    } else {
        code = each();
    }
    // The core is released and destroyed while the source still runs; the source stops last.
    programmer_->release();
    programmer_.reset();
    source_.stop();
    return code;
}

int Session::list() {
    const auto adapters = source_.list();
    // An empty list fails with kNoDevice, like a missing adapter for the other commands.
    if (adapters.empty()) return fail(kNoDevice, "no adapter found");
    if (o_.json) {
        std::vector<Json> items;
        for (const auto& a : adapters)
            items.push_back(Json().str("path", a.path).str("product", a.product));
        Json j;
        j.boolean("ok", true).add("adapters", Json::array(items));
        emit(std::move(j));
    } else {
        for (const auto& a : adapters)
            say(a.path + "\t" + a.product);
    }
    return kDone;
}

int Session::backups() {
    // An empty folder text means no data folder was found, and the text output says so.
    const std::string& folder = host_.backups.folder;
    const auto list = ListBackups(folder);
    if (o_.json) {
        std::vector<Json> items;
        for (const auto& e : list)
            items.push_back(Json()
                                .str("file", e.file)
                                .str("path", e.path)
                                .str("name", e.name)
                                .num("family", e.family)
                                .str("time", backupTime(e.time))
                                .num("bytes", static_cast<long long>(e.bytes)));
        Json j;
        j.boolean("ok", true).str("folder", folder).add("backups", Json::array(items));
        emit(std::move(j));
    } else if (list.empty()) {
        note("no backups in " + (folder.empty() ? std::string("(no data folder)") : folder));
    } else {
        for (const auto& e : list)
            say(backupTime(e.time) + "  " + e.name + " (" + familyText(e.family) + ")  " +
                std::to_string(e.bytes) + " bytes  " + e.path);
    }
    return kDone;
}

int Session::info() {
    // Waits up to --wait for a ready servo, then prints what the poll has already read; nothing
    // more is asked of the servo.
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    const ServoIdentity id = identity();
    // When Adapter is null, the product string is empty.
    const std::string adapter = link().Adapter ? link().Adapter->productString() : std::string{};
    if (o_.json) {
        Json j;
        j.boolean("ok", true)
            .num("family", id.family)
            .str("page", id.page())
            .str("name", id.name)
            .str("manufactured", id.manufactured)
            .str("firmware", id.firmware)
            .str("adapter", adapter);
        emit(std::move(j));
    } else {
        say("family        " + familyText(id.family));
        say("name          " + id.name);
        say("manufactured  " + id.manufactured);
        say("firmware      " + id.firmware);
        say("adapter       " + adapter);
    }
    return kDone;
}

int Session::read() {
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    Result out = perform([this] { return programmer_->read(false); }, "Read");
    if (!out.ok()) return fail(out);
    // The save dialog is answered with --out, so Save writes there what Read put in the panel.
    dialogs_.savePath = *o_.out;
    out = perform([this] { return programmer_->save(false); }, "Save");
    if (!out.ok()) return fail(out);
    // The error_code form does not throw; a size that cannot be read is reported as 0 bytes.
    std::error_code ec;
    const auto bytes =
        static_cast<long long>(std::filesystem::file_size(platform::pathFromUtf8(*o_.out), ec));
    if (o_.json) {
        Json j;
        j.boolean("ok", true)
            .num("family", link().Family)
            .str("name", identity().name)
            .str("file", *o_.out)
            .num("bytes", ec ? 0 : bytes);
        emit(std::move(j));
    } else {
        say(who() + ": parameters saved to " + *o_.out + ", " + std::to_string(ec ? 0 : bytes) +
            " bytes");
    }
    return kDone;
}

int Session::write() {
    const std::string& file = o_.args[0];
    // The file is checked before the wait, so a bad path fails at once with kBadInput.
    if (auto why = unreadable(file)) return fail(kBadInput, "cannot open " + file + ": " + *why);
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    dialogs_.openPath = file;
    Result out = perform([this] { return programmer_->open(); }, "Open");
    if (!out.ok()) return fail(out);
    // This check sits after Open and before Write, so a file saved from another servo leaves this
    // servo untouched unless --force is given.
    if (auto other = otherServosFile(file); other && !o_.force)
        return fail(kBadInput, file + " was saved from servo \"" + *other +
                                   "\", not from the attached " + who() +
                                   "; nothing was written (--force writes it all the same)");
    out = perform([this] { return programmer_->write(false); }, "Write");
    if (!out.ok()) return fail(out);
    if (o_.json) {
        Json j;
        j.boolean("ok", true)
            .num("family", link().Family)
            .str("name", identity().name)
            .str("file", file);
        emit(std::move(j));
    } else {
        say(who() + ": parameters from " + file + " written");
    }
    return kDone;
}

int Session::restoreDefaults() {
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    // The panel offers Default only to servos that have it.
    if (!panel().enabled(ctl::DefaultButton).value_or(false))
        return fail(kRefused, "Default is not offered for " + who());
    const Result out = perform([this] { return programmer_->restoreDefaults(); }, "Default");
    if (!out.ok()) return fail(out);
    if (o_.json) {
        Json j;
        j.boolean("ok", true).num("family", link().Family).str("name", identity().name);
        emit(std::move(j));
    } else {
        say(who() + ": factory settings restored");
    }
    return kDone;
}

int Session::show() {
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    const Result out = perform([this] { return programmer_->read(false); }, "Read");
    if (!out.ok()) return fail(out);
    const auto params = PlainParamsOf(link().Family);
    if (o_.json) {
        std::vector<Json> items;
        for (const auto& p : params)
            items.push_back(parameterJson(p));
        Json j;
        j.boolean("ok", true)
            .num("family", link().Family)
            .str("name", identity().name)
            .add("parameters", Json::array(items));
        emit(std::move(j));
    } else {
        for (const auto& p : params)
            say(parameterLine(p));
    }
    return kDone;
}

int Session::set() {
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    Result out = perform([this] { return programmer_->read(false); }, "Read");
    if (!out.ok()) return fail(out);

    // Every change goes through the panel as a user's change would; the first one the panel
    // does not take stops the command before anything is written.
    std::vector<const PlainParam*> changed;
    std::vector<std::string> notes;
    for (const auto& assignment : o_.args) {
        const auto eq = assignment.find('=');
        const std::string name = assignment.substr(0, eq);
        const std::string value = assignment.substr(eq + 1);
        // Parameter names depend on the servo's family; an unknown name fails and lists the names
        // this family has.
        const PlainParam* p = FindPlainParam(link().Family, name);
        if (!p) {
            std::string known;
            for (const auto& q : PlainParamsOf(link().Family))
                known += (known.empty() ? "" : ", ") + std::string(q.name);
            return fail(kBadInput, "no parameter " + name + " on " + who() + "; it has " + known);
        }
        // BadValue and Refused stop the command at once, before the Write below.
        const PlainSetOutcome r = SetPlain(panel(), *p, value);
        if (r.result == PlainSetResult::BadValue || r.result == PlainSetResult::Refused)
            return fail(kBadInput, r.why + "; nothing was written");
        // Without --clamp, an out-of-range value fails and names the value the panel would take
        // instead.
        if (r.result == PlainSetResult::Clamped && !o_.clamp)
            return fail(kBadInput, name + " " + value + " is out of range; the nearest value it " +
                                       "takes is " + PlainText(panel(), *p) +
                                       "; nothing was written (--clamp writes that)");
        // With --clamp, the note goes to standard error and, for JSON, into "notes".
        if (r.result == PlainSetResult::Clamped) {
            note(r.why);
            notes.push_back(r.why);
        }
        // A parameter set twice takes the last value and is reported once.
        if (std::find(changed.begin(), changed.end(), p) == changed.end()) changed.push_back(p);
    }
    // A single Write sends every change together, only after all of them were taken.
    out = perform([this] { return programmer_->write(false); }, "Write");
    if (!out.ok()) return fail(out);
    if (o_.json) {
        std::vector<Json> items;
        for (const PlainParam* p : changed)
            items.push_back(parameterJson(*p));
        Json j;
        j.boolean("ok", true)
            .num("family", link().Family)
            .str("name", identity().name)
            .add("parameters", Json::array(items))
            .add("notes", Json::strings(notes));
        emit(std::move(j));
    } else {
        for (const PlainParam* p : changed)
            say(parameterLine(*p));
    }
    return kDone;
}

Result Session::flashAndFind(const std::string& file, std::string& firmware) {
    // A servo the poll could not identify is not checked for UPF; the update then goes ahead and
    // the core shows its model warning.
    const bool identified = servoReady();
    // The panel offers UPF only to servos that take an update.
    if (identified && !panel().enabled(ctl::UpfButton).value_or(false))
        return failure(kRefused, "UPF is not offered for " + who());
    // Counting warnings first lets a warning shown during this update be told from earlier ones.
    const std::size_t warningsBefore = dialogs_.warnings.size();
    dialogs_.openPath = file;
    // A servo left half-written has no firmware: a second Ctrl-C or a SIGTERM stops the update
    // only between frames, and the bootloader is left properly.
    if (host_.holdSignals) host_.holdSignals(true);
    // The core asks this between frames. It is cleared again right after, so no later handler sees
    // a stop.
    programmer_->setUpdateStop([this] { return stopSignal() != 0; });
    Result out = perform([this] { return programmer_->updateFirmware(false); }, "The update");
    programmer_->setUpdateStop({});
    if (host_.holdSignals) host_.holdSignals(false);
    // Only a failed update with a signal pending counts as stopped; a signal after a finished
    // update does not.
    updateStopped_ = !out.ok() && stopSignal() != 0;
    if (updateStopped_) return out;
    if (!out.ok()) {
        // A warning was shown and, without --yes, answered No. Its text is printed first, then how
        // to answer Yes.
        if (dialogs_.warnings.size() > warningsBefore && !o_.yes) {
            out.toPrint.insert(out.toPrint.begin(), dialogs_.warnings.back());
            out.toPrint.push_back("servoprog-cli: answered No to the warning; --yes answers Yes");
        }
        return out;
    }
    // The poll finds the servo again and reads its identity with the new firmware.
    firmware.clear();
    // firmware stays empty when no servo answers within --wait; the callers report that as not
    // found again, not as a failure.
    if (waitForServo(o_.waitTicks)) firmware = identity().firmware;
    return {};
}

int Session::flash() {
    const std::string& file = o_.args[0];
    if (auto why = unreadable(file)) return fail(kBadInput, "cannot open " + file + ": " + *why);
    // A servo the poll cannot name is updated too, after the model warning.
    waitForServo(o_.waitTicks);
    std::string firmware;
    const Result out = flashAndFind(file, firmware);
    // A stopped update exits with 128 plus the signal instead of the update's own failure code.
    if (updateStopped_) return updateStopped(stopSignal(), file);
    if (!out.ok()) return fail(out);
    if (o_.json) {
        Json j;
        j.boolean("ok", true).str("file", file).boolean("found", !firmware.empty());
        if (!firmware.empty()) j.num("family", link().Family).str("firmware", firmware);
        emit(std::move(j));
    } else if (!firmware.empty()) {
        say(who() + ": firmware updated, now " + firmware);
    } else {
        say("firmware updated; the servo has not answered the poll again yet");
    }
    return kDone;
}

std::optional<std::string> Session::otherServosFile(const std::string& file) {
    std::vector<std::uint8_t> bytes;
    // Only a file of exactly kImageSize bytes is compared, and never for a family-438 servo.
    if (link().Family == family::F438 || ReadRegularFile(file, bytes, kImageSize) != 0 ||
        bytes.size() != kImageSize)
        return std::nullopt;
    const std::string stored = ServoNameFrom(&bytes[64]);
    // A file saved before anything filled the image's name bytes carries no name.
    if (stored.empty() || stored == link().ServoName) return std::nullopt;
    return stored;
}

int Session::updateStopped(int signal, const std::string& file) {
    // Ctrl-C delivers SIGINT (2), giving 130, and SIGTERM (15) gives 143, as the help's exit codes
    // list.
    const int exit = 128 + signal;
    const std::string text =
        std::string("the update was stopped by ") + (signal == SIGTERM ? "SIGTERM" : "Ctrl-C") +
        " after the frame under way, and the bootloader was left. The servo has no complete "
        "firmware now: only its bootloader answers, so its model cannot be read. Flash it "
        "again with: servoprog-cli flash " +
        file + " --yes";
    return fail(exit, text);
}

Result Session::writeAndVerify(const std::string& file) {
    dialogs_.openPath = file;
    Result out = perform([this] { return programmer_->open(); }, "Open");
    if (!out.ok()) return out;
    out = perform([this] { return programmer_->write(false); }, "Write");
    if (!out.ok()) return out;
    // These values are taken after Write and compared with the values after a fresh Read.
    const auto written = panelValues();
    // Read shows the servo's block afresh: it must show what was written.
    out = perform([this] { return programmer_->read(false); }, "Read");
    if (!out.ok()) return out;
    const auto back = panelValues();
    std::string differ;
    // Names the plain parameters that differ. The whole maps are compared below, so a difference
    // in another control also fails, with no name given.
    for (const auto& p : PlainParamsOf(link().Family))
        if (auto it = written.find(p.control);
            it != written.end() && back.at(p.control) != it->second)
            differ += (differ.empty() ? "" : ", ") + std::string(p.name);
    if (back != written)
        return failure(kRefused, "the servo reads back other values" +
                                     (differ.empty() ? std::string{} : ": " + differ));
    return {};
}

int Session::each() {
    const bool flashing = o_.args[0] == "flash";
    const std::string& file = o_.args[1];
    if (auto why = unreadable(file)) return fail(kBadInput, "cannot open " + file + ": " + *why);
    if (err_.terminal()) note("waiting for servos; Ctrl-C ends");
    int count = 0, failed = 0, firstFailure = kDone;
    // waitForServo(-1) returns false only when a stop is requested, which ends the loop and prints
    // the totals.
    while (waitForServo(-1)) {
        ++count;
        // Name and family are taken before the command runs, because a flash makes the poll read
        // the identity again.
        const std::string name = identity().name;
        const ServoFamily fam = link().Family;
        std::string firmware;
        const Result out = flashing ? flashAndFind(file, firmware) : writeAndVerify(file);
        // A stopped update ends the whole run at once, without the totals.
        if (flashing && updateStopped_) return updateStopped(stopSignal(), file);
        // A failure is printed but does not end the loop; the next servo is served all the same.
        for (const auto& text : out.toPrint)
            err_.line(text);
        if (!out.ok()) {
            ++failed;
            // The exit code is the first failure's, or kDone when every servo succeeded.
            if (firstFailure == kDone) firstFailure = out.exit;
        }
        if (o_.json) {
            Json j;
            j.num("servo", count).num("family", fam).str("name", name).boolean("ok", out.ok());
            if (flashing && out.ok()) j.str("firmware", firmware);
            if (!out.ok()) j.num("exit", out.exit).add("errors", Json::strings(out.errors));
            sayRaw(j.text());
        } else {
            std::string line =
                "servo " + std::to_string(count) + ": " + name + " (" + familyText(fam) + ") ";
            if (out.ok())
                line += flashing ? "updated" + (firmware.empty() ? "" : " to " + firmware)
                                 : "written and verified";
            else
                line += "failed: " + (out.errors.empty() ? std::string{} : out.errors.front());
            say(line);
        }
        // The next servo is awaited only after this one is taken out; a stop during that wait ends
        // the loop.
        if (!waitForRemoval()) break;
    }
    if (o_.json) {
        Json j;
        j.boolean("ok", failed == 0).num("servos", count).num("failed", failed);
        emit(std::move(j));
    } else {
        say(std::to_string(count) + (count == 1 ? " servo, " : " servos, ") +
            std::to_string(failed) + " failed");
    }
    return firstFailure;
}

// The doctor: on the simulated bench when `sim` is given, else on the real system.
int runDoctor(const Options& o, CliHost& host, Clock& clock, SimDriver* sim, ReportTrace* trace) {
    std::unique_ptr<DoctorSystem> system;
    // The doctor works on its own system, either the simulated bench started here or the real one,
    // and no DeviceSource is used.
    if (sim) {
        sim->start();
        system = MakeSimDoctorSystem(*sim);
    } else {
        system = MakeHidapiDoctorSystem(clock);
    }
    const DoctorReport report = Diagnose(*system, clock, host.settings, host.settingsPath, trace);
    if (sim) sim->stop();
    if (o.json)
        host.out << DoctorJson(report) << '\n';
    else {
        // Product strings and paths come from the system: escaped like every text line.
        std::ostringstream text;
        PrintDoctor(report, text);
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);)
            host.out << Printable(line) << '\n';
    }
    host.out << std::flush;
    // The report's readiness decides the exit code: kDone when ready, otherwise kNoDevice.
    return report.ready() ? kDone : kNoDevice;
}

} // namespace

int runCli(const std::vector<std::string>& args, CliHost& host) {
    Options o;
    if (auto error = parseArguments(args, o)) {
        // A bad command line prints the error and the full usage to standard error and exits with
        // kBadInput.
        host.err << "servoprog-cli: " << Printable(*error) << "\n\n" << Usage() << std::flush;
        // With --json among the arguments, the error is an object on standard output too.
        const auto end = std::find(args.begin(), args.end(), "--");
        if (std::find(args.begin(), end, "--json") != end)
            host.out << failureJson(kBadInput, {*error}).text() << '\n' << std::flush;
        return finished(host, kBadInput);
    }
    if (o.help) {
        host.out << Usage() << std::flush;
        return finished(host, kDone);
    }

    sim::RecordingClock counted;
    // With --sim-instant the counted clock replaces the host's, so pauses are only added up.
    Clock& clock = o.simInstant ? static_cast<Clock&>(counted) : host.clock;
    std::unique_ptr<SimDriver> ownSim;
    std::unique_ptr<DeviceSource> hidapi;
    DeviceSource* source = nullptr;
    SimDriver* simDriver = nullptr;
    if (o.sim) {
        // A host may bring its own driver; otherwise this run owns one.
        if (!host.sim) ownSim = std::make_unique<SimDriver>();
        SimDriver& driver = host.sim ? *host.sim : *ownSim;
        driver.configure(o.simOptions, host.settings);
        source = simDriver = &driver;
    } else if (o.command != "doctor") {
        hidapi = makeAdapterSource(clock);
        source = hidapi.get();
    }

    // The report trace, timed by the clock tests control, or by the pauses counted.
    std::optional<ReportTrace> trace;
    if (o.trace) {
        ReportTrace::Micros micros = ReportTrace::steadyMicros();
        // Timestamps follow the host's clock when it has one, else the counted pauses under
        // --sim-instant, else the steady clock.
        if (host.micros)
            micros = [&host] { return static_cast<std::int64_t>(host.micros()); };
        else if (o.simInstant)
            micros = [&counted] { return static_cast<std::int64_t>(counted.totalMs) * 1000; };
        trace.emplace(std::move(micros));
    }
    int code = kDone;
    if (o.command == "doctor") {
        code = runDoctor(o, host, clock, simDriver, trace ? &*trace : nullptr);
    } else {
        std::optional<TracingSource> traced;
        // The trace sees every report passed between the Session and the source.
        if (trace) traced.emplace(*source, *trace);
        Session session(o, host, traced ? *traced : *source, clock);
        code = session.run();
    }
    if (trace) {
        std::string why;
        // The trace is saved after the command ran. A failed save turns success into kBadInput but
        // keeps an earlier failure's code.
        if (!trace->save(*o.trace, kVersionLine, &why)) {
            host.err << "servoprog-cli: cannot write the trace " << *o.trace << ": " << why << "\n"
                     << std::flush;
            if (code == kDone) code = kBadInput;
        }
    }
    return finished(host, code);
}

} // namespace servo::cli
