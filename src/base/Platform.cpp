/*
 * Hides operating-system differences behind one interface: UTF-8 file names are turned into native
 * paths, a Ctrl-C handler is installed, the console's code pages are set, and the user's data
 * folder is found. The stop handlers share three sig_atomic_t flags with interrupted, stopSignal
 * and holdStops. countStop decides whether a stop ends the program at once or is only recorded,
 * and holding puts off that ending. installInterruptHandler must run before those flags can
 * change. useUtf8Console records the console's code pages and registers an atexit hook that puts
 * them back.
 */
#include "base/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>
#include <shellapi.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace servo::platform {
namespace fs = std::filesystem;

namespace {

// sig_atomic_t and volatile let the signal handler and the main flow share these flags without
// tearing.
volatile std::sig_atomic_t interrupts = 0; // Ctrl-C presses
volatile std::sig_atomic_t terminated = 0; // termination requested
volatile std::sig_atomic_t holding = 0;    // hard stops held (a firmware update)

constexpr char kHoldingNote[] =
    "\nservoprog-cli: the update goes on; Ctrl-C again stops it after the frame under way, "
    "leaving the servo without complete firmware\n";

// Counts the stop; true when the program should end at once.
bool countStop(bool terminate) {
    // Presses are capped at two, so holding Ctrl-C down cannot overflow the count.
    if (terminate)
        terminated = 1;
    else if (interrupts < 2)
        interrupts = interrupts + 1;
    // First Ctrl-C: interrupts becomes 1 and the result is false, so the work stops at its next
    // check. Second Ctrl-C: interrupts is 2 and the result is true, unless holding is set.
    return (terminate || interrupts >= 2) && !holding;
}

#ifdef _WIN32
std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures the converted length; the second call fills a buffer of that
    // size.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text, std::size_t len) {
    if (len == 0) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(len), out.data(), n, nullptr, nullptr);
    return out;
}

// Runs on a thread of its own. FALSE hands the event to the default handler, which ends the
// program.
BOOL WINAPI onConsoleCtrl(DWORD kind) {
    // Ctrl-Break, closing the console, logoff and shutdown all count as a termination request.
    const bool terminate = kind != CTRL_C_EVENT;
    if (countStop(terminate)) return FALSE;
    // While stops are held, the note is written only on the first press, when interrupts is still
    // 1.
    if (holding && !terminate && interrupts == 1) {
        std::fputs(kHoldingNote, stderr);
        std::fflush(stderr);
    }
    return TRUE;
}

fs::path knownFolder(const wchar_t* variable) {
    const wchar_t* v = _wgetenv(variable);
    return v && *v ? fs::path(v) : fs::path();
}
#else
extern "C" void onSignal(int signal) {
    // Restoring the default action and raising the signal again ends the process by that signal,
    // so the parent sees the signal as the cause.
    if (countStop(signal == SIGTERM)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (holding && signal == SIGINT && interrupts == 1) {
        // write is used because it is async-signal-safe inside a handler; stdio functions are not.
        [[maybe_unused]] const auto n =
            ::write(STDERR_FILENO, kHoldingNote, sizeof kHoldingNote - 1);
    }
}

// $variable, else $HOME/fallback; empty when neither is set.
fs::path xdgFolder(const char* variable, const char* fallback) {
    // The XDG variable counts only when it holds an absolute path; a relative or empty value falls
    // back to $HOME.
    if (const char* v = std::getenv(variable); v && *v == '/') return fs::path(v);
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback;
    return {};
}
#endif

} // namespace

fs::path pathFromUtf8(std::string_view utf8) {
    // char8_t text is UTF-8 on every system; a narrow string would be the ANSI code page on
    // Windows.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8FromPath(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::FILE* openPath(const fs::path& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wmode = wide(mode);
    std::FILE* f = _wfopen(path.c_str(), wmode.c_str());
    // Windows refuses a folder as "access denied"; say what POSIX says.
    std::error_code ec;
    // Any other failure keeps the errno that _wfopen set.
    if (!f && errno == EACCES && fs::is_directory(path, ec)) errno = EISDIR;
    return f;
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::FILE* openFile(std::string_view utf8Path, const char* mode) {
    return openPath(pathFromUtf8(utf8Path), mode);
}

fs::path executableDir(const char* argv0) {
    std::error_code ec;
    fs::path self;
#ifdef _WIN32
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too short, the name is cut and n equals the buffer size, so the loop
        // doubles the buffer and tries again.
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) break;
        if (n < buf.size()) {
            self = fs::path(buf.substr(0, n));
            break;
        }
        buf.resize(buf.size() * 2); // truncated: try a longer buffer
    }
#else
    // On a system without /proc this fails into ec and leaves self empty, so the argv0 fallback
    // below is used.
    self = fs::read_symlink("/proc/self/exe", ec);
#endif
    // A relative argv0 is resolved against the current folder, which is correct only if the folder
    // has not changed since start.
    if (self.empty() && argv0) self = fs::absolute(pathFromUtf8(argv0), ec);
    return self.parent_path();
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    // The wide argument list includes the program name at index 0, which is why the loop starts at
    // 1.
    if (LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> out;
        for (int i = 1; i < n; ++i)
            out.push_back(narrow(wargv[i], std::wcslen(wargv[i])));
        LocalFree(wargv);
        // The wide arguments are used only when their count matches argc; otherwise the narrow
        // argv is taken as it is.
        if (n == argc) return out;
    }
#endif
    // Skips argv[0], the program name, just as the wide path does.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void installInterruptHandler() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleCtrl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool interrupted() {
    return interrupts != 0 || terminated != 0;
}

int stopSignal() {
    // A termination request takes precedence over a second Ctrl-C.
    return terminated ? SIGTERM : interrupts >= 2 ? SIGINT : 0;
}

void holdStops(bool on) {
    holding = on ? 1 : 0;
}

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

#ifdef _WIN32
namespace {
UINT consoleOutputCp = 0, consoleInputCp = 0;
void restoreConsole() {
    SetConsoleOutputCP(consoleOutputCp);
    SetConsoleCP(consoleInputCp);
}
} // namespace
#endif

void useUtf8Console() {
#ifdef _WIN32
    // The console's code pages outlive the program: they are put back at exit.
    consoleOutputCp = GetConsoleOutputCP();
    consoleInputCp = GetConsoleCP();
    // A program without a console reads back code page 0; nothing is changed then and no restore
    // hook is registered.
    if (consoleOutputCp == 0 || consoleInputCp == 0) return; // no console
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(restoreConsole);
#endif
}

fs::path userDataDir() {
#ifdef _WIN32
    const fs::path base = knownFolder(L"LOCALAPPDATA");
#else
    const fs::path base = xdgFolder("XDG_DATA_HOME", ".local/share");
#endif
    // An empty base stays empty, so callers can test for a missing home folder instead of getting
    // a relative "servoprog".
    return base.empty() ? base : base / "servoprog";
}

fs::path userBackupDir() {
    const fs::path data = userDataDir();
    return data.empty() ? data : data / "backups";
}

void secureWipe(void* data, std::size_t size) {
#ifdef _WIN32
    SecureZeroMemory(data, size);
#else
    // Writing through a volatile pointer forces every store to happen, even though the memory is
    // not read afterwards.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
#endif
}

} // namespace servo::platform
