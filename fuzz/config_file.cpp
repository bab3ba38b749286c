// A whole encrypted parameter file, read by ParamFiles::ReadConfigFile through a scripted
// open dialog, and the way back: a block written by WriteConfigFile reads back the same.
//
// Input: a mode byte, the servo's name up to the first LF, then the rest. Mode bit 0 clear:
// the rest is the plain text, encrypted here with the key of the settings so that the
// checks behind the decryption are reached. Mode bit 0 set: the rest is the file as it lies
// on disk (any size, any bytes).
#include "FilesWorld.h"

#include "files/ConfigFile.h"

#include <algorithm>
#include <memory>

namespace {

using World = fuzz::FilesWorld;

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kDestination = servo::kImageSize;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool raw = data[0] & 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = std::min(input.find('\n'), input.size());
    const std::string servoName(input.substr(0, cut));
    const std::string_view rest = input.substr(std::min(cut + 1, input.size()));

    static const auto keys = servo::ConfigFileKeysFrom(fuzz::settings());
    FUZZ_CHECK(keys.has_value());
    const std::string path = fuzz::scratchFile("read.svc");
    if (raw) {
        fuzz::writeFile(path, reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    } else {
        const servo::ConfigBlock cipher = servo::EncryptConfigText(rest, keys->key, keys->iv);
        fuzz::writeFile(path, cipher.data(), cipher.size());
    }

    // Reading and writing touch only the name, the dialogs and the pane, so one world serves
    // every input.
    static World w;
    w.pane.lines.clear();
    w.dialogs.answers.clear();
    w.notice.count = 0;
    w.link.ServoName = servoName;
    w.dialogs.answers.push_back(path);
    // Exactly the room the program gives it, so that a longer copy is caught.
    std::unique_ptr<std::uint8_t[]> destination(new std::uint8_t[kDestination]);
    std::fill_n(destination.get(), kDestination, kUntouched);
    const bool read = w.files.ReadConfigFile(destination.get()) == servo::Outcome::Done;
    FUZZ_CHECK(w.dialogs.answers.empty());
    FUZZ_CHECK(w.notice.count == 0);

    // What the file holds, as the parser sees it: the first 512 bytes, zero-filled.
    servo::ConfigBlock cipher{};
    const std::vector<std::uint8_t> onDisk = fuzz::readFile(path);
    std::copy_n(onDisk.begin(), std::min(onDisk.size(), cipher.size()), cipher.begin());
    std::vector<std::uint8_t> expected;
    const bool tooLarge = static_cast<long long>(onDisk.size()) > servo::kConfigFileMaxSize;
    // The file must carry the attached family's whole image (21 bytes for 438, else 95).
    const std::size_t whole =
        w.link.Family == servo::family::F438 ? servo::kImage438Size - 1 : servo::kImageSize;
    const bool parses =
        !tooLarge &&
        servo::ParseConfigText(servo::DecryptConfigText(cipher, keys->key, keys->iv), servoName,
                               expected) == servo::ConfigTextCheck::Ok &&
        expected.size() == whole;
    FUZZ_CHECK(read == parses);
    if (tooLarge) FUZZ_CHECK(w.pane.lines.empty());
    const std::size_t stored = read ? expected.size() : 0;
    FUZZ_CHECK(std::equal(expected.begin(), expected.begin() + static_cast<long>(stored),
                          destination.get()));
    FUZZ_CHECK(std::all_of(destination.get() + stored, destination.get() + kDestination,
                           [](std::uint8_t b) { return b == kUntouched; }));

    // The way back, for names as the identity read makes them (at most 8 bytes, no zero)
    // without a line break: the first bytes of the input's rest, a whole image of them.
    if (servoName.size() > 8 ||
        servoName.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return 0;
    if (rest.size() < whole) return 0;
    const auto n = static_cast<unsigned>(whole);
    const std::string written = fuzz::scratchFile("written.svc");
    w.dialogs.answers = {written, written};
    w.pane.lines.clear();
    w.files.WriteConfigFile(reinterpret_cast<const std::uint8_t*>(rest.data()), n);
    std::fill_n(destination.get(), kDestination, kUntouched);
    FUZZ_CHECK(w.files.ReadConfigFile(destination.get()) == servo::Outcome::Done);
    FUZZ_CHECK(
        std::equal(rest.begin(), rest.begin() + n, destination.get(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    FUZZ_CHECK(w.pane.lines.empty() && w.notice.count == 0);
    return 0;
}
