#include "cli/Cli.h"

#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "cli/CliPorts.h"
#include "cli/DeviceSource.h"
#include "cli/Doctor.h"
#include "cli/Json.h"
#include "cli/SimDriver.h"
#include "cli/TracingSource.h"
#include "core/Programmer.h"
#include "core/ServoIdentity.h"
#include "params/ParamImage.h"
#include "params/PlainParams.h"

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

namespace servo::cli {

const char* const kUsage =
    "usage: servoprog-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "commands:\n"
    "  list                    the adapters plugged in: path and product string\n"
    "  backups                 the automatic backups of servos' parameters, newest first\n"
    "  info                    the servo's family, name, manufacture date and firmware\n"
    "  read --out FILE.svo     read the servo's parameters and save them to a file\n"
    "  write FILE.svo          open a parameter file and write it to the servo (a file of\n"
    "                          another servo's name only with --force)\n"
    "  default                 restore the servo's factory settings\n"
    "  show                    the servo's parameters as the panel shows them\n"
    "  set NAME=VALUE...       change parameters and write them to the servo (a value out\n"
    "                          of range only with --clamp: it takes the nearest bound)\n"
    "  flash FILE.sfw          update the servo's firmware\n"
    "  each write FILE.svo     servo after servo until Ctrl-C: write, read back, verify\n"
    "  each flash FILE.sfw     servo after servo until Ctrl-C: update, find it again\n"
    "  doctor                  can the adapter be reached, and if not, why; exit 0 when ready\n"
    "\n"
    "options:\n"
    "  --json                  machine-readable output on standard output\n"
    "  -v, --verbose           the program's log lines on standard error as they come\n"
    "  --yes                   answer Yes to the firmware-model warning\n"
    "  --force                 write: also a file saved from a servo of another name\n"
    "  --clamp                 set: a value out of range takes the nearest bound\n"
    "  --wait SECONDS          how long to wait for a servo (default 3)\n"
    "  --trace FILE            write the reports exchanged with the adapter into FILE\n"
    "  --sim                   the simulated adapter with a family-850 servo in it\n"
    "  -h, --help              this text\n"
    "\n"
    "with --sim:\n"
    "  --sim-servos LIST       servo families plugged in turn (850,855,438,760), or none\n"
    "  --sim-no-adapter        no adapter is plugged in\n"
    "  --sim-unknown           the servos answer the poll with no family; only their\n"
    "                          bootloader answers\n"
    "  --sim-instant           pauses are counted, not waited (for tests)\n"
    "\n"
    "parameters (show, set): travel, neutral, pwm-power, damping, sensitivity, soft-start,\n"
    "inversion, sr, lost-signal, overload, level1-pwm, level1-time, level2-pwm,\n"
    "level2-time, level3-pwm, level3-time; family 855: pwm-power, proptl, inversion\n"
    "\n"
    "Before write, set, default and flash change a servo, its parameters are saved to\n"
    "$XDG_DATA_HOME/servoprog/backups (~/.local/share/servoprog/backups).\n"
    "\n"
    "exit codes: 0 done, 1 the device or the servo refused, 2 bad arguments or file,\n"
    "3 no adapter or servo, 130/143 a firmware update stopped by Ctrl-C twice / SIGTERM\n";

namespace {

// The poll timer's period: one tick per period while a command waits.
constexpr int kPollPeriodMs = 300;
constexpr double kDefaultWaitSeconds = 3;

struct Options {
    std::string command;
    std::vector<std::string> args;
    std::optional<std::string> out;
    std::optional<std::string> trace;
    bool json = false, verbose = false, yes = false, help = false;
    bool force = false, clamp = false;
    bool sim = false, simInstant = false;
    bool simOptionGiven = false;
    int waitTicks = 0;
    SimOptions simOptions;
};

// ---- Arguments ----------------------------------------------------------------------------

std::optional<std::vector<ServoFamily>> parseFamilies(const std::string& text) {
    std::vector<ServoFamily> out;
    if (text == "none") return out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const ServoFamily f = std::atoi(item.c_str());
        if (item != std::to_string(f) ||
            (f != family::F850 && f != family::F855 && f != family::F438 && f != family::F760))
            return std::nullopt;
        out.push_back(f);
        at = comma + 1;
    }
    return out;
}

// Fills the options; an error text for bad arguments.
std::optional<std::string> parseArguments(const std::vector<std::string>& argv, Options& o) {
    std::vector<std::string> positional;
    double waitSeconds = kDefaultWaitSeconds;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        std::string a = argv[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.resize(eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argv.size()) return argv[++i];
            return std::nullopt;
        };
        auto flag = [&](bool& target) -> std::optional<std::string> {
            if (inlineValue) return a + " takes no value";
            target = true;
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (a == "--json") {
            error = flag(o.json);
        } else if (a == "-v" || a == "--verbose") {
            error = flag(o.verbose);
        } else if (a == "--yes") {
            error = flag(o.yes);
        } else if (a == "--force") {
            error = flag(o.force);
        } else if (a == "--clamp") {
            error = flag(o.clamp);
        } else if (a == "-h" || a == "--help") {
            error = flag(o.help);
        } else if (a == "--sim") {
            error = flag(o.sim);
        } else if (a == "--sim-instant") {
            error = flag(o.simInstant);
            o.simOptionGiven = true;
        } else if (a == "--sim-unknown") {
            error = flag(o.simOptions.unknown);
            o.simOptionGiven = true;
        } else if (a == "--sim-no-adapter") {
            bool none = false;
            error = flag(none);
            o.simOptions.adapter = false;
            o.simOptionGiven = true;
        } else if (a == "--out") {
            o.out = value();
            if (!o.out || o.out->empty()) error = "--out needs a file name";
        } else if (a == "--trace") {
            o.trace = value();
            if (!o.trace || o.trace->empty()) error = "--trace needs a file name";
        } else if (a == "--wait") {
            const auto v = value();
            char* end = nullptr;
            waitSeconds = v ? std::strtod(v->c_str(), &end) : -1;
            if (!v || v->empty() || *end != '\0' || !std::isfinite(waitSeconds) ||
                waitSeconds < 0 || waitSeconds > 86400)
                error = "--wait needs a number of seconds";
        } else if (a == "--sim-servos") {
            const auto v = value();
            o.simOptionGiven = true;
            if (v) o.simOptions.servos = parseFamilies(*v);
            if (!v || !o.simOptions.servos)
                error = "--sim-servos needs families such as 850,855,438, or none";
        } else {
            error = "unknown option " + a;
        }
        if (error) return error;
    }
    o.waitTicks = static_cast<int>(std::ceil(waitSeconds * 1000 / kPollPeriodMs));
    if (o.help) return std::nullopt;
    if (o.simOptionGiven && !o.sim) return std::string("the --sim-... options need --sim");
    if (positional.empty()) return std::string("no command given");
    o.command = positional.front();
    o.args.assign(positional.begin() + 1, positional.end());

    const std::string& c = o.command;
    auto count = [&](std::size_t n, const char* what) -> std::optional<std::string> {
        if (o.args.size() == n) return std::nullopt;
        return c + " takes " + what;
    };
    std::optional<std::string> error;
    if (c == "list" || c == "doctor" || c == "info" || c == "default" || c == "show" ||
        c == "read" || c == "backups") {
        error = count(0, "no arguments");
    } else if (c == "write" || c == "flash") {
        error = count(1, c == "write" ? "one FILE.svo" : "one FILE.sfw");
    } else if (c == "set") {
        if (o.args.empty()) error = "set takes NAME=VALUE...";
        for (const auto& a : o.args)
            if (a.find('=') == std::string::npos || a.front() == '=')
                error = "set takes NAME=VALUE..., not \"" + a + "\"";
    } else if (c == "each") {
        if (o.args.size() != 2 || (o.args[0] != "write" && o.args[0] != "flash"))
            error = "each takes write FILE.svo or flash FILE.sfw";
    } else {
        error = "unknown command " + c;
    }
    if (error) return error;
    if (c == "read" && !o.out) return std::string("read needs --out FILE.svo");
    if (c != "read" && o.out) return std::string("--out belongs to read");
    if (o.yes && c != "flash" && !(c == "each" && o.args[0] == "flash"))
        return std::string("--yes belongs to flash");
    if (o.force && c != "write") return std::string("--force belongs to write");
    if (o.clamp && c != "set") return std::string("--clamp belongs to set");
    return std::nullopt;
}

// ---- Pane lines ---------------------------------------------------------------------------

struct LineRule {
    const char* start;
    int exit;
};
// Lines the core logs when an operation fails, and what they mean for the exit code. The
// first rule whose text starts the line decides.
constexpr LineRule kErrorLines[] = {
    {"Error 01:", kNoDevice},
    {"Error 02:", kNoDevice},
    {"Error 05:", kNoDevice},
    {"Error :Please check connect of module!", kNoDevice},
    {"Incorrect config file", kBadInput},
    {"Error 701:", kBadInput},
    {"Error 702:", kBadInput},
    {"Error Update-03", kBadInput},
    {"Error 1030:", kBadInput},
    {"Error 1031:", kBadInput},
    {"Error Update: no valid", kBadInput},
    {"Error", kRefused},
    {"Boot Version:ERROR!", kRefused},
    {"Boot Version is too old", kRefused},
    {"-->0x", kRefused},
};

int errorExit(const std::string& line) {
    for (const auto& rule : kErrorLines)
        if (line.rfind(rule.start, 0) == 0) return rule.exit;
    return kDone;
}

// Why a file cannot be read (a pipe or device is refused, not waited on), or empty when it
// can.
std::optional<std::string> unreadable(const std::string& path) {
    long long size = 0;
    int error = 0;
    std::FILE* f = OpenRegularFile(path, size, error);
    if (!f) return FileErrorText(error);
    std::fclose(f);
    return std::nullopt;
}

// "YYYYMMDD-HHMMSS" as "YYYY-MM-DD HH:MM:SS".
std::string backupTime(const std::string& t) {
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(9, 2) +
           ":" + t.substr(11, 2) + ":" + t.substr(13, 2);
}

std::string familyText(ServoFamily f) {
    return std::to_string(f);
}

// ---- One run ------------------------------------------------------------------------------

struct Outcome {
    int exit = kDone;
    std::vector<std::string> errors;  // every error text
    std::vector<std::string> toPrint; // those not yet on standard error
    bool ok() const { return exit == kDone; }
};

// A failure the command line itself finds; its text names the program on standard error.
Outcome failure(int exit, const std::string& text) {
    return {exit, {text}, {"servoprog-cli: " + text}};
}

class Session {
public:
    Session(const Options& o, CliHost& host, DeviceSource& source, Clock& clock)
        : o_(o), host_(host), source_(source), clock_(clock), err_(host.err, host.errIsTerminal),
          pane_(err_, o.verbose), notice_(err_), progress_(err_) {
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

    Outcome writeAndVerify(const std::string& file);
    // The servo name stored in a 95-byte file (bytes 64 to 71) when it is not the attached
    // servo's; empty when it is, or the file carries no name (zero bytes).
    std::optional<std::string> otherServosFile(const std::string& file);
    Outcome flashAndFind(const std::string& file, std::string& firmware);

    // Runs a handler of the core and judges it by the lines it logged: done when `success`
    // was logged (or, with no success line, when nothing failed).
    Outcome operate(const std::function<void()>& handler, const char* success, const char* what);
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
    ServoIdentity identity() { return IdentityShown(link(), programmer_->shell()); }
    std::string who() {
        const ServoIdentity id = identity();
        return id.name + " (" + familyText(id.family) + ")";
    }

    int fail(const Outcome& outcome);
    int fail(int exit, const std::string& text) { return fail(failure(exit, text)); }
    void say(const std::string& line) { host_.out << line << '\n' << std::flush; }
    void emit(Json json);
    void note(const std::string& text) { err_.line("servoprog-cli: " + text); }
    std::string parameterJson(const PlainParam& p);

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
    std::unique_ptr<Programmer> programmer_;
    bool updateStopped_ = false; // the last update was stopped by a signal
};

int Session::fail(const Outcome& outcome) {
    for (const auto& text : outcome.toPrint)
        err_.line(text);
    if (o_.json) {
        Json j;
        j.boolean("ok", false)
            .num("exit", outcome.exit)
            .raw("errors", Json::strings(outcome.errors));
        emit(std::move(j));
    }
    return outcome.exit;
}

void Session::emit(Json json) {
    if (o_.verbose) json.raw("log", Json::strings(pane_.logged()));
    say(json.text());
}

Outcome Session::operate(const std::function<void()>& handler, const char* success,
                         const char* what) {
    const std::size_t lines = pane_.mark();
    const std::size_t notices = notice_.shown().size();
    handler();
    Outcome out;
    bool succeeded = false;
    const auto& logged = pane_.logged();
    for (std::size_t i = lines; i < logged.size(); ++i) {
        if (success && logged[i] == success) succeeded = true;
        if (const int exit = errorExit(logged[i])) {
            if (out.ok()) out.exit = exit;
            out.errors.push_back(logged[i]);
            // With -v the line is on standard error already.
            if (!pane_.verbose()) out.toPrint.push_back(logged[i]);
        }
    }
    for (std::size_t i = notices; i < notice_.shown().size(); ++i) {
        // A backup that could not be saved stops nothing; its notice is on standard error.
        if (notice_.shown()[i].rfind(ServoBackups::kFailedStart, 0) == 0) continue;
        if (out.ok()) out.exit = kBadInput;
        out.errors.push_back(notice_.shown()[i]); // printed when it was shown
    }
    if (success && succeeded) return {};
    if (out.ok() && success) return failure(kRefused, std::string(what) + " did not finish");
    return out;
}

bool Session::stopRequested() const {
    return (host_.interrupted && host_.interrupted()) || source_.exhausted();
}

bool Session::servoReady() const {
    const LinkState& l = programmer_->link();
    return l.AdapterReady && l.ServoPresent && !l.PollBusy;
}

// One poll period: hotplug, the simulated user, the pause, then the tick if the timer runs.
void Session::tick(Waiting what, bool pauseFirst) {
    if (pauseFirst) clock_.pause(kPollPeriodMs);
    source_.pump();
    source_.idle(what);
    if (timer_.isEnabled()) programmer_->tmr1Timer();
}

bool Session::waitForServo(int maxTicks) {
    for (int i = 0;; ++i) {
        if (servoReady()) return true;
        if (stopRequested() || (maxTicks >= 0 && i >= maxTicks)) return false;
        tick(Waiting::Servo, i > 0);
    }
}

bool Session::waitForRemoval() {
    for (int i = 0; link().AdapterReady && link().ServoPresent; ++i) {
        if (stopRequested()) return false;
        tick(Waiting::Removal, i > 0);
    }
    return true;
}

std::map<std::string, double> Session::panelValues() const {
    std::map<std::string, double> values;
    const PanelModel& p = programmer_->panel();
    for (const auto& name : p.names())
        if (auto v = p.value(name)) values[name] = *v;
    return values;
}

std::string Session::parameterJson(const PlainParam& p) {
    Json j;
    j.str("name", p.name);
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
        j.raw("value", PlainNumberText(panel(), p));
    }
    return j.str("unit", p.unit).str("text", PlainText(panel(), p)).text();
}

// ---- Commands -----------------------------------------------------------------------------

int Session::run() {
    if (o_.command == "backups") return backups();
    if (o_.command == "list") {
        source_.start();
        const int code = list();
        source_.stop();
        return code;
    }
    programmer_ = std::make_unique<Programmer>(
        ProgrammerPorts{source_.controller(), pane_, timer_, clock_, dialogs_, dialogs_, notice_,
                        random_, progress_, host_.settings, host_.backups});
    programmer_->FormCreate();
    const std::size_t startMark = pane_.mark();
    source_.start();

    int code = kDone;
    if (!link().AdapterReady && o_.command != "each") {
        // Whatever the attachment said (a refused open, for one) explains the failure.
        Outcome out;
        out.exit = kNoDevice;
        for (std::size_t i = startMark; i < pane_.logged().size(); ++i) {
            out.errors.push_back(pane_.logged()[i]);
            if (!o_.verbose) out.toPrint.push_back(pane_.logged()[i]);
        }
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
    programmer_->FormDestroy();
    programmer_.reset();
    source_.stop();
    return code;
}

int Session::list() {
    const auto adapters = source_.list();
    if (adapters.empty()) return fail(kNoDevice, "no adapter found");
    if (o_.json) {
        std::vector<std::string> items;
        for (const auto& a : adapters)
            items.push_back(Json().str("path", a.path).str("product", a.product).text());
        Json j;
        j.boolean("ok", true).raw("adapters", Json::array(items));
        emit(std::move(j));
    } else {
        for (const auto& a : adapters)
            say(a.path + "\t" + a.product);
    }
    return kDone;
}

int Session::backups() {
    const std::string& folder = host_.backups.folder;
    const auto list = ListBackups(folder);
    if (o_.json) {
        std::vector<std::string> items;
        for (const auto& e : list)
            items.push_back(Json()
                                .str("file", e.file)
                                .str("path", e.path)
                                .str("name", e.name)
                                .num("family", e.family)
                                .str("time", backupTime(e.time))
                                .num("bytes", static_cast<long long>(e.bytes))
                                .text());
        Json j;
        j.boolean("ok", true).str("folder", folder).raw("backups", Json::array(items));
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
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    const ServoIdentity id = identity();
    const std::string adapter = link().Adapter ? link().Adapter->productString() : std::string{};
    if (o_.json) {
        Json j;
        j.boolean("ok", true)
            .num("family", id.family)
            .str("page", id.page)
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
    Outcome out =
        operate([this] { programmer_->imgReadClick(false); }, "Success read parameter!", "Read");
    if (!out.ok()) return fail(out);
    dialogs_.savePath = *o_.out;
    out = operate([this] { programmer_->imgSaveClick(false); }, nullptr, "Save");
    if (!out.ok()) return fail(out);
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
    if (auto why = unreadable(file)) return fail(kBadInput, "cannot open " + file + ": " + *why);
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    dialogs_.openPath = file;
    Outcome out = operate([this] { programmer_->imgOpenClick(); }, nullptr, "Open");
    if (!out.ok()) return fail(out);
    if (auto other = otherServosFile(file); other && !o_.force)
        return fail(kBadInput, file + " was saved from servo \"" + *other +
                                   "\", not from the attached " + who() +
                                   "; nothing was written (--force writes it all the same)");
    out = operate([this] { programmer_->img5Click(false); }, "Success write parameter!", "Write");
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
    const Outcome out = operate([this] { programmer_->vgcrnrbtnCornerButton9Click(); },
                                "Success to default!", "Default");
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
    const Outcome out =
        operate([this] { programmer_->imgReadClick(false); }, "Success read parameter!", "Read");
    if (!out.ok()) return fail(out);
    const auto params = PlainParamsOf(link().Family);
    if (o_.json) {
        std::vector<std::string> items;
        for (const auto& p : params)
            items.push_back(parameterJson(p));
        Json j;
        j.boolean("ok", true)
            .num("family", link().Family)
            .str("name", identity().name)
            .raw("parameters", Json::array(items));
        emit(std::move(j));
    } else {
        for (const auto& p : params) {
            std::string name = p.name;
            name.resize(std::max<std::size_t>(name.size() + 1, 13), ' ');
            say(name + PlainText(panel(), p));
        }
    }
    return kDone;
}

int Session::set() {
    if (!waitForServo(o_.waitTicks)) return fail(kNoDevice, "no servo found on the adapter");
    Outcome out =
        operate([this] { programmer_->imgReadClick(false); }, "Success read parameter!", "Read");
    if (!out.ok()) return fail(out);

    // Every change goes through the panel as a user's change would; the first one the panel
    // does not take stops the command before anything is written.
    std::vector<const PlainParam*> changed;
    std::vector<std::string> notes;
    for (const auto& assignment : o_.args) {
        const auto eq = assignment.find('=');
        const std::string name = assignment.substr(0, eq);
        const std::string value = assignment.substr(eq + 1);
        const PlainParam* p = FindPlainParam(link().Family, name);
        if (!p) {
            std::string known;
            for (const auto& q : PlainParamsOf(link().Family))
                known += (known.empty() ? "" : ", ") + std::string(q.name);
            return fail(kBadInput, "no parameter " + name + " on " + who() + "; it has " + known);
        }
        const PlainSetOutcome r = SetPlain(panel(), *p, value);
        if (r.result == PlainSetResult::BadValue || r.result == PlainSetResult::Refused)
            return fail(kBadInput, r.why + "; nothing was written");
        if (r.result == PlainSetResult::Clamped && !o_.clamp)
            return fail(kBadInput, name + " " + value + " is out of range; the nearest value it " +
                                       "takes is " + PlainText(panel(), *p) +
                                       "; nothing was written (--clamp writes that)");
        if (r.result == PlainSetResult::Clamped) {
            note(r.why);
            notes.push_back(r.why);
        }
        changed.push_back(p);
    }
    out = operate([this] { programmer_->img5Click(false); }, "Success write parameter!", "Write");
    if (!out.ok()) return fail(out);
    if (o_.json) {
        std::vector<std::string> items;
        for (const PlainParam* p : changed)
            items.push_back(parameterJson(*p));
        Json j;
        j.boolean("ok", true)
            .num("family", link().Family)
            .str("name", identity().name)
            .raw("parameters", Json::array(items))
            .raw("notes", Json::strings(notes));
        emit(std::move(j));
    } else {
        for (const PlainParam* p : changed) {
            std::string name = p->name;
            name.resize(std::max<std::size_t>(name.size() + 1, 13), ' ');
            say(name + PlainText(panel(), *p));
        }
    }
    return kDone;
}

Outcome Session::flashAndFind(const std::string& file, std::string& firmware) {
    const bool identified = servoReady();
    // The panel offers UPF only to servos that take an update.
    if (identified && !panel().enabled(ctl::UpfButton).value_or(false))
        return failure(kRefused, "UPF is not offered for " + who());
    const std::size_t warningsBefore = dialogs_.warnings.size();
    dialogs_.openPath = file;
    // A servo left half-written has no firmware: a second Ctrl-C or a SIGTERM stops the update
    // only between frames, and the bootloader is left properly.
    if (host_.holdSignals) host_.holdSignals(true);
    programmer_->setUpdateStop([this] { return stopSignal() != 0; });
    Outcome out =
        operate([this] { programmer_->imgUPFClick(false); }, "Success Update!", "The update");
    programmer_->setUpdateStop({});
    if (host_.holdSignals) host_.holdSignals(false);
    updateStopped_ = !out.ok() && stopSignal() != 0;
    if (updateStopped_) return out;
    if (!out.ok()) {
        if (dialogs_.warnings.size() > warningsBefore && !o_.yes) {
            out.toPrint.insert(out.toPrint.begin(), dialogs_.warnings.back());
            out.toPrint.push_back("servoprog-cli: answered No to the warning; --yes answers Yes");
        }
        // Nothing answered at all: there is no servo behind the adapter.
        if (!identified && !out.errors.empty() && out.errors.front() == "Boot Version:ERROR!")
            out.exit = kNoDevice;
        return out;
    }
    // The poll finds the servo again and reads its identity with the new firmware.
    firmware.clear();
    if (waitForServo(o_.waitTicks)) firmware = identity().firmware;
    return {};
}

int Session::flash() {
    const std::string& file = o_.args[0];
    if (auto why = unreadable(file)) return fail(kBadInput, "cannot open " + file + ": " + *why);
    // A servo the poll cannot name is updated too, after the model warning.
    waitForServo(o_.waitTicks);
    std::string firmware;
    const Outcome out = flashAndFind(file, firmware);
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
    if (link().Family == family::F438 || ReadRegularFile(file, bytes, kImageSize) != 0 ||
        bytes.size() != kImageSize)
        return std::nullopt;
    const std::string stored = ServoNameFrom(&bytes[64]);
    // A file saved before anything filled the image's name bytes carries no name.
    if (stored.empty() || stored == link().ServoName) return std::nullopt;
    return stored;
}

int Session::updateStopped(int signal, const std::string& file) {
    const int exit = 128 + signal;
    const std::string text =
        std::string("the update was stopped by ") + (signal == SIGTERM ? "SIGTERM" : "Ctrl-C") +
        " after the frame under way, and the bootloader was left. The servo has no complete "
        "firmware now: only its bootloader answers, so its model cannot be read. Flash it "
        "again with: servoprog-cli flash " +
        file + " --yes";
    err_.line("servoprog-cli: " + text);
    if (o_.json) {
        Json j;
        j.boolean("ok", false).num("exit", exit).raw("errors", Json::strings({text}));
        emit(std::move(j));
    }
    return exit;
}

Outcome Session::writeAndVerify(const std::string& file) {
    dialogs_.openPath = file;
    Outcome out = operate([this] { programmer_->imgOpenClick(); }, nullptr, "Open");
    if (!out.ok()) return out;
    out = operate([this] { programmer_->img5Click(false); }, "Success write parameter!", "Write");
    if (!out.ok()) return out;
    const auto written = panelValues();
    // Read shows the servo's block afresh: it must show what was written.
    out = operate([this] { programmer_->imgReadClick(false); }, "Success read parameter!", "Read");
    if (!out.ok()) return out;
    const auto back = panelValues();
    std::string differ;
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
    while (waitForServo(-1)) {
        ++count;
        const std::string name = identity().name;
        const ServoFamily fam = link().Family;
        std::string firmware;
        const Outcome out = flashing ? flashAndFind(file, firmware) : writeAndVerify(file);
        if (flashing && updateStopped_) return updateStopped(stopSignal(), file);
        for (const auto& text : out.toPrint)
            err_.line(text);
        if (!out.ok()) {
            ++failed;
            if (firstFailure == kDone) firstFailure = out.exit;
        }
        if (o_.json) {
            Json j;
            j.num("servo", count).num("family", fam).str("name", name).boolean("ok", out.ok());
            if (flashing && out.ok()) j.str("firmware", firmware);
            if (!out.ok()) j.num("exit", out.exit).raw("errors", Json::strings(out.errors));
            say(j.text());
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
    else
        PrintDoctor(report, host.out);
    host.out << std::flush;
    return report.ready() ? kDone : kNoDevice;
}

} // namespace

int runCli(const std::vector<std::string>& args, CliHost& host) {
    Options o;
    if (auto error = parseArguments(args, o)) {
        host.err << "servoprog-cli: " << *error << "\n\n" << kUsage << std::flush;
        return kBadInput;
    }
    if (o.help) {
        host.out << kUsage << std::flush;
        return kDone;
    }
    // The parameter image belongs to one run of the program.
    sharedParamImage().fill(0);

    sim::RecordingClock counted;
    Clock& clock = o.simInstant ? static_cast<Clock&>(counted) : host.clock;
    std::unique_ptr<SimDriver> ownSim;
    std::unique_ptr<DeviceSource> hidapi;
    DeviceSource* source = nullptr;
    SimDriver* simDriver = nullptr;
    if (o.sim) {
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
        if (host.micros)
            micros = [&host] { return static_cast<std::int64_t>(host.micros()); };
        else if (o.simInstant)
            micros = [&counted] {
                std::int64_t ms = 0;
                for (int p : counted.pauses)
                    ms += p;
                return ms * 1000;
            };
        trace.emplace(std::move(micros));
    }
    int code = kDone;
    if (o.command == "doctor") {
        code = runDoctor(o, host, clock, simDriver, trace ? &*trace : nullptr);
    } else {
        std::optional<TracingSource> traced;
        if (trace) traced.emplace(*source, *trace);
        Session session(o, host, traced ? *traced : *source, clock);
        code = session.run();
    }
    if (trace) {
        std::string why;
        if (!trace->save(*o.trace, kVersionLine, &why)) {
            host.err << "servoprog-cli: cannot write the trace " << *o.trace << ": " << why << "\n"
                     << std::flush;
            if (code == kDone) code = kBadInput;
        }
    }
    return code;
}

} // namespace servo::cli
