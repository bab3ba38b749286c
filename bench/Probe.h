// What the benchmark reads about its own process and the machine: a monotonic clock shared
// with child processes, processor time, peak memory, and a child started with a pipe on its
// standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace servo::bench {

// Nanoseconds of CLOCK_MONOTONIC: the same clock in every process of the machine.
std::int64_t monotonicNs();
// Processor time of this process, user and system, all threads, in nanoseconds.
std::int64_t processCpuNs();
// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
long statusKb(const char* field);

// The machine in a few lines: processor, cores, memory, kernel, load.
std::vector<std::string> machineLines();
std::string loadAverage();

// Starts this program again with `args` and returns the first line it writes to standard
// output ("" when it writes none or cannot be started), waiting for it to end. startNs is
// the monotonic time taken just before the start, cpuNs the child's processor time.
std::string runChild(const std::vector<std::string>& args, std::int64_t& startNs,
                     std::int64_t& cpuNs, int& exitCode);

double median(std::vector<double> values);

} // namespace servo::bench
