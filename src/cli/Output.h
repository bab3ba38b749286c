// What a command comes to, as the command line reports it: exit codes, error texts and the
// small formats of its text output.
#pragma once

#include "base/Outcome.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "link/LinkState.h"

#include <string>
#include <vector>

namespace servo::cli {

// The exit code of what an operation of the core came to.
int exitOf(Outcome outcome);

struct Result {
    int exit = kDone;
    std::vector<std::string> errors;  // every error text
    std::vector<std::string> toPrint; // those not yet on standard error
    bool ok() const { return exit == kDone; }
};

// A failure the command line itself finds; its text names the program on standard error.
Result failure(int exit, const std::string& text);
// A failure as a JSON object: {"ok": false, "exit": N, "errors": [...]}.
Json failureJson(int exit, const std::vector<std::string>& errors);

// "YYYYMMDD-HHMMSS" as "YYYY-MM-DD HH:MM:SS".
std::string backupTime(const std::string& t);
std::string familyText(ServoFamily f);

// The exit code once the output is out: standard output that could not be written (a full
// disk, a closed pipe) fails the run, since its reader has not got the result.
int finished(CliHost& host, int code);

} // namespace servo::cli
