// A plain parameter file opened by ParamFiles::imgOpenClick on each family, shown on the
// panel, and saved again by imgSaveClick.
//
// Input: a selector byte (the family, and whether the servo counts as recent), then the file.
#include "FilesWorld.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using World = fuzz::FilesWorld;

constexpr std::array<servo::ServoFamily, 5> kFamilies = {servo::family::None, servo::family::F850,
                                                         servo::family::F855, servo::family::F438,
                                                         servo::family::F760};

constexpr std::uint8_t kUntouched = 0xA5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t selector = data[0];
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;

    World w;
    const std::size_t pick = selector & 7;
    if (pick < kFamilies.size()) {
        w.link.Family = kFamilies[pick];
    } else if (fileSize >= 4) {
        // Any other code the family flag could hold.
        std::int32_t code;
        std::memcpy(&code, file, sizeof code);
        w.link.Family = code;
    }
    w.link.RecentServo = selector & 0x80;
    w.image.fill(kUntouched);

    const std::string path = fuzz::scratchFile("open.svo");
    fuzz::writeFile(path, file, fileSize);
    w.dialogs.answers.push_back(path);
    w.files.imgOpenClick();

    const std::size_t length =
        w.link.Family == servo::family::F438 ? servo::kImage438Size : servo::kImageSize;
    FUZZ_CHECK(w.notice.count == 0);
    if (fileSize != length) {
        FUZZ_CHECK(w.pane.lines == std::vector<std::string>{servo::ParamFiles::kWrongSizeLine});
        FUZZ_CHECK(std::all_of(w.image.begin(), w.image.end(),
                               [](std::uint8_t b) { return b == kUntouched; }));
        return 0;
    }
    FUZZ_CHECK(w.pane.lines.empty());
    FUZZ_CHECK(std::equal(file, file + length, w.image.begin()));
    FUZZ_CHECK(std::all_of(w.image.begin() + static_cast<long>(length), w.image.end(),
                           [](std::uint8_t b) { return b == kUntouched; }));

    // Save writes the family's image length, or nothing for a family without a layout.
    const servo::FamilyLayout* layout = servo::familyLayout(w.link.Family);
    const bool savable = w.link.Family == servo::family::F850 ||
                         w.link.Family == servo::family::F855 ||
                         w.link.Family == servo::family::F438;
    const std::string saved = fuzz::scratchFile("saved.svo");
    std::remove(saved.c_str());
    w.dialogs.answers.push_back(saved);
    w.files.imgSaveClick(false);
    const std::vector<std::uint8_t> first = fuzz::readFile(saved);
    if (!savable) {
        FUZZ_CHECK(w.pane.lines == std::vector<std::string>{servo::ParamFiles::kNothingToSaveLine});
        return 0;
    }
    FUZZ_CHECK(layout && w.pane.lines.empty() && w.notice.count == 0);
    FUZZ_CHECK(first.size() == layout->imageLength);

    // What Save wrote opens and saves again unchanged: the panel holds every value it saves.
    w.dialogs.answers = {saved, saved};
    w.files.imgOpenClick();
    w.files.imgSaveClick(false);
    FUZZ_CHECK(fuzz::readFile(saved) == first);
    FUZZ_CHECK(w.pane.lines.empty() && w.notice.count == 0);
    return 0;
}
