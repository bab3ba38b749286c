#include "Runner.h"

#include "Commands.h"

#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

namespace servo::scenario {
namespace {

constexpr std::size_t kMaxNameWords = 3;

// Every command by its name, from both tables.
const std::map<std::string, const Command*, std::less<>>& commandsByName() {
    static const auto table = [] {
        std::map<std::string, const Command*, std::less<>> t;
        for (auto part : {worldCommands(), expectations()})
            for (const Command& c : part)
                if (!t.emplace(std::string(c.name), &c).second)
                    throw std::logic_error("two runner commands named " + std::string(c.name));
        return t;
    }();
    return table;
}

// The first `n` words of the line joined by blanks; empty when one of them is quoted.
std::string nameOf(const Line& line, std::size_t n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) {
        if (line.words[i].quoted) return {};
        name += (i ? " " : "") + line.words[i].text;
    }
    return name;
}

} // namespace

Runner::Runner(bool trace) : scene_(trace) {}

std::string Runner::commandList() {
    std::string out;
    for (auto part : {worldCommands(), expectations()})
        for (const Command& c : part)
            out += "  " + std::string(c.name) + (c.usage.empty() ? "" : " ") +
                   std::string(c.usage) + "\n";
    return out;
}

int Runner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return 2;
    }
    return run(in, path, std::cerr);
}

int Runner::run(std::istream& in, const std::string& name, std::ostream& err) {
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (isComment(text)) continue;
        Line line;
        line.number = number;
        if (auto why = splitLine(text, line.words)) {
            err << name << ":" << number << ": " << text << "\n  " << *why << "\n";
            return 2;
        }
        if (line.words.empty()) continue;
        if (scene_.trace) std::cout << name << ":" << number << ": " << text << "\n";
        std::string report;
        if (const int code = runLine(line, report)) {
            std::cout.flush();
            err << name << ":" << number << ": " << text << "\n  " << report << "\n";
            return code;
        }
    }
    return 0;
}

int Runner::step(const std::string& text, std::string& report) {
    if (isComment(text)) return 0;
    Line line;
    if (auto why = splitLine(text, line.words)) {
        report = *why;
        return 2;
    }
    if (line.words.empty()) return 0;
    if (scene_.trace) std::cout << text << "\n";
    return runLine(line, report);
}

int Runner::runLine(const Line& line, std::string& report) {
    ScriptedDialogs& dialogs = scene_.dialogs;
    try {
        execute(line);
        // Device events that waited for the handler are delivered once it has returned.
        scene_.world.deliverEvents();
        if (dialogs.error) {
            std::string why = *dialogs.error;
            dialogs.error.reset();
            throw Failure{why};
        }
    } catch (const Failure& f) {
        dialogs.error.reset();
        report = f.message;
        return f.expectation ? 1 : 2;
    }
    return 0;
}

void Runner::execute(const Line& line) {
    const auto& table = commandsByName();
    // The longest name that the line's first words spell.
    for (std::size_t n = std::min(kMaxNameWords, line.words.size()); n > 0; --n) {
        auto it = table.find(nameOf(line, n));
        if (it != table.end()) {
            const Command& command = *it->second;
            command.run(scene_, Args(line, command, n));
            return;
        }
    }
    // Not a command: its first word may still begin some, which the report then names.
    const std::string& head = line.words[0].text;
    std::string known;
    for (const auto& [name, command] : table)
        if (name.starts_with(head + " ")) known += " " + name.substr(head.size() + 1);
    const std::string shown =
        known.empty() || line.words.size() < 2 ? head : head + " " + line.words[1].text;
    throw Failure{"unknown command: " + shown +
                      (known.empty() ? "" : "\n  " + head + " takes:" + known),
                  false};
}

} // namespace servo::scenario
