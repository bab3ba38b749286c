// The fault matrix table (faults.matrix): operations, the reports they write, and the cases that
// say what must follow each fault. Expanding an operation gives one scenario per cell: every
// report times every fault kind, its file faults, and the run where nothing fails.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace servo::matrix {

// The fault kinds, as the runner's `fault at N KIND` spells them.
inline constexpr std::array<const char*, 6> kKinds = {"write", "read", "refuse",
                                                      "error", "hang", "unplug"};

// A flag and its value as written (`Family 850`, `ServoName "SRV850  "`, `timer on`).
using Flag = std::pair<std::string, std::string>;

struct Case {
    enum class Type { Ok, Report, File };
    Type type = Type::Ok;
    int from = 0, to = 0;        // Report: the reports it covers, counted from 1
    std::set<std::string> kinds; // Report: the kinds it covers
    std::string file;            // File: the fault's name
    std::vector<std::string> given;
    std::string lines; // quoted lines the operation adds, as written
    std::string pane;  // the whole pane instead, as written
    bool hasPane = false;
    std::vector<std::string> then; // reports after the faulty one
    bool thenRest = false;
    std::vector<std::string> sent; // Ok and File: the reports written
    bool sentGiven = false;
    std::vector<Flag> flags;
    std::vector<std::string> expects;
};

struct Operation {
    std::string name;
    std::vector<std::string> setup, act, reports, files;
    std::string pane;
    std::vector<Flag> flags;
    std::vector<Case> cases;
};

struct Table {
    std::vector<Flag> unplugged; // flags every unplug cell leaves
    std::vector<Operation> operations;
};

// Reads a table; empty with `error` ("line N: why") when it is malformed.
std::optional<Table> parseTable(std::istream& in, std::string& error);

struct Cell {
    std::string name;   // "ok", "fault at 2 refuse", "file missing"
    std::string script; // the scenario that checks it
};

// The cells of an operation with their scenarios. `problems` lists every cell that no case or
// more than one case covers. (Every case covers a cell: the parser refuses reports and file
// faults the operation does not have.)
std::vector<Cell> expand(const Table& table, const Operation& op,
                         std::vector<std::string>& problems);

} // namespace servo::matrix
