#include "cli/Arguments.h"

#include "cli/Cli.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

constexpr double kDefaultWaitSeconds = 3;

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

} // namespace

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
        // The next argument, unless it is an option: "read --out --json" names no file
        // "--json". A file name that starts with "-" is given as --out=-NAME.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argv.size() && (argv[i + 1].size() < 2 || argv[i + 1][0] != '-'))
                return argv[++i];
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

} // namespace servo::cli
