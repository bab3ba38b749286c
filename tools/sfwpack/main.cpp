// sfwpack: packs a plain firmware text into a firmware file (.sfw) and opens one back,
// with the firmware key from the settings file. For people who make firmware files.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Platform.h"
#include "base/Settings.h"
#include "crypto/XAes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: sfwpack [--settings FILE] pack PLAIN.txt OUT.sfw\n"
    "       sfwpack [--settings FILE] open IN.sfw OUT.txt\n"
    "\n"
    "  pack   encrypt a plain firmware text (header line, erase lines, Intel HEX\n"
    "         records) into a firmware file\n"
    "  open   decrypt a firmware file back into its plain text\n"
    "\n"
    "  --settings FILE  read the firmware key from FILE instead of the servoprog.ini\n"
    "                   beside this program or in its installed data folder\n"
    "  -h, --help       show this text\n"
    "\n"
    "The firmware key is 16 bytes, each the value of key_fill in section [firmware].\n"
    "The output is never written over the input. A firmware file that does not open\n"
    "leaves no output file.\n";

int usageError(const std::string& why) {
    std::fprintf(stderr, "sfwpack: %s\n\n%s", why.c_str(), kUsage);
    return kExitUsage;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "sfwpack: %s\n", why.c_str());
    return kExitFailure;
}

fs::path exeDir(const char* argv0) {
    return servo::platform::executableDir(argv0);
}

// The key fill byte, or empty after reporting why there is none.
std::optional<std::uint8_t> keyFill(const std::string& settingsPath, const char* argv0) {
    std::string path = settingsPath;
    if (path.empty()) {
        path = servo::Settings::locate(servo::platform::utf8FromPath(exeDir(argv0)));
        if (path.empty()) {
            fail(std::string("no settings file ") + servo::Settings::kFileName +
                 " found beside the program or in its data folder; name one with --settings");
            return std::nullopt;
        }
    }
    auto settings = servo::Settings::load(path);
    if (!settings) {
        fail("cannot read the settings file " + path);
        return std::nullopt;
    }
    auto fill = settings->byte("firmware", "key_fill");
    if (!fill) {
        fail("the settings file " + path +
             " has no valid key_fill in section [firmware] (one byte, decimal or 0x-hex)");
        return std::nullopt;
    }
    return fill;
}

std::string describeDecResult(int result, const std::string& in, const std::string& out) {
    switch (result) {
    case servo::kDecCannotOpen:
        return "cannot read " + in + " or cannot create " + out;
    case servo::kDecBadHeader:
        return in + " is not a firmware file for this key (header check failed: wrong key or "
                    "not a firmware file)";
    case servo::kDecBadSize:
        return in + " is damaged: its size does not fit the length stored in its header";
    case servo::kDecShort:
        return in + " is truncated: it ends before the stored length";
    default:
        return "unexpected result " + std::to_string(result) + " opening " + in;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string settingsPath;
    std::vector<std::string> args;
    const std::vector<std::string> argList = servo::platform::utf8Arguments(argc, argv);
    for (std::size_t i = 0; i < argList.size(); ++i) {
        const std::string& a = argList[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--settings") {
            if (i + 1 >= argList.size()) return usageError("--settings needs a file name");
            settingsPath = argList[++i];
            if (settingsPath.empty()) return usageError("--settings needs a file name");
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) return usageError("no command given");
    const std::string& command = args[0];
    if (command != "pack" && command != "open") return usageError("unknown command " + command);
    if (args.size() != 3) return usageError(command + " takes an input and an output file");
    const std::string& in = args[1];
    const std::string& out = args[2];

    std::error_code ec;
    const fs::path inPath = servo::platform::pathFromUtf8(in);
    const fs::path outPath = servo::platform::pathFromUtf8(out);
    if (!fs::exists(inPath, ec)) return fail("the input " + in + " does not exist");
    if (fs::equivalent(inPath, outPath, ec))
        return fail("the output " + out + " is the input file; refusing to overwrite it");

    auto fill = keyFill(settingsPath, argv[0]);
    if (!fill) return kExitFailure;
    std::array<std::uint8_t, 16> key;
    key.fill(*fill);

    servo::TXAes aes;
    aes.SetKeyLen(static_cast<int>(key.size()));
    int status = 0;
    if (command == "pack") {
        if (!aes.AESEncFile(in.c_str(), out.c_str(), key.data()))
            status = fail("cannot pack " + in + " into " + out +
                          ": the input could not be read, or the output not written in full");
    } else {
        const int result = aes.AESDecFile(in.c_str(), out.c_str(), key.data());
        if (result != servo::kDecOk) {
            // What is left holds nothing or a partial text: do not leave it to be mistaken
            // for firmware.
            if (result != servo::kDecCannotOpen) fs::remove(outPath, ec);
            status = fail(describeDecResult(result, in, out));
        }
    }
    servo::platform::secureWipe(key.data(), key.size());
    return status;
}
