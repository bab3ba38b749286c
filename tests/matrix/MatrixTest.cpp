// The fault matrix: every cell of every operation in faults.matrix, expanded into a scenario and
// run by the scenario runner against the real window. SERVO_MATRIX_DUMP=FOLDER also writes each
// cell's scenario there, to replay it with `servoscn --trace`.
#include "Runner.h"
#include "matrix/FaultMatrix.h"
#include "matrix/RunnerApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace servo::matrix;

// The parsed table, and the message when reading or parsing failed; error stays empty on success.
struct Loaded {
    Table table;
    std::string error;
};

const Loaded& loaded() {
    // The table file is read and parsed once, on first use, and shared by the parameter list and
    // every test.
    static const Loaded l = [] {
        Loaded r;
        std::ifstream in(SERVO_MATRIX_FILE);
        if (!in) {
            r.error = std::string("cannot read ") + SERVO_MATRIX_FILE;
            return r;
        }
        // On a parse failure parseTable has already written r.error, and the table stays empty.
        if (auto t = parseTable(in, r.error)) r.table = std::move(*t);
        return r;
    }();
    return l;
}

std::vector<std::string> operationNames() {
    std::vector<std::string> names;
    for (const auto& op : loaded().table.operations)
        names.push_back(op.name);
    // With no operations, for example after a failed parse, one placeholder keeps the suite
    // instantiated. EveryCellHolds then runs and reports the load error instead of the suite
    // having no tests.
    if (names.empty()) names.push_back("table");
    return names;
}

// Prefixes each script line with its 1-based number and a tab, for the failure message.
std::string numbered(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    int n = 0;
    for (std::string line; std::getline(in, line);)
        out << ++n << "\t" << line << "\n";
    return out.str();
}

// Returns the parse error as the only entry when parsing fails; otherwise returns the coverage
// problems of every operation.
std::vector<std::string> problemsOf(const std::string& text) {
    std::istringstream in(text);
    std::string error;
    auto t = parseTable(in, error);
    if (!t) return {error};
    std::vector<std::string> problems;
    for (const auto& op : t->operations)
        expand(*t, op, problems);
    return problems;
}

// The coverage check itself: a cell without a case and a cell with two are reported, and so
// are cases for reports or file faults the operation does not have; a table that covers every
// cell once has no problem.
TEST(FaultMatrixTable, EveryCellNeedsExactlyOneCase) {
    const std::string head = "operation op\n"
                             "  act click default\n"
                             "  report 04 5A\n"
                             "  files missing\n"
                             "  case ok\n"
                             "  case file missing\n";
    // With one report and one file, "1 any" completes the coverage of all 8 cells.
    EXPECT_TRUE(problemsOf(head + "  case 1 any\n").empty());

    // Five kinds leave unplug at report 1 without a case.
    auto p = problemsOf(head + "  case 1 write read refuse error hang\n");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], "op: cell \"fault at 1 unplug\" is covered by 0 cases");

    // "any" already includes hang, so a second case for it covers that cell twice.
    p = problemsOf(head + "  case 1 any\n  case 1 hang\n");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], "op: cell \"fault at 1 hang\" is covered by 2 cases");

    p = problemsOf(head + "  case 1 any\n  case ok\n");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], "op: cell \"ok\" is covered by 2 cases");

    EXPECT_EQ(problemsOf(head + "  case 2 any\n").at(0),
              "line 7: reports 2 are not among the operation's 1");
    EXPECT_EQ(problemsOf(head + "  case file lost\n").at(0),
              "line 7: file fault lost is not in the operation's files");
}

