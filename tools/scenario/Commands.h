// The commands of the scenario language, as tables of rows: the words that name a command,
// its usage and its handler. The world and the user's hand are in WorldCommands.cpp, the
// expectations (and the `forget` commands that go with them) in Expectations.cpp. The runner
// dispatches through the tables, and script errors and `servoscn --help` show the same usage.
//
// To add a command: write a handler `void name(Scene& s, const Args& a)` beside the others in
// the file of its kind and add a row {"NAME WORDS", "USAGE", handler} to that file's table.
// A name is one to three words; the longest name that matches the line's first words wins,
// so "answer exit" can stand beside "answer open". `a[i]` is the i-th word after the name;
// `a.bad(why)` reports an error in the script with the usage, `fail(expected, found)` an
// expectation that does not hold.
#pragma once

#include "Script.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace servo::scenario {

class Scene;
struct Command;

// Thrown by a command: `expectation` false for an error in the script itself.
struct Failure {
    std::string message;
    bool expectation = true;
};

// An expectation that does not hold: what was expected and what was found.
[[noreturn]] void fail(const std::string& expected, const std::string& found);

// The words of a line after the command's name.
class Args {
public:
    Args(const Line& line, const Command& command, std::size_t nameWords);

    std::size_t size() const { return line_.words.size() - skip_; }
    const Word& word(std::size_t i) const { return line_.words.at(skip_ + i); }
    const std::string& operator[](std::size_t i) const { return word(i).text; }
    bool quoted(std::size_t i) const { return i < size() && word(i).quoted; }
    // Word i is this keyword (unquoted).
    bool is(std::size_t i, std::string_view keyword) const {
        return i < size() && !word(i).quoted && word(i).text == keyword;
    }

    // An error in the script: `why`, then the command's usage.
    [[noreturn]] void bad(const std::string& why = {}) const;
    // Between `min` and `max` words, else an error in the script.
    void needSize(std::size_t min, std::size_t max) const;
    void needSize(std::size_t n) const { needSize(n, n); }

    // Word i as a quoted text.
    const std::string& text(std::size_t i) const;
    // An integer (decimal, or hexadecimal with 0x) within [min, max].
    long long integer(std::size_t i, long long min = std::numeric_limits<long long>::min(),
                      long long max = std::numeric_limits<long long>::max()) const;
    // A count of zero or more; `fallback` when the word is absent.
    int count(std::size_t i, int fallback) const;
    bool yesNo(std::size_t i) const;
    // Hex bytes from word `from` to the end: between `min` and `max` of them.
    std::vector<std::uint8_t> hex(std::size_t from, std::size_t min = 1,
                                  std::size_t max = std::numeric_limits<std::size_t>::max()) const;

    const Line& line() const { return line_; }

private:
    const Line& line_;
    const Command& command_;
    std::size_t skip_;
};

using Handler = void (*)(Scene&, const Args&);

struct Command {
    std::string_view name;  // the words that select it: "tick", "servo nack", "expect servo block"
    std::string_view usage; // what follows the name
    Handler run;
};

std::span<const Command> worldCommands();
std::span<const Command> expectations();

} // namespace servo::scenario
