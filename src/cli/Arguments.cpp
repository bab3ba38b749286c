/*
 * Turns the command line into Options in two stages. First, CLI11 parses the words into
 * RawArguments and Options through defineOptions. Then parseArguments checks what CLI11 cannot.
 * defineOptions is the one definition used for parsing and, through Usage, for the help text that
 * HelpFormatter lays out with the command list and the closing notes. The checks run in a fixed
 * order: option values (file names, --wait, --sim-servos), then the command and its argument
 * count, then options that belong to one command. The first failed check returns its error text;
 * an empty result means Options is ready or help was asked for.
 */
#include "cli/Arguments.h"

#include "cli/Cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace servo::cli {

namespace {

// The --wait help text also says "default 3"; the two must agree.
constexpr double kDefaultWaitSeconds = 3;

// The commands, for the help text; their arguments are checked in parseArguments.
constexpr const char* kCommandHelp =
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
    "  doctor                  can the adapter be reached, and if not, why; exit 0 when ready\n";

// Printed after the option list as the help's footer. The 130 and 143 codes come from 128 plus the
// signal number in the update-stopped path.
constexpr const char* kMoreHelp =
    "parameters (show, set): travel, neutral, pwm-power, damping, sensitivity, soft-start,\n"
    "inversion, sr, lost-signal, overload, level1-pwm, level1-time, level2-pwm,\n"
    "level2-time, level3-pwm, level3-time; family 855: pwm-power, proptl, inversion\n"
    "\n"
    "Before write, set, default and flash change a servo, its parameters are saved to\n"
    "$XDG_DATA_HOME/servoprog/backups (~/.local/share/servoprog/backups).\n"
    "\n"
    "exit codes: 0 done, 1 the device or the servo refused, 2 bad arguments or file,\n"
    "3 no adapter or servo, 130/143 a firmware update stopped by Ctrl-C twice / SIGTERM\n";

// The help text: our usage line and commands, then the options as CLI11 lists them.
class HelpFormatter : public CLI::Formatter {
public:
    // A width of 26 lines the option descriptions up with the command descriptions in
    // kCommandHelp, whose names plus padding also fill 26 columns.
    HelpFormatter() { column_width(26); }
    // Replaces CLI11's generated usage line, so the help begins with the fixed usage line and the
    // command list.
    std::string make_usage(const CLI::App*, std::string) const override {
        return "usage: servoprog-cli [OPTIONS] COMMAND [ARGUMENTS]\n\n" + std::string(kCommandHelp);
    }
    // Returns nothing, so no description block is printed.
    std::string make_description(const CLI::App*) const override { return {}; }
    // The blank line keeps the notes apart from the last option group.
    std::string make_footer(const CLI::App*) const override {
        return "\n" + std::string(kMoreHelp);
    }
};

// What the options hold before they are checked.
struct RawArguments {
    // Every word that is not an option: the command first, then its arguments.
    std::vector<std::string> positional;
    // These are kept as given, so parseArguments can reject an empty or option-like file name and
    // a bad family list with its own messages.
    std::string out, trace, simServos;
    double waitSeconds = kDefaultWaitSeconds;
    // Only its negation is stored in Options, as SimOptions::adapter.
    bool noAdapter = false;
};

// The one definition of the options: for parsing and for the help.
void defineOptions(CLI::App& app, Options& o, RawArguments& raw) {
    // Both parsing and Usage call this, so the help always matches the options that are parsed.
    app.formatter(std::make_shared<HelpFormatter>());
    // -h or --help makes app.parse throw CLI::CallForHelp, which parseArguments turns into o.help.
    app.set_help_flag("-h,--help", "this text")->group("options");
    app.get_formatter()->label("OPTIONS", "OPTIONS");
    // Each flag refuses an attached value such as --json=false, so a flag is switched on only by
    // being present.
    auto flag = [&app](const char* name, bool& target, const char* help,
                       const char* group = "options") {
        return app.add_flag(name, target, help)->disable_flag_override()->group(group);
    };
    flag("--json", o.json, "machine-readable output on standard output");
    flag("-v,--verbose", o.verbose, "the program's log lines on standard error as they come");
    flag("--yes", o.yes, "answer Yes to the firmware-model warning");
    flag("--force", o.force, "write: also a file saved from a servo of another name");
    flag("--clamp", o.clamp, "set: a value out of range takes the nearest bound");
    // CLI11 reads this as a double; whether it is finite and in range is checked in
    // parseArguments.
    app.add_option("--wait", raw.waitSeconds, "how long to wait for a servo (default 3)")
        ->option_text("SECONDS")
        ->group("options");
    app.add_option("--out", raw.out, "read: the file to save to")
        ->option_text("FILE.svo")
        ->group("options");
    app.add_option("--trace", raw.trace, "write the reports exchanged with the adapter into FILE")
        ->option_text("FILE")
        ->group("options");
    flag("--sim", o.sim, "the simulated adapter with a family-850 servo in it");
    // The simulation options get a group of their own in the help.
    const char* sim = "with --sim";
    app.add_option("--sim-servos", raw.simServos,
                   "servo families plugged in turn (850,855,438,760), or none")
        ->option_text("LIST")
        ->group(sim);
    flag("--sim-no-adapter", raw.noAdapter, "no adapter is plugged in", sim);
    flag("--sim-unknown", o.simOptions.unknown,
         "the servos answer the poll with no family; only their bootloader answers", sim);
    flag("--sim-instant", o.simInstant, "pauses are counted, not waited (for tests)", sim);
    // An empty group name keeps the positional words out of the help's option list.
    app.add_option("command", raw.positional)->group("");
}

// Splits a comma-separated list and accepts only the four families the help names, each written
// exactly as its decimal number. "850,855" gives two entries. "0850", " 850", "850," and an empty
// text fail, because the number read back by atoi does not print as the item. "none" gives an
// empty list.
std::optional<std::vector<ServoFamily>> parseFamilies(const std::string& text) {
    std::vector<ServoFamily> out;
    if (text == "none") return out;
    std::size_t at = 0;
    // The loop runs once past the last comma so the final item is taken. For "850,855" the items
    // end at 3 and 7, then at becomes 8, past the size of 7.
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

std::string Usage() {
    Options o;
    RawArguments raw;
    CLI::App app{"", "servoprog-cli"};
    defineOptions(app, o, raw);
    return app.help();
}

std::optional<std::string> parseArguments(const std::vector<std::string>& argv, Options& o) {
    RawArguments raw;
    CLI::App app{"", "servoprog-cli"};
    defineOptions(app, o, raw);
    std::vector<std::string> reversed(argv.rbegin(), argv.rend()); // CLI11 takes them reversed
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        o.help = true;
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // CLI11's own text, such as for an unknown option or a missing option value.
        return std::string(e.what());
    }
    // An option counts as given even when its value is empty, so "--out ''" reaches the file-name
    // check and fails there.
    auto given = [&app](const char* name) { return app.get_option(name)->count() > 0; };
    const std::vector<std::string>& positional = raw.positional;
    const double waitSeconds = raw.waitSeconds;
    // An option after --out or --trace is no file name: "read --out --json" does not write a
    // file named "--json". A file whose name starts with "-" is given as ./-NAME.
    auto fileName = [](const std::string& v) { return !v.empty() && v[0] != '-'; };
    if (given("--out")) {
        if (!fileName(raw.out)) return std::string("--out needs a file name");
        o.out = raw.out;
    }
    if (given("--trace")) {
        if (!fileName(raw.trace)) return std::string("--trace needs a file name");
        o.trace = raw.trace;
    }
    // Rejects NaN, infinity, negative values and anything above 86400 seconds.
    if (!std::isfinite(waitSeconds) || waitSeconds < 0 || waitSeconds > 86400)
        return std::string("--wait needs a number of seconds");
    // "none" is valid here, yet it still counts below as a simulation option that needs --sim.
    if (given("--sim-servos")) {
        o.simOptions.servos = parseFamilies(raw.simServos);
        if (!o.simOptions.servos)
            return std::string("--sim-servos needs families such as 850,855,438, or none");
    }
    o.simOptions.adapter = !raw.noAdapter;
    // Any simulation option on its own needs --sim; this flag drives that check.
    o.simOptionGiven =
        given("--sim-servos") || raw.noAdapter || o.simOptions.unknown || o.simInstant;
    // The result is rounded up, so the wait is never shorter than asked. --wait 0 gives 0 ticks,
    // which waitForServo treats as a single look at the link without ticking.
    o.waitTicks = static_cast<int>(std::ceil(waitSeconds * 1000 / kPollPeriodMs));
    if (o.help) return std::nullopt;
    if (o.simOptionGiven && !o.sim) return std::string("the --sim-... options need --sim");
    // This is checked after the option values, so a bad option value is reported even when no
    // command is given.
    if (positional.empty()) return std::string("no command given");
    o.command = positional.front();
    o.args.assign(positional.begin() + 1, positional.end());

    const std::string& c = o.command;
    // Gives the error text for a command that takes exactly n arguments; "info x" gives "info
    // takes no arguments".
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
        // Each NAME=VALUE needs an '=' after at least one character. An empty value passes here
        // and is judged later against the parameter. When several are bad, the last one's text is
        // reported.
        for (const auto& a : o.args)
            if (a.find('=') == std::string::npos || a.front() == '=')
                error = "set takes NAME=VALUE..., not \"" + a + "\"";
    } else if (c == "each") {
        if (o.args.size() != 2 || (o.args[0] != "write" && o.args[0] != "flash"))
            error = "each takes write FILE.svo or flash FILE.sfw";
    } else {
        error = "unknown command " + c;
    }
    // The command's arguments must be valid before the checks below, which read o.args[0] for
    // each.
    if (error) return error;
    if (c == "read" && !o.out) return std::string("read needs --out FILE.svo");
    if (c != "read" && o.out) return std::string("--out belongs to read");
    // --yes answers the firmware-model warning, so only flash and each flash take it.
    if (o.yes && c != "flash" && !(c == "each" && o.args[0] == "flash"))
        return std::string("--yes belongs to flash");
    if (o.force && c != "write") return std::string("--force belongs to write");
    if (o.clamp && c != "set") return std::string("--clamp belongs to set");
    return std::nullopt;
}

} // namespace servo::cli
