// The command line's arguments: the options and the command, checked before anything runs.
#pragma once

#include "cli/SimDriver.h"
#include "link/Poll.h"

#include <optional>
#include <string>
#include <vector>

namespace servo::cli {

// The poll timer's period: one tick per period while a command waits.
constexpr int kPollPeriodMs = ServoPoll::kIntervalMs;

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

// Fills the options; an error text for bad arguments.
std::optional<std::string> parseArguments(const std::vector<std::string>& argv, Options& o);

} // namespace servo::cli
