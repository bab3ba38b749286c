// Open and Save of plain parameter files (.svo), the hidden previews of Save, and the
// encrypted parameter files (.svc) used by the Shift-held Read and Write.
#pragma once

#include "base/FileFilters.h"
#include "base/Outcome.h"
#include "base/Ports.h"
#include "base/Settings.h"
#include "base/ShellModel.h"
#include "files/ConfigFile.h"
#include "link/LinkState.h"
#include "params/PanelModel.h"
#include "params/ParamImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace servo {

struct ParamFilesPorts {
    const LinkState& link;
    PanelModel& panel;
    ShellModel& shell; // the active parameter page, set by the previews
    MessagePane& pane;
    FileDialogPort& dialogs;
    NoticePort& notice;
    Clock& clock;
    const Settings& settings; // [files] key / iv and the [words] preview words
};

class ParamFiles {
public:
    static constexpr const char* kOpenFilter = filters::kOpenFiles;
    static constexpr const char* kSaveFilter = filters::kSaveParams;
    static constexpr int kPlainEntry = 1;      // both dialogs
    static constexpr int kOpenConfigEntry = 3; // ".svc" in the open dialog
    static constexpr int kSaveConfigEntry = 2; // ".svc" in the save dialog

    static constexpr const char* kWrongSizeLine = "Incorrect config file,please check it.";
    static constexpr const char* kNothingToSaveLine = "Error 07:No servo parameters to save!";
    static constexpr const char* kNotConfigFileLine = "Error 701:Can't Open config file!";
    static constexpr const char* kIncorrectConfigLine = "Error 702:Incorrect config file!";
    static constexpr const char* kConfigDisabledLine =
        "Encrypted config files are off: servoprog.ini has no valid [files] key and iv.";
    static constexpr const char* kNoticeCaption = "Program Software";

    // The progress display: figures 1% to 99%, each shown for this long.
    static constexpr int kProgressPauseMs = 20;

    // `image` is the parameter image that Open fills and Save writes.
    ParamFiles(ParamFilesPorts ports, ParamImage& image);

    // Open: a plain file of the attached family's length into the image, shown on the panel.
    // Cancelled when the dialog is; BadInput for a file of the wrong size or not readable.
    Outcome imgOpenClick();
    // Save: the panel into the image, written to a plain file. With Shift held, a preview
    // word in the visible pane runs its preview instead.
    // Refused when no known servo's parameters are shown.
    Outcome imgSaveClick(bool shift);

    // Encrypts n bytes with the servo's name and writes them to a file the user chooses.
    // Writes nothing when n is above the image size (no caller passes more).
    Outcome WriteConfigFile(const std::uint8_t* bytes, unsigned n);
    // Lets the user choose an encrypted file, checks it whole and stores its bytes at the
    // start of destination (room for 95 bytes). The file must carry the attached family's whole
    // image (21 bytes for family 438, else 95). Not Done, with destination untouched, on a
    // cancelled dialog, a file above 1024 bytes, a file that cannot be read, or a refused text.
    Outcome ReadConfigFile(std::uint8_t* destination);

    bool configFilesEnabled() const { return keys_.has_value(); }

private:
    enum class Preview { F438, F850, Upl, Progress, Count };

    bool runPreview();
    void showPreview(ServoFamily family);
    void showProgress();
    // Shows why a file could not be used; BadInput.
    Outcome fileError(const char* what, const std::string& path, int error);

    ParamFilesPorts ports_;
    ParamImage& image_;
    std::optional<ConfigFileKeys> keys_;
    // Empty when the settings give no valid word: that preview is off.
    std::array<std::string, static_cast<std::size_t>(Preview::Count)> words_;
};

} // namespace servo
