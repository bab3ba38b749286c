// What differs between operating systems, in one place: file names (UTF-8 in the program,
// wide on Windows), the executable's folder, Ctrl-C, the user's folders, the terminal, and the
// text that says why the adapter cannot be opened. Everything else in the core is portable.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace servo::platform {

// A file name given as UTF-8 text (the program's strings, command-line arguments, dialogs).
std::filesystem::path pathFromUtf8(std::string_view utf8);
// A path as UTF-8 text, whatever the system's own encoding of file names.
std::string utf8FromPath(const std::filesystem::path& path);

// std::fopen for a UTF-8 file name (_wfopen on Windows, where the narrow fopen takes the
// ANSI code page and cannot name every file). Null with errno set on failure.
std::FILE* openFile(std::string_view utf8Path, const char* mode);
std::FILE* openPath(const std::filesystem::path& path, const char* mode);

// The folder of the running executable; argv0 is the fallback where the system cannot tell.
std::filesystem::path executableDir(const char* argv0);

// The program's arguments as UTF-8 (on Windows from the wide command line, since argv is in
// the ANSI code page there).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Installs the stop handlers (SIGINT and SIGTERM; on Windows the console's Ctrl-C, Ctrl-Break
// and close events). The first Ctrl-C asks to stop after the servo at hand; a second one, or
// a termination request, ends the program at once, except while stops are held (a firmware
// update): then the program is only told, and stops after the frame under way. A file size
// limit makes a write fail with an error instead of ending the program.
void installInterruptHandler();
// True once a stop was asked for.
bool interrupted();
// SIGTERM after a termination request, SIGINT after a second Ctrl-C, else 0.
int stopSignal();
// Holds hard stops while on (see above).
void holdStops(bool on);

// True when standard error is a terminal (progress bars go there only then).
bool stderrIsTerminal();

// Makes the console take and show UTF-8 until the program ends (Windows); nothing elsewhere.
void useUtf8Console();

// The user's own data folder for this program (created by whoever writes into it):
// $XDG_DATA_HOME/servoprog (~/.local/share/servoprog), %LOCALAPPDATA%\servoprog. Empty
// when the system names no home folder.
std::filesystem::path userDataDir();
// Where backups of the servo's parameters go: "backups" in the user's data folder.
std::filesystem::path userBackupDir();

// Clears memory that held a key, so that the compiler cannot drop the writes.
void secureWipe(void* data, std::size_t size);

// The pane's line when an adapter is present but the system refuses to open it.
#ifdef _WIN32
inline constexpr const char* kAdapterDeniedText =
    "Adapter found, but Windows refused to open it: close any other program that uses the "
    "adapter and plug the adapter in again.";
#else
inline constexpr const char* kAdapterDeniedText =
    "Adapter found, but no permission to open it: install the udev rule "
    "70-servo-adapter.rules into /etc/udev/rules.d/ and plug the adapter in again.";
#endif

} // namespace servo::platform
