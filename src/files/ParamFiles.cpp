#include "files/ParamFiles.h"

#include "base/AtomicFile.h"
#include "link/Poll.h"
#include "params/Codecs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace servo {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A hidden word is five lower-case ASCII letters or digits; anything else leaves it off.
std::string wordFrom(const Settings& settings, const char* key) {
    const std::string w = settings.text("words", key);
    const bool valid = w.size() == 5 && std::all_of(w.begin(), w.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                       });
    return valid ? w : std::string{};
}

bool knownFamily(ServoFamily f) {
    return f == family::F850 || f == family::F855 || f == family::F438;
}

// Opens path for reading and gives its size; only regular files are opened.
File openForReading(const std::string& path, long long& size, int& error) {
    return File(OpenRegularFile(path, size, error));
}

} // namespace

ParamFiles::ParamFiles(ParamFilesPorts ports, ParamImage& image)
    : ports_(ports), image_(image), keys_(ConfigFileKeysFrom(ports.settings)) {
    words_[static_cast<std::size_t>(Preview::F438)] = wordFrom(ports.settings, "preview438");
    words_[static_cast<std::size_t>(Preview::F850)] = wordFrom(ports.settings, "preview850");
    words_[static_cast<std::size_t>(Preview::Upl)] = wordFrom(ports.settings, "previewupl");
    words_[static_cast<std::size_t>(Preview::Progress)] = wordFrom(ports.settings, "progress");
}

Outcome ParamFiles::fileError(const char* what, const std::string& path, int error) {
    ports_.notice.showError(kNoticeCaption, std::string("Cannot ") + what + " file \"" + path +
                                                "\". " + FileErrorText(error) + ".");
    return Outcome::BadInput;
}

// ---- Plain files ---------------------------------------------------------------------------

Outcome ParamFiles::imgOpenClick() {
    const auto path = ports_.dialogs.openFile(kOpenFilter, kPlainEntry);
    if (!path) return Outcome::Cancelled;
    // The poll may have run while the dialog was open.
    const ServoFamily family = ports_.link.Family;
    const std::size_t length = family == family::F438 ? kImage438Size : kImageSize;

    long long size = 0;
    int error = 0;
    File f = openForReading(*path, size, error);
    if (!f) return fileError("open", *path, error);
    if (size != static_cast<long long>(length)) {
        ports_.pane.appendLine(kWrongSizeLine);
        return Outcome::BadInput;
    }
    ParamImage bytes{};
    if (std::fread(bytes.data(), 1, length, f.get()) != length) {
        return fileError("read", *path, std::ferror(f.get()) ? errno : EIO);
    }
    f.reset();

    std::copy_n(bytes.begin(), length, image_.begin());
    const FamilyLayout* layout = familyLayout(family);
    if (knownFamily(family) && layout && layout->decode) {
        layout->decode(ports_.panel, std::span<const std::uint8_t>(image_.data(), length));
        // A 95-byte image keeps the name of the servo it was saved from at bytes 64 to 71.
        const std::string stored = length == kImageSize ? ServoNameFrom(&bytes[64]) : "";
        ports_.panel.source().fileLoaded(std::filesystem::path(*path).filename().string(), stored);
    }
    return Outcome::Done;
}

Outcome ParamFiles::imgSaveClick(bool shift) {
    if (shift && runPreview()) return Outcome::Done;

    const auto path = ports_.dialogs.saveFile(kSaveFilter, kPlainEntry);
    if (!path) return Outcome::Cancelled;
    const ServoFamily family = ports_.link.Family;
    const FamilyLayout* layout = familyLayout(family);
    if (!knownFamily(family) || !layout || !layout->encode) {
        ports_.pane.appendLine(kNothingToSaveLine);
        return Outcome::Refused;
    }

    const std::size_t length = layout->imageLength;
    // The image takes the panel's values once the file could be created, as with a file
    // created first and written after.
    ParamImage encoded = image_;
    layout->encode(ports_.panel, std::span<std::uint8_t>(encoded.data(), length));
    bool notCreated = false;
    const int error = WriteFileAtomically(*path, encoded.data(), length, &notCreated);
    if (!notCreated) image_ = encoded;
    if (error) return fileError(notCreated ? "create" : "write", *path, error);
    return Outcome::Done;
}

// ---- Previews ------------------------------------------------------------------------------

