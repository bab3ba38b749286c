#include "files/ParamFiles.h"

#include "base/Platform.h"
#include "params/Codecs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Opens path for reading and gives its size; errno-style code in `error` on failure.
File openForReading(const std::string& path, long long& size, int& error) {
    File f(platform::openFile(path, "rb"));
    if (!f) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0) {
        error = errno;
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return nullptr;
    }
    size = static_cast<long long>(st.st_size);
    return f;
}

} // namespace

ParamFiles::ParamFiles(ParamFilesPorts ports, ParamImage& image)
    : ports_(ports), image_(image), keys_(ConfigFileKeysFrom(ports.settings)) {
    words_[static_cast<std::size_t>(Preview::F438)] = wordFrom(ports.settings, "preview438");
    words_[static_cast<std::size_t>(Preview::F850)] = wordFrom(ports.settings, "preview850");
    words_[static_cast<std::size_t>(Preview::Upl)] = wordFrom(ports.settings, "previewupl");
    words_[static_cast<std::size_t>(Preview::Progress)] = wordFrom(ports.settings, "progress");
}

void ParamFiles::fileError(const char* what, const std::string& path, int error) {
    ports_.notice.showError(kNoticeCaption, std::string("Cannot ") + what + " file \"" + path +
                                                "\". " + std::strerror(error) + ".");
}

// ---- Plain files ---------------------------------------------------------------------------

void ParamFiles::imgOpenClick() {
    const auto path = ports_.dialogs.openFile(kOpenFilter, kPlainEntry);
    if (!path) return;
    // The poll may have run while the dialog was open.
    const ServoFamily family = ports_.link.Family;
    const std::size_t length = family == family::F438 ? kImage438Size : kImageSize;

    long long size = 0;
    int error = 0;
    File f = openForReading(*path, size, error);
    if (!f) return fileError("open", *path, error);
    if (size != static_cast<long long>(length)) {
        ports_.pane.appendLine(kWrongSizeLine);
        return;
    }
    ParamImage bytes{};
    if (std::fread(bytes.data(), 1, length, f.get()) != length) {
        return fileError("read", *path, std::ferror(f.get()) ? errno : EIO);
    }
    f.reset();

    std::copy_n(bytes.begin(), length, image_.begin());
    const FamilyLayout* layout = familyLayout(family);
    if (knownFamily(family) && layout && layout->decode)
        layout->decode(ports_.panel, std::span<const std::uint8_t>(image_.data(), length));
}

void ParamFiles::imgSaveClick(bool shift) {
    if (shift && runPreview()) return;

    const auto path = ports_.dialogs.saveFile(kSaveFilter, kPlainEntry);
    if (!path) return;
    const ServoFamily family = ports_.link.Family;
    const FamilyLayout* layout = familyLayout(family);
    if (!knownFamily(family) || !layout || !layout->encode) {
        ports_.pane.appendLine(kNothingToSaveLine);
        return;
    }

    File f(platform::openFile(*path, "wb"));
    if (!f) return fileError("create", *path, errno);
    const std::size_t length = layout->imageLength;
    layout->encode(ports_.panel, std::span<std::uint8_t>(image_.data(), length));
    const bool written = std::fwrite(image_.data(), 1, length, f.get()) == length;
    const int error = errno;
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) fileError("write", *path, written ? errno : error);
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
        ports_.shell.setPage(layout->page);
    } else {
        ports_.shell.setPage(layout->page);
        layout->decode(ports_.panel, image);
    }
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

void ParamFiles::WriteConfigFile(const std::uint8_t* bytes, unsigned n) {
    if (!keys_) {
        ports_.pane.appendLine(kConfigDisabledLine);
        return;
    }
    if (n > kImageSize || (n > 0 && !bytes)) return;
    // Built before the dialog: the poll may change the servo's name while it is open.
    const ConfigBlock cipher =
        EncryptConfigText(BuildConfigText(ports_.link.ServoName, bytes, n), keys_->key, keys_->iv);

    const auto path = ports_.dialogs.saveFile(kSaveFilter, kSaveConfigEntry);
    if (!path) return;
    File f(platform::openFile(*path, "wb"));
    if (!f) return fileError("create", *path, errno);
    const bool written = std::fwrite(cipher.data(), 1, cipher.size(), f.get()) == cipher.size();
    const int error = errno;
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) fileError("write", *path, written ? errno : error);
}

bool ParamFiles::ReadConfigFile(std::uint8_t* destination) {
    if (!keys_) {
        ports_.pane.appendLine(kConfigDisabledLine);
        return false;
    }
    const auto path = ports_.dialogs.openFile(kOpenFilter, kOpenConfigEntry);
    if (!path) return false;

    long long size = 0;
    int error = 0;
    File f = openForReading(*path, size, error);
    if (!f) {
        fileError("open", *path, error);
        return false;
    }
    if (size > kConfigFileMaxSize) return false;
    // A shorter file leaves the rest zero; bytes after the first 512 are not read.
    ConfigBlock cipher{};
    std::fread(cipher.data(), 1, cipher.size(), f.get());
    if (std::ferror(f.get())) {
        fileError("read", *path, errno);
        return false;
    }
    f.reset();

    std::vector<std::uint8_t> bytes;
    const std::string text = DecryptConfigText(cipher, keys_->key, keys_->iv);
    switch (ParseConfigText(text, ports_.link.ServoName, bytes)) {
    case ConfigTextCheck::NotConfigFile:
        ports_.pane.appendLine(kNotConfigFileLine);
        return false;
    case ConfigTextCheck::Incorrect:
        ports_.pane.appendLine(kIncorrectConfigLine);
        return false;
    case ConfigTextCheck::Ok:
        break;
    }
    if (!bytes.empty()) {
        if (!destination) return false;
        std::copy(bytes.begin(), bytes.end(), destination);
    }
    return true;
}

} // namespace servo
