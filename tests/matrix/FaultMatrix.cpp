/*
 * Parses the fault-matrix table text into operations and their cases, then expands each operation
 * into named cells, each with a generated scenario script. parseTable reads line by line and keeps
 * pointers to the operation and case being filled, so keys after a `case` line belong to that
 * case. parseCase checks each case against the reports and files declared so far, which is why
 * those keys must come before the operation's cases. expand lists the ok cell, every report
 * crossed with every fault kind, and every file fault. For each cell it asks covers which cases
 * match and hands the single match to script, which writes the scenario text.
 */
#include "matrix/FaultMatrix.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <sstream>

namespace servo::matrix {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so lines from CRLF input lose their
// trailing return; an all-blank string becomes empty.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The first word and the rest of a line, both trimmed.
std::pair<std::string, std::string> headAndRest(const std::string& text) {
    const std::string t = trim(text);
    // Splits at the first space or tab; a one-word line yields that word and an empty rest.
    const auto gap = t.find_first_of(" \t");
    if (gap == std::string::npos) return {t, {}};
    return {t.substr(0, gap), trim(t.substr(gap))};
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Accepts only a whole decimal int. "12" gives 12, while "", "1x", "+1" and out-of-range values
// give nothing, because from_chars must consume every character without error.
std::optional<int> number(const std::string& text) {
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

bool knownKind(const std::string& k) {
    return std::find(kKinds.begin(), kKinds.end(), k) != kKinds.end();
}

// "case ok", "case file NAME", "case N[-M] KIND...|any"; empty with `why` otherwise.
std::optional<Case> parseCase(const std::string& rest, const Operation& op, std::string& why) {
    Case c;
    const auto w = words(rest);
    if (w.size() == 1 && w[0] == "ok") return c;
    if (w.size() == 2 && w[0] == "file") {
        // File cases are checked against the files declared so far, so `files` must precede any
        // `case file`.
        if (std::find(op.files.begin(), op.files.end(), w[1]) == op.files.end()) {
            why = "file fault " + w[1] + " is not in the operation's files";
            return std::nullopt;
        }
        c.type = Case::Type::File;
        c.file = w[1];
        return c;
    }
    if (w.size() < 2) {
        why = "case takes: ok, file NAME, or N[-M] KIND...|any";
        return std::nullopt;
    }
    c.type = Case::Type::Report;
    // Without a dash, substr(0, npos) takes the whole word and from also serves as to. "2-3" gives
    // 2 and 3; "-1" and "3-" fail because one side is empty.
    const auto dash = w[0].find('-');
    const auto from = number(w[0].substr(0, dash));
    const auto to = dash == std::string::npos ? from : number(w[0].substr(dash + 1));
    const int reports = static_cast<int>(op.reports.size());
    // The range must be ascending and lie within 1 to the number of reports declared so far. With
    // one report, "case 2 any" fails here.
    if (!from || !to || *from < 1 || *to < *from || *to > reports) {
        why = "reports " + w[0] + " are not among the operation's " + std::to_string(reports);
        return std::nullopt;
    }
    c.from = *from;
    c.to = *to;
    for (std::size_t i = 1; i < w.size(); ++i) {
        // "any" adds all six kinds; naming a kind twice is harmless because kinds is a set.
        if (w[i] == "any") {
            c.kinds.insert(kKinds.begin(), kKinds.end());
        } else if (knownKind(w[i])) {
            c.kinds.insert(w[i]);
        } else {
            why = "unknown fault kind " + w[i];
            return std::nullopt;
        }
    }
    return c;
}

// Types must match. An Ok case covers the ok cell, a File case the file fault of the same name,
// and a Report case each listed kind at every report from `from` to `to` inclusive.
bool covers(const Case& c, Case::Type type, int report, const std::string& what) {
    if (c.type != type) return false;
    switch (type) {
    case Case::Type::Ok:
        return true;
    case Case::Type::File:
        return c.file == what;
    case Case::Type::Report:
        return report >= c.from && report <= c.to && c.kinds.count(what) > 0;
    }
    return false;
}

// Replaces the value of a flag already present, keeping its position, and appends new names at the
// end, so output keeps the operation's flag order first.
void overlay(std::vector<Flag>& flags, const std::vector<Flag>& over) {
    for (const Flag& o : over) {
        // A plain variable, not a structured binding: lambdas capture those from C++20 only
        // in newer compilers (clang 16).
        auto it = std::find_if(flags.begin(), flags.end(),
                               [&](const Flag& f) { return f.first == o.first; });
        if (it != flags.end())
            it->second = o.second;
        else
            flags.push_back(o);
    }
}

// Emits, in order: a header comment, the setup, "forget sent", the case's given lines, the fault
// (report cells only), the act lines, then the expectations.
std::string script(const Table& table, const Operation& op, const Case& c, int report,
                   const std::string& kind, const std::string& cellName) {
    std::ostringstream s;
    s << "# " << op.name << ": " << cellName << "\n";
    for (const auto& l : op.setup)
        s << l << "\n";
    s << "forget sent\n";
    for (const auto& l : c.given)
        s << l << "\n";
    if (c.type == Case::Type::Report) s << "fault at " << report << " " << kind << "\n";
    for (const auto& l : op.act)
        s << l << "\n";

    std::vector<std::string> sent;
    if (c.type == Case::Type::Report) {
        // Take report 2 of reports A, B, C. A was sent before the fault. B is expected too unless
        // the kind is write or unplug. Then C follows for `then rest`; otherwise the case's own
        // then lines follow.
        sent.assign(op.reports.begin(), op.reports.begin() + (report - 1));
        if (kind != "write" && kind != "unplug") sent.push_back(op.reports[report - 1]);
        if (c.thenRest)
            sent.insert(sent.end(), op.reports.begin() + report, op.reports.end());
        else
            sent.insert(sent.end(), c.then.begin(), c.then.end());
    } else {
        // Ok and File cases expect exactly their sent lines once any were given (an empty list
        // after "sent none"); otherwise they expect every report.
        sent = c.sentGiven ? c.sent : op.reports;
    }
    for (const auto& r : sent)
        s << "expect sent " << r << "\n";
    // The closing "expect sent none" means nothing beyond the listed reports may be sent.
    s << "expect sent none\n";

    // A case's own pane replaces the operation's; otherwise the case's lines are appended to the
    // operation's pane. An empty result writes no pane expectation.
    const std::string pane = c.hasPane ? c.pane : trim(op.pane + " " + c.lines);
    if (!pane.empty()) s << "expect pane " << pane << "\n";

    // Flags layer in three steps: the operation's, then the table's unplugged defaults (unplug
    // cells only), then the case's, so a case flag wins over both.
    std::vector<Flag> flags = op.flags;
    if (kind == "unplug") overlay(flags, table.unplugged);
    overlay(flags, c.flags);
    for (const auto& [name, value] : flags) {
        if (name == "timer")
            s << "expect timer " << value << "\n";
        else
            s << "expect state " << name << " " << value << "\n";
    }
    for (const auto& l : c.expects)
        s << l << "\n";
    s << "expect notice none\n";
    s << "expect answers none\n";
    return s.str();
}

} // namespace

std::optional<Table> parseTable(std::istream& in, std::string& error) {
    Table table;
    // op and current always point at the last element of their vectors and are re-taken after
    // every push, so growth of a vector never leaves them dangling.
    Operation* op = nullptr;
    Case* current = nullptr;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    for (std::string text; std::getline(in, text);) {
        ++number;
        const auto [key, rest] = headAndRest(text);
        // Blank lines and lines whose first word starts with # are skipped but still counted.
        if (key.empty() || key[0] == '#') continue;
        if (key == "operation") {
            if (rest.empty() || words(rest).size() != 1) return fail("operation takes a name");
            table.operations.emplace_back();
            op = &table.operations.back();
            op->name = rest;
            current = nullptr;
            continue;
        }
        if (key == "unplugged" || key == "flag") {
            const auto [name, value] = headAndRest(rest);
            if (name.empty() || value.empty()) return fail(key + " takes NAME VALUE");
            if (key == "unplugged") {
                // unplugged flags belong to the table and are only accepted before the first
                // operation line.
                if (op) return fail("unplugged comes before the first operation");
                table.unplugged.emplace_back(name, value);
            } else if (current) {
                current->flags.emplace_back(name, value);
            } else if (op) {
                op->flags.emplace_back(name, value);
            } else {
                return fail("flag outside an operation");
            }
            continue;
        }
        if (!op) return fail("`" + key + "` outside an operation");
        if (key == "case") {
            std::string why;
            auto c = parseCase(rest, *op, why);
            if (!c) return fail(why);
            op->cases.push_back(std::move(*c));
            current = &op->cases.back();
            continue;
        }
        // Operation keys are only read before the operation's first case; after it the same words
        // are case keys or errors. files replaces any earlier list, while report lines accumulate
        // in order and are numbered from 1.
        if (!current) {
            if (key == "setup")
                op->setup.push_back(rest);
            else if (key == "act")
                op->act.push_back(rest);
            else if (key == "report")
                op->reports.push_back(rest);
            else if (key == "files")
                op->files = words(rest);
            else if (key == "pane")
                op->pane = rest;
            else
                return fail("unknown operation key `" + key + "`");
            continue;
        }
        if (key == "given") {
            current->given.push_back(rest);
        } else if (key == "lines") {
            current->lines = trim(current->lines + " " + rest);
        } else if (key == "pane") {
            current->pane = rest;
            current->hasPane = true;
        } else if (key == "then") {
            // Only report cases take then; `then rest` selects the operation's remaining reports
            // instead of listed ones.
            if (current->type != Case::Type::Report) return fail("then belongs to fault cases");
            if (rest == "rest")
                current->thenRest = true;
            else
                current->then.push_back(rest);
        } else if (key == "sent") {
            if (current->type == Case::Type::Report) return fail("fault cases say then, not sent");
            current->sentGiven = true;
            // "sent none" records that the list was given without adding to it, so the cell
            // expects no reports.
            if (rest != "none") current->sent.push_back(rest);
        } else if (key == "expect") {
            // The whole trimmed line, keyword included, is copied into the scenario as written.
            current->expects.push_back(trim(text));
        } else {
            return fail("unknown case key `" + key + "`");
        }
    }
    return table;
}

std::vector<Cell> expand(const Table& table, const Operation& op,
                         std::vector<std::string>& problems) {
    std::vector<Cell> cells;
    // Counts the cases covering one cell. Zero or several are recorded in problems and the cell is
    // left out; otherwise the first match's script is generated. kind is passed only for report
    // cells.
    auto cell = [&](Case::Type type, int report, const std::string& what, std::string name) {
        const Case* match = nullptr;
        int matches = 0;
        for (const Case& c : op.cases) {
            if (!covers(c, type, report, what)) continue;
            if (!match) match = &c;
            ++matches;
        }
        if (matches != 1) {
            problems.push_back(op.name + ": cell \"" + name + "\" is covered by " +
                               std::to_string(matches) + " cases");
            return;
        }
        const std::string kind = type == Case::Type::Report ? what : std::string();
        cells.push_back({name, script(table, op, *match, report, kind, name)});
    };
    // Cell order is ok, then each report in turn with the kinds in kKinds order, then the file
    // faults. One report and one file give 1 + 6 + 1 = 8 cells.
    cell(Case::Type::Ok, 0, {}, "ok");
    for (int r = 1; r <= static_cast<int>(op.reports.size()); ++r)
        for (const char* kind : kKinds)
            cell(Case::Type::Report, r, kind, "fault at " + std::to_string(r) + " " + kind);
    for (const auto& f : op.files)
        cell(Case::Type::File, 0, f, "file " + f);
    return cells;
}

} // namespace servo::matrix