bool ParamFiles::runPreview() {
    const std::string text = ports_.pane.visibleText();
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (words_[i].empty() || text.find(words_[i]) == std::string::npos) continue;
        switch (static_cast<Preview>(i)) {
        case Preview::F438:
            showPreview(family::F438);
            break;
        case Preview::F850:
            showPreview(family::F850);
            break;
        case Preview::Upl:
            showPreview(family::F855);
            break;
        default:
            showProgress();
            break;
        }
        return true;
    }
    return false;
}

// A family's panel from a zero-filled scratch image; the parameter image is not touched.
void ParamFiles::showPreview(ServoFamily family) {
    const FamilyLayout* layout = familyLayout(family);
    if (!layout || !layout->decode || !layout->page) return;
    const ParamImage scratch{};
    const std::span<const std::uint8_t> image(scratch.data(), layout->imageLength);
    if (family == family::F438) {
        layout->decode(ports_.panel, image);
        ports_.shell.setPage(*layout->page);
    } else {
        ports_.shell.setPage(*layout->page);
        layout->decode(ports_.panel, image);
    }
    ports_.panel.source().previewShown();
}

void ParamFiles::showProgress() {
    for (int i = 1; i <= 99; ++i) {
        ports_.pane.clearVisible();
        ports_.pane.appendVisibleLine(std::to_string(i) + "%");
        ports_.clock.pause(kProgressPauseMs);
        ports_.pane.repaintNow();
    }
}

// ---- Encrypted files -----------------------------------------------------------------------

Outcome ParamFiles::WriteConfigFile(const std::uint8_t* bytes, unsigned n) {
    if (!keys_) {
        ports_.pane.appendLine(kConfigDisabledLine);
        return Outcome::BadInput;
    }
    if (n > kImageSize || (n > 0 && !bytes)) return Outcome::BadInput;
    // Built before the dialog: the poll may change the servo's name while it is open.
    const ConfigBlock cipher =
        EncryptConfigText(BuildConfigText(ports_.link.ServoName, bytes, n), keys_->key, keys_->iv);

    const auto path = ports_.dialogs.saveFile(kSaveFilter, kSaveConfigEntry);
    if (!path) return Outcome::Cancelled;
    bool notCreated = false;
    if (const int error = WriteFileAtomically(*path, cipher.data(), cipher.size(), &notCreated))
        return fileError(notCreated ? "create" : "write", *path, error);
    return Outcome::Done;
}

Outcome ParamFiles::ReadConfigFile(std::uint8_t* destination) {
    if (!keys_) {
        ports_.pane.appendLine(kConfigDisabledLine);
        return Outcome::BadInput;
    }
    const auto path = ports_.dialogs.openFile(kOpenFilter, kOpenConfigEntry);
    if (!path) return Outcome::Cancelled;

    long long size = 0;
    int error = 0;
    File f = openForReading(*path, size, error);
    if (!f) return fileError("open", *path, error);
    if (size > kConfigFileMaxSize) return Outcome::BadInput;
    // A shorter file leaves the rest zero; bytes after the first 512 are not read.
    ConfigBlock cipher{};
    if (std::fread(cipher.data(), 1, cipher.size(), f.get()) < cipher.size() &&
        std::ferror(f.get()))
        return fileError("read", *path, errno);
    f.reset();

    std::vector<std::uint8_t> bytes;
    const std::string text = DecryptConfigText(cipher, keys_->key, keys_->iv);
    switch (ParseConfigText(text, ports_.link.ServoName, bytes)) {
    case ConfigTextCheck::NotConfigFile:
        ports_.pane.appendLine(kNotConfigFileLine);
        return Outcome::BadInput;
    case ConfigTextCheck::Incorrect:
        ports_.pane.appendLine(kIncorrectConfigLine);
        return Outcome::BadInput;
    case ConfigTextCheck::Ok:
        break;
    }
    // The file must carry the attached family's whole image, as the program writes it: the
    // write sends the family's full length, so a short count would send stale bytes with it.
    if (bytes.size() != configImageLength(ports_.link.Family)) {
        ports_.pane.appendLine(kIncorrectConfigLine);
        return Outcome::BadInput;
    }
    if (!destination) return Outcome::BadInput;
    std::copy(bytes.begin(), bytes.end(), destination);
    return Outcome::Done;
}

} // namespace servo
