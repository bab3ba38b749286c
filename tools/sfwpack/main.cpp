// sfwpack: packs a plain firmware text into a firmware file (.sfw) and opens one back,
// with the firmware key from the settings file. For people who make firmware files.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <csignal>

#include "PlainFirmware.h"
#include "base/AtomicFile.h"
#include "base/Platform.h"
#include "base/Settings.h"
#include "crypto/XAes.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareText.h"
#include "servoprog_version.h"

namespace fs = std::filesystem;

namespace {

// The program exits with 0 on success, 1 when reading, keys, packing, opening or writing fail, and
// 2 on a command-line mistake.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: sfwpack [--settings FILE] pack PLAIN.txt OUT.sfw\n"
    "       sfwpack [--settings FILE] open IN.sfw OUT.txt\n"
    "\n"
    "  pack   encrypt a plain firmware text (header line, erase lines, Intel HEX\n"
    "         records) into a firmware file. Records of more than 16 data bytes are\n"
    "         split into records of 16; a text the programmer would refuse (a header\n"
    "         without \"@\", a NUL or control character, a bad record or checksum, data\n"
    "         under two upper addresses or past FFFF, a file over 16 MiB) is refused,\n"
    "         naming the line\n"
    "  open   decrypt a firmware file back into its plain text\n"
    "\n"
    "  --settings FILE  read the firmware key from FILE instead of the servoprog.ini\n"
    "                   beside this program or in its installed data folder\n"
    "  -h, --help       show this text\n"
    "  --version        show the version\n"
    "\n"
    "The firmware key is 16 bytes, each the value of key_fill in section [firmware].\n"
    "The output is never written over the input, and is replaced whole or not at\n"
    "all: a failed run leaves an existing output as it was. Only regular files are\n"
    "read.\n";

// Prints the reason and then the whole usage text to stderr.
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
    // A path given with --settings wins; otherwise Settings::locate searches from the program's
    // own folder.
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
    // A missing key_fill and an invalid one both end here.
    auto fill = settings->byte("firmware", "key_fill");
    if (!fill) {
        fail("the settings file " + path +
             " has no valid key_fill in section [firmware] (one byte, decimal or 0x-hex)");
        return std::nullopt;
    }
    return fill;
}

// Turns the result codes of AESDecMem into messages; unknown codes are reported by number.
std::string describeDecResult(int result, const std::string& in) {
    switch (result) {
    case servo::kDecCannotOpen:
        return "cannot set up the key to open " + in;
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
    // Options and words can come in any order. The first --help or --version wins over later
    // words, but an earlier error returns first. A lone "-" counts as a file word.
    for (std::size_t i = 0; i < argList.size(); ++i) {
        const std::string& a = argList[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("sfwpack %s\n", SERVOPROG_VERSION);
            return 0;
        }
        if (a == "--settings") {
            if (i + 1 >= argList.size()) return usageError("--settings needs a file name");
            // ++i consumes the next word whatever it is, so `--settings --help` takes "--help" as
            // the file name.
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
    // Exactly a command, an input and an output.
    if (args.size() != 3) return usageError(command + " takes an input and an output file");
    const std::string& in = args[1];
    const std::string& out = args[2];

    std::error_code ec;
    const fs::path inPath = servo::platform::pathFromUtf8(in);
    const fs::path outPath = servo::platform::pathFromUtf8(out);
    // An error while checking makes the input count as missing.
    if (!fs::exists(inPath, ec)) return fail("the input " + in + " does not exist");
    // When the output does not exist yet, equivalent fails with ec set and returns false, so a new
    // output goes ahead. Two names of one file are caught.
    if (fs::equivalent(inPath, outPath, ec))
        return fail("the output " + out + " is the input file; refusing to overwrite it");
#ifdef SIGXFSZ
    // A file size limit makes the write fail with a reason, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::vector<std::uint8_t> input;
    // Only regular files of at most 1 GiB are read; a nonzero result is the reason for failing.
    if (const int error = servo::ReadRegularFile(in, input, 1u << 30))
        return fail("cannot read " + in + ": " + servo::FileErrorText(error));

    // The key is read only after the input checks, so a missing input is reported before a missing
    // settings file.
    auto fill = keyFill(settingsPath, argv[0]);
    if (!fill) return kExitFailure;
    std::array<std::uint8_t, 16> key;
    // The 16-byte key repeats the fill byte in every position.
    key.fill(*fill);

    servo::TXAes aes;
    aes.SetKeyLen(static_cast<int>(key.size()));
    int status = 0;
    std::vector<std::uint8_t> output;
    if (command == "pack") {
        const sfwpack::Prepared prepared =
            sfwpack::PreparePlainFirmware(std::string(input.begin(), input.end()));
        // The first failing step sets status and skips the rest; the note about split records is
        // printed only when packing succeeded.
        if (!prepared.ok) {
            status = fail(in + " " + prepared.error + "; nothing was written");
        } else if (!servo::PackFirmwareText(prepared.text, *fill, output)) {
            status = fail("cannot encrypt " + in);
        } else if (output.size() > servo::kMaxFirmwareFileBytes) {
            status = fail(in + " makes a firmware file of " + std::to_string(output.size()) +
                          " bytes, above the 16 MiB the programmer opens; nothing was written");
        } else if (!prepared.note.empty()) {
            std::fprintf(stderr, "sfwpack: %s\n", prepared.note.c_str());
        }
    } else {
        // On failure the output is not written, because status becomes nonzero.
        const int result = aes.AESDecMem(input.data(), input.size(), output, key.data());
        // A partial text is never written: it could be mistaken for firmware.
        if (result != servo::kDecOk) status = fail(describeDecResult(result, in));
    }
    // The key is wiped on both paths before any writing.
    servo::platform::secureWipe(key.data(), key.size());
    if (status == 0) {
        bool notCreated = false;
        // notCreated chooses the wording. If the output still exists after a failure, the message
        // says it was left as it was.
        if (const int error = servo::WriteFileAtomically(out, output, &notCreated))
            status = fail(std::string(notCreated ? "cannot create " : "cannot write ") + out +
                          ": " + servo::FileErrorText(error) +
                          (fs::exists(outPath, ec) ? "; it was left as it was" : ""));
    }
    // Only the decrypted plain text is wiped; packed output is encrypted.
    if (command == "open" && !output.empty())
        servo::platform::secureWipe(output.data(), output.size());
    return status;
}