// What a cell's scenario says: the reports before the fault, the faulty one unless it never
// reached the adapter, the case's `then`; the pane; the flags with the unplug defaults.
TEST(FaultMatrixTable, CellScenarioListsReportsPaneAndFlags) {
    std::istringstream in("unplugged timer off\n"
                          "operation op\n"
                          "  setup adapter plug\n"
                          "  act click read\n"
                          "  report 04 8A\n"
                          "  report 04 CD\n"
                          "  pane \"Adapter plug-in!\"\n"
                          "  flag timer on\n"
                          "  flag Family 850\n"
                          "  case ok\n"
                          "  case 1 any\n"
                          "    lines \"Error 02\"\n"
                          "    then 04 83\n"
                          "    flag Family 0\n"
                          "  case 2 any\n"
                          "    then rest\n");
    std::string error;
    auto t = parseTable(in, error);
    ASSERT_TRUE(t) << error;
    std::vector<std::string> problems;
    const auto cells = expand(*t, t->operations[0], problems);
    EXPECT_TRUE(problems.empty());
    // One ok cell plus 2 reports times 6 kinds, with no file faults.
    ASSERT_EQ(cells.size(), 13u);
    // Index 2 is report 1's second kind, read, after ok and write.
    EXPECT_EQ(cells[2].name, "fault at 1 read");
    // A read fault still reaches the adapter, so 04 8A is expected before the case's then line.
    // The pane joins the operation's text and the case's lines, and the case's Family 0 replaces
    // the operation's 850 in place.
    EXPECT_EQ(cells[2].script, "# op: fault at 1 read\n"
                               "adapter plug\n"
                               "forget sent\n"
                               "fault at 1 read\n"
                               "click read\n"
                               "expect sent 04 8A\n"
                               "expect sent 04 83\n"
                               "expect sent none\n"
                               "expect pane \"Adapter plug-in!\" \"Error 02\"\n"
                               "expect timer on\n"
                               "expect state Family 0\n"
                               "expect notice none\n"
                               "expect answers none\n");
    // For unplug the faulty report is not expected, and the table's unplugged timer flag turns the
    // operation's on into off.
    EXPECT_EQ(cells[6].name, "fault at 1 unplug");
    EXPECT_NE(cells[6].script.find("click read\nexpect sent 04 83\nexpect sent none\n"),
              std::string::npos);
    EXPECT_NE(cells[6].script.find("expect timer off\n"), std::string::npos);
}

class FaultMatrix : public ::testing::TestWithParam<std::string> {
protected:
    // The runner's window needs a QApplication, created once before any cell runs.
    static void SetUpTestSuite() { servo::testing::ensureRunnerApp(); }
};

TEST_P(FaultMatrix, EveryCellHolds) {
    // With a placeholder or unknown name, this assertion or the next one fails when the table did
    // not load.
    ASSERT_TRUE(loaded().error.empty()) << SERVO_MATRIX_FILE << ": " << loaded().error;
    const auto& ops = loaded().table.operations;
    const auto op = std::find_if(ops.begin(), ops.end(),
                                 [](const Operation& o) { return o.name == GetParam(); });
    ASSERT_NE(op, ops.end());

    std::vector<std::string> problems;
    const std::vector<Cell> cells = expand(loaded().table, *op, problems);
    // Coverage problems fail the test but do not stop the covered cells from running.
    for (const auto& p : problems)
        ADD_FAILURE() << p;

    const char* dump = std::getenv("SERVO_MATRIX_DUMP");
    for (const Cell& cell : cells) {
        const std::string name = op->name + ": " + cell.name;
        if (dump) {
            // Spaces become dashes, so cell "fault at 1 read" of op is written as
            // op.fault-at-1-read.scn.
            std::string file = op->name + "." + cell.name + ".scn";
            std::replace(file.begin(), file.end(), ' ', '-');
            std::filesystem::create_directories(dump);
            std::ofstream(std::filesystem::path(dump) / file) << cell.script;
        }
        servo::scenario::Runner runner(false);
        std::istringstream in(cell.script);
        std::ostringstream report;
        // run must return 0; a failure shows the runner's report followed by the numbered script.
        EXPECT_EQ(runner.run(in, "cell", report), 0) << name << "\n"
                                                     << report.str() << numbered(cell.script);
    }
    std::cout << op->name << ": " << cells.size() << " cells: " << op->reports.size()
              << " report(s) x " << kKinds.size() << " fault kinds, " << op->files.size()
              << " file fault(s), the run without a fault\n";
}

// gtest parameter names may only hold letters, digits and underscores, so dashes in operation
// names become underscores.
INSTANTIATE_TEST_SUITE_P(Operations, FaultMatrix, ::testing::ValuesIn(operationNames()),
                         [](const ::testing::TestParamInfo<std::string>& operation) {
                             std::string n = operation.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
