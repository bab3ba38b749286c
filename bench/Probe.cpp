/*
 * Reads clocks, /proc fields and machine details for the benchmark, and reruns this same
 * executable as a child with its standard output piped back. runChild and the child share
 * CLOCK_MONOTONIC, so a time the child prints can be subtracted from startNs.
 */
#include "Probe.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

extern char** environ;

namespace servo::bench {

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

namespace {
std::string firstMatch(const char* path, const char* key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            const auto colon = line.find(':');
            std::string v = colon == std::string::npos ? line : line.substr(colon + 1);
            v.erase(0, v.find_first_not_of(" \t"));
            return v;
        }
    return "?";
}
} // namespace

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    // If the file cannot be read, all three stay 0.
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

std::vector<std::string> machineLines() {
    std::vector<std::string> lines;
    lines.push_back("processor: " + firstMatch("/proc/cpuinfo", "model name") + ", " +
                    std::to_string(std::thread::hardware_concurrency()) + " cores");
    lines.push_back("memory: " + firstMatch("/proc/meminfo", "MemTotal"));
    utsname u{};
    if (uname(&u) == 0)
        lines.push_back(std::string("kernel: ") + u.sysname + " " + u.release + " " + u.machine);
    lines.push_back("load average at start: " + loadAverage());
    return lines;
}

std::string runChild(const std::vector<std::string>& args, std::int64_t& startNs,
                     std::int64_t& cpuNs, int& exitCode) {
    // Set first so that every early return reports no exit code and no processor time.
    exitCode = -1;
    cpuNs = 0;
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // In the child, standard output becomes the pipe's write end, and both original descriptors
    // are closed.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all{"servobench"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    startNs = monotonicNs();
    // /proc/self/exe starts the same binary; argv[0] is always "servobench".
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read reaches end-of-file once the child exits.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[256];
        ssize_t n = 0;
        // The pipe is drained before waiting, so a child writing more than the pipe holds cannot
        // block forever.
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        rusage usage{};
        // A child ended by a signal leaves exitCode at -1 and cpuNs at 0.
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            exitCode = WEXITSTATUS(status);
            auto ns = [](const timeval& t) {
                return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_usec * 1000;
            };
            cpuNs = ns(usage.ru_utime) + ns(usage.ru_stime);
        }
    }
    close(fds[0]);
    // Only the first line is kept; with no newline, the whole output is returned.
    return out.substr(0, out.find('\n'));
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    // {3,1,2} gives 2; {4,1,3,2} gives (2+3)/2 = 2.5.
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

} // namespace servo::bench
