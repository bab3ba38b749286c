// The doctor's view of the real system: adapters through hidapi; on Linux also the device
// node's access and the udev rule that grants it.
#include "base/Ascii.h"
#include "cli/Doctor.h"
#include "cli/HidapiSource.h"
#include "link/Attachment.h"
#include "link/Commands.h"
#include "link/HidapiController.h"

#include <hidapi.h>

#ifdef __linux__
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace servo::cli {
namespace {

// The real system.
class HidapiDoctorSystem : public DoctorSystem {
public:
    // The controller is used here only to open paths; enumeration goes through ListHidapiAdapters.
    explicit HidapiDoctorSystem(Clock& clock) : hid_(clock) {}

    std::vector<Node> adapters() override { return ListHidapiAdapters(); }

    std::unique_ptr<HidDevice> open(const std::string& path, int& error) override {
        error = 0;
        // The access check comes before hidapi is tried. EPERM is passed on only when errno holds
        // it, and any other denial is reported as EACCES.
        if (permissionDenied(path)) {
            error = errno == EPERM ? EPERM : EACCES;
            return nullptr;
        }
        // errno is cleared so that a stale value is not mistaken for this open's failure; a failed
        // open that sets no errno is reported as EIO.
        errno = 0;
        auto device = hid_.openPath(path);
        if (!device) error = errno ? errno : EIO;
        return device;
    }

    std::optional<std::string> udevRule() override {
#ifndef __linux__
        // Other systems get a non-empty text, so a rule is never reported missing there.
        return std::string("not needed on this system");
#else
        namespace fs = std::filesystem;
        // The folders are searched in this order, and the shipped file name is looked for in all
        // of them before any content is read.
        static const char* folders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};
        for (const char* folder : folders) {
            const fs::path named = fs::path(folder) / kUdevRuleName;
            // With an error_code, an unreadable path makes exists() false instead of throwing.
            std::error_code ec;
            if (fs::exists(named, ec)) return named.string();
        }
        // A rule of another name that names the adapter's vendor and product.
        for (const char* folder : folders) {
            std::error_code ec;
            // A folder that does not exist or cannot be read gives an empty range through ec
            // rather than an exception.
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                if (entry.path().extension() != ".rules") continue;
                std::ifstream f(entry.path());
                std::stringstream text;
                text << f.rdbuf();
                std::string s = text.str();
                // Lowering the case lets upper-case hex digits match too. Both strings may sit
                // anywhere in the file, not necessarily on the same line.
                std::transform(s.begin(), s.end(), s.begin(), asciiLower);
                if (s.find("0471") != std::string::npos && s.find("13aa") != std::string::npos)
                    return entry.path().string();
            }
        }
        return std::nullopt;
#endif
    }

    std::string nodeAccess(const std::string& path) override {
#ifndef __linux__
        (void)path;
        return {};
#else
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};
        std::string mode = "c";
        const char* rwx = "rwxrwxrwx";
        // The mask walks the nine permission bits from owner read (0400) down to other execute
        // (01); for example, mode 0660 gives "crw-rw----".
        for (int i = 0; i < 9; ++i)
            mode += (st.st_mode & (0400 >> i)) ? rwx[i] : '-';
        // When the id has no name entry, the number itself is shown, as in "0:20 crw-------".
        const passwd* pw = ::getpwuid(st.st_uid);
        const group* gr = ::getgrgid(st.st_gid);
        return (pw ? pw->pw_name : std::to_string(st.st_uid)) + ":" +
               (gr ? gr->gr_name : std::to_string(st.st_gid)) + " " + mode;
#endif
    }

private:
    HidapiController hid_;
};

} // namespace

std::unique_ptr<DoctorSystem> MakeHidapiDoctorSystem(Clock& clock) {
    return std::make_unique<HidapiDoctorSystem>(clock);
}

} // namespace servo::cli
