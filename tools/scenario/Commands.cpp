/*
 * Reads and checks the words that follow a command's name in a scenario line. Each accessor checks
 * the form it expects: a quoted text, a bounded integer, a count, yes or no, or hex bytes. On a
 * misuse it throws a Failure marked as a script error, carrying the command's usage. fail()
 * instead throws a Failure that is left as a failed expectation.
 */
#include "Commands.h"

namespace servo::scenario {

// Builds a two-line message with "found" lined up under "expected". The expectation flag keeps its
// default of true.
void fail(const std::string& expected, const std::string& found) {
    throw Failure{"expected " + expected + "\n  found    " + found};
}

// skip_ is the number of words in the command's name, so index 0 is the first word after the name.
Args::Args(const Line& line, const Command& command, std::size_t nameWords)
    : line_(line), command_(command), skip_(nameWords) {}

void Args::bad(const std::string& why) const {
    std::string usage = std::string(command_.name);
    if (!command_.usage.empty()) usage += " " + std::string(command_.usage);
    // `false` marks an error in the script. With an empty `why`, the message is only the usage
    // line.
    throw Failure{(why.empty() ? std::string() : why + "\n  ") + "usage: " + usage, false};
}

void Args::needSize(std::size_t min, std::size_t max) const {
    if (size() < min) bad("too few words");
    // Too many words names the first extra one, word(max).
    if (size() > max) bad("unexpected " + quote(word(max).text));
}

const std::string& Args::text(std::size_t i) const {
    if (!quoted(i))
        bad(i < size() ? "a text is written in quotes: " + word(i).text : "a text is missing");
    return word(i).text;
}

long long Args::integer(std::size_t i, long long min, long long max) const {
    if (i >= size()) bad("a number is missing");
    auto n = parseInt(word(i).text);
    // A quoted word is rejected even when its text is a valid number.
    if (!n || word(i).quoted) bad("not a number: " + word(i).text);
    if (*n < min || *n > max)
        bad(word(i).text + " is out of range " + std::to_string(min) + " to " +
            std::to_string(max));
    return *n;
}

int Args::count(std::size_t i, int fallback) const {
    if (i >= size()) return fallback;
    // Negative numbers are rejected. An absent word returns `fallback` without a check.
    return static_cast<int>(integer(i, 0, std::numeric_limits<int>::max()));
}

bool Args::yesNo(std::size_t i) const {
    if (is(i, "yes")) return true;
    if (is(i, "no")) return false;
    bad("expected yes or no");
}

// Parses every word from `from` to the end of the line. The size error reads, for example, "16"
// when min equals max, "at least 1" when max is unbounded, and "1 to 64" otherwise.
std::vector<std::uint8_t> Args::hex(std::size_t from, std::size_t min, std::size_t max) const {
    auto bytes = parseHex(line_.words, skip_ + from);
    if (!bytes) bad("hex bytes are pairs of hex digits: 03 01 01 0A or 0301010A");
    if (bytes->size() < min || bytes->size() > max) {
        const std::string range = min == max ? std::to_string(min)
                                  : max == std::numeric_limits<std::size_t>::max()
                                      ? "at least " + std::to_string(min)
                                      : std::to_string(min) + " to " + std::to_string(max);
        bad(range + " hex bytes expected, " + std::to_string(bytes->size()) + " given");
    }
    return *bytes;
}

} // namespace servo::scenario
